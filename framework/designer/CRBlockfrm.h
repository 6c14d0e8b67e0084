// The block dialog of the runtime designer: name, hint, position, size and
// the protection flags of the clicked element.
#pragma once

#include "ui/Forms.h"
#include "ui/MoreStdCtrls.h"
#include "ui/StdCtrls.h"

namespace designer {

class TStretchHandle;

class TCRBlockForm : public ui::TForm {
    OX_OBJECT(TCRBlockForm, ui::TForm)
public:
    explicit TCRBlockForm(classes::TComponent* AOwner = nullptr);

    ui::TLabel *NameLabel, *HintLabel, *LeftLabel, *TopLabel, *WidthLabel, *HeightLabel;
    ui::TEdit *NameEdit, *HintEdit, *Edit1, *Edit2, *Edit3, *Edit4;
    ui::TButton *Button1, *Button2;
    ui::TGroupBox *PositionGroup, *ActionsGroup;
    ui::TCheckBox *ChangeCheckBox, *EditCheckBox, *MoveCheckBox, *ResizeCheckBox, *DeleteCheckBox;
};

// Shows the dialog for the element clicked in the frame's selection and
// applies what the user confirms.
void ShowBlockForm(TStretchHandle* frame, ui::TControl* element);

}  // namespace designer
