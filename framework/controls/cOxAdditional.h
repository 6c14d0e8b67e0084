// Image, shape, splitter and static text under the framework's names, so
// form resources can name them; they add nothing to their bases.
#pragma once

#include "ui/ExtCtrls.h"

class TOxImage : public ui::TImage {
    OX_OBJECT(TOxImage, ui::TImage)
public:
    using ui::TImage::TImage;
    ~TOxImage() override;
};

class TOxShape : public ui::TShape {
    OX_OBJECT(TOxShape, ui::TShape)
public:
    using ui::TShape::TShape;
    ~TOxShape() override;
};

class TOxSplitter : public ui::TSplitter {
    OX_OBJECT(TOxSplitter, ui::TSplitter)
public:
    using ui::TSplitter::TSplitter;
    ~TOxSplitter() override;
};

class TOxStaticText : public ui::TStaticText {
    OX_OBJECT(TOxStaticText, ui::TStaticText)
public:
    using ui::TStaticText::TStaticText;
    ~TOxStaticText() override;
};

void RegistraClassesOxAdditional();
