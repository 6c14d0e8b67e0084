/*
 * Gives the four framework-named classes their out-of-line destructors and registers each one, so
 * a form resource can create it by name.
 */
#include "cOxAdditional.h"

TOxImage::~TOxImage() = default;
TOxShape::~TOxShape() = default;
TOxSplitter::~TOxSplitter() = default;
TOxStaticText::~TOxStaticText() = default;

void RegistraClassesOxAdditional() {
    classes::RegisterComponentClass<TOxImage>();
    classes::RegisterComponentClass<TOxShape>();
    classes::RegisterComponentClass<TOxSplitter>();
    classes::RegisterComponentClass<TOxStaticText>();
}
