#include "cOxAdditional.h"

// Out of line so the registration below links in with the classes.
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

namespace {
const bool oxAdditionalRegistered = (RegistraClassesOxAdditional(), true);
}
