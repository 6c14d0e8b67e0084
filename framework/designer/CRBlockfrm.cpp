/*
 * Builds the block dialog in code and runs it for one designer element. ShowBlockForm fills the
 * dialog from the element: name, Hint when that property exists, the five Block flags and the
 * bounds. It shows the dialog modally and writes nothing unless OK is pressed. With a single
 * selected element, the flags and all four numbers go to that element, stopping at the first
 * number that does not parse. With several selected, the flags and every non-empty valid number go
 * to each selected control.
 */
#include "CRBlockfrm.h"

#include "framework/designer/uCRDesigner.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilPropriedades.h"
#include "ui/Dialogs.h"

namespace designer {

namespace {

// The flags in the order of the check boxes.
const char* const kFlags[] = {"BlockChange", "BlockEdit", "BlockMove", "BlockResize", "BlockDelete"};

// Creates a component owned by owner, then names it (Latin-1), parents it and sizes it.
template <class T>
T* place(classes::TComponent* owner, ui::TWinControl* parent, const char* name, int l, int t, int w, int h) {
    auto* c = new T(owner);
    c->SetName(QString::fromLatin1(name));
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
}

// Every label gets a fixed 60 by 13 box; only the position varies.
ui::TLabel* label(classes::TComponent* owner, ui::TWinControl* parent, const char* name, const char* text, int l, int t) {
    auto* c = place<ui::TLabel>(owner, parent, name, l, t, 60, 13);
    c->SetCaption(QString::fromUtf8(text));
    return c;
}

// Check boxes sit at left 12 in their group, 150 by 17; only the top varies.
ui::TCheckBox* check(classes::TComponent* owner, ui::TWinControl* parent, const char* name, const char* text, int t) {
    auto* c = place<ui::TCheckBox>(owner, parent, name, 12, t, 150, 17);
    c->SetCaption(QString::fromUtf8(text));
    return c;
}

// Number edits take digits among the printable keys; control keys and space pass.
void digitsOnly(ui::TEdit* e) {
    e->OnKeyPress = [](classes::TObject*, QChar& key) {
        // Setting the key to a null QChar swallows it. Codes up to 32 (space, backspace and other
        // control keys) pass, so '-' is dropped and a negative value cannot be typed.
        if (key.unicode() > 32 && !key.isDigit()) key = QChar();
    };
}

}  // namespace

TCRBlockForm::TCRBlockForm(classes::TComponent* AOwner) : ui::TForm(AOwner) {
    SetName(QStringLiteral("CRBlockForm"));
    SetBounds(0, 0, 416, 299);
    SetClientSize(408, 272);
    Position = ui::poScreenCenter;
    NameLabel = label(this, this, "NameLabel", "Name:", 8, 12);
    NameEdit = place<ui::TEdit>(this, this, "NameEdit", 72, 8, 321, 21);
    HintLabel = label(this, this, "HintLabel", "Hint", 8, 40);
    HintEdit = place<ui::TEdit>(this, this, "HintEdit", 72, 36, 321, 21);
    PositionGroup = place<ui::TGroupBox>(this, this, "PositionGroup", 8, 68, 185, 153);
    PositionGroup->SetCaption(QStringLiteral("Position"));
    LeftLabel = label(this, PositionGroup, "LeftLabel", "Left", 12, 24);
    Edit1 = place<ui::TEdit>(this, PositionGroup, "Edit1", 80, 20, 89, 21);
    TopLabel = label(this, PositionGroup, "TopLabel", "Top", 12, 56);
    Edit2 = place<ui::TEdit>(this, PositionGroup, "Edit2", 80, 52, 89, 21);
    WidthLabel = label(this, PositionGroup, "WidthLabel", "Width", 12, 88);
    Edit3 = place<ui::TEdit>(this, PositionGroup, "Edit3", 80, 84, 89, 21);
    HeightLabel = label(this, PositionGroup, "HeightLabel", "Height", 12, 120);
    Edit4 = place<ui::TEdit>(this, PositionGroup, "Edit4", 80, 116, 89, 21);
    for (ui::TEdit* e : {Edit1, Edit2, Edit3, Edit4}) digitsOnly(e);
    ActionsGroup = place<ui::TGroupBox>(this, this, "ActionsGroup", 208, 68, 185, 153);
    ActionsGroup->SetCaption(QStringLiteral("Actions"));
    ChangeCheckBox = check(this, ActionsGroup, "ChangeCheckBox", "no &changing", 20);
    EditCheckBox = check(this, ActionsGroup, "EditCheckBox", "no &editing", 46);
    MoveCheckBox = check(this, ActionsGroup, "MoveCheckBox", "no &moving", 72);
    ResizeCheckBox = check(this, ActionsGroup, "ResizeCheckBox", "no &resizing", 98);
    DeleteCheckBox = check(this, ActionsGroup, "DeleteCheckBox", "no &deletion", 124);
    Button1 = place<ui::TButton>(this, this, "Button1", 236, 236, 75, 25);
    Button1->SetCaption(QStringLiteral("OK"));
    Button1->SetDefault(true);
    Button1->SetModalResult(ui::mrOk);
    Button2 = place<ui::TButton>(this, this, "Button2", 318, 236, 75, 25);
    Button2->SetCaption(QStringLiteral("Cancel"));
    Button2->SetModalResult(ui::mrCancel);
}

void ShowBlockForm(TStretchHandle* frame, ui::TControl* element) {
    TCRDesigner* designer = frame->Designer();
    auto* form = new TCRBlockForm(frame->Owner());
    // Deletes the form on every exit path: the early return on cancel, the end of the function, or
    // an exception.
    struct Free {
        TCRBlockForm* f;
        ~Free() { delete f; }
    } freeForm{form};
    // The boxes follow the order of kFlags, so index i ties each box to its flag name in both
    // reading and writing.
    ui::TCheckBox* boxes[] = {form->ChangeCheckBox, form->EditCheckBox, form->MoveCheckBox, form->ResizeCheckBox,
                              form->DeleteCheckBox};
    ui::TEdit* numbers[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4};
    // When the element has no Hint property, the edit and its label are disabled and no hint is
    // written back.
    const bool hasHint = ExistePropriedade(element, QStringLiteral("Hint"));
    if (hasHint) {
        String hint;
        GetPropString(element, QStringLiteral("Hint"), hint);
        form->HintEdit->SetText(hint);
    } else {
        form->HintEdit->SetEnabled(false);
        form->HintLabel->SetEnabled(false);
    }
    form->NameEdit->SetText(element->Name());
    // All five flags are read without an existence check, unlike setFlags, which writes only flags
    // the control has.
    for (int i = 0; i < 5; ++i) boxes[i]->SetChecked(GetPropBoolean(element, QString::fromLatin1(kFlags[i])));
    // Left, top, width, height, matching Edit1 to Edit4 and the indices of setValue.
    const int values[] = {element->Left(), element->Top(), element->Width(), element->Height()};
    for (int i = 0; i < 4; ++i) numbers[i]->SetText(QString::number(values[i]));

    // Any result other than OK, including closing the window, leaves the element untouched.
    if (form->ShowModal() != ui::mrOk) return;

    if (hasHint) SetPropString(element, QStringLiteral("Hint"), form->HintEdit->Text());
    try {
        // A rename can raise EComponentError. The message goes to the designer's runtime message
        // list, or is dropped without a designer, and the remaining changes are still applied.
        element->SetName(form->NameEdit->Text());
    } catch (const rtl::EComponentError&) {
        if (designer) MostraMensagemLista(*designer->RuntimeMessages(), QStringLiteral("Invalid componentname"), String());
    }
    // Flags are stored as enum ordinals, 1 for checked and 0 for unchecked.
    auto setFlags = [&](ui::TControl* c) {
        for (int i = 0; i < 5; ++i)
            if (ExistePropriedade(c, QString::fromLatin1(kFlags[i])))
                SetPropEnum(c, QString::fromLatin1(kFlags[i]), boxes[i]->Checked() ? 1 : 0);
    };
    // Left, top, width, height, in the order of the edits.
    auto setValue = [](ui::TControl* c, int i, int v) {
        if (i == 0) c->SetLeft(v);
        else if (i == 1) c->SetTop(v);
        else if (i == 2) c->SetWidth(v);
        else c->SetHeight(v);
    };
    const auto selection = frame->Selection();
    // Single element: each value must parse. Values before a bad one stay applied. For Left "10"
    // and Top "", left becomes 10, the empty Top fails toInt and shows the error, and width and
    // height are not touched.
    if (selection.size() == 1) {
        setFlags(element);
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            const int v = numbers[i]->Text().toInt(&ok);
            if (!ok) {
                ui::MessageDlg(QStringLiteral("Invalid top, left, width or height value!"), ui::mtError, ui::mbOK, 0);
                break;
            }
            setValue(element, i, v);
        }
        // Clearing the selection and adding the element back makes the frame take the element's
        // new bounds.
        frame->ClearSelection();
        frame->AddElement(element);
    } else {
        // Several controls: an empty edit is skipped, so blanking a field keeps each control's own
        // value for it while the other fields still apply.
        for (ui::TControl* c : selection) {
            setFlags(c);
            for (int i = 0; i < 4; ++i) {
                bool ok = false;
                const int v = numbers[i]->Text().toInt(&ok);
                if (!numbers[i]->Text().isEmpty() && ok) setValue(c, i, v);
            }
        }
        // After a multi-element change the host is refreshed once, not once per control.
        frame->UpdateHost();
    }
}

}  // namespace designer
