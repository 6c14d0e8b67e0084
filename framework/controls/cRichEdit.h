// The framework's rich edit: its own pop-up menu (bold, italic, underline,
// fonts, floating bar), a font dialog and the floating format bar kept in
// step with the selection.
#pragma once

#include "richtext/RichEdit.h"
#include "ui/FindDialogs.h"
#include "ui/Forms.h"
#include "ui/Menus.h"

class TRichFloatBar;
using rtl::String;

// The description of one item of the pop-up menu.
class ToxPopupItems {
public:
    ui::TNotifyEvent OnClick;
    String Name;  // the menu item's component name
    int Tag = 0;
};

class ToxCustomRichEdit : public richtext::TRichEdit {
    OX_OBJECT(ToxCustomRichEdit, richtext::TRichEdit)
public:
    explicit ToxCustomRichEdit(classes::TComponent* AOwner = nullptr);
    ~ToxCustomRichEdit() override;

    // Build and keep the own pop-up menu (on from creation).
    bool PopupProprio = true;
    // Raised after every selection change.
    ui::TNotifyEvent OnoxSelectionChange;

    // The item list: captions ("-" for separators) with their descriptions (null for separators).
    int ItemCount() const { return static_cast<int>(itens_.size()); }
    String ItemCaption(int i) const { return itens_.at(static_cast<size_t>(i)).first; }
    const ToxPopupItems* ItemDescricao(int i) const { return itens_.at(static_cast<size_t>(i)).second.get(); }

    ui::TPopupMenu* MenuPopup() const { return menu_; }
    ui::TFontDialog* DialogoFonte() const { return dialogoFonte_; }
    // The menu item of that name, without regard to case; nullptr when none.
    ui::TMenuItem* ItemPopup(const String& nome) const;
    // The floating bar last found or created (nullptr once it is freed).
    TRichFloatBar* BarraFlutuante() const { return barra_; }
    ui::TCustomForm* FormPai();

    // The pop-up menu's on-popup handler: items enabled as the edit is.
    virtual void HabilitaItensPopup(classes::TObject* Sender);
    // The selection moved: font dialog, style items and floating bar follow it; then OnoxSelectionChange.
    virtual void SelecaoAlterada(classes::TObject* Sender);

    void Loaded() override;
    // Key preview of the parent form off while inside, back on when leaving.
    void DoEnter() override;
    void DoExit() override;
    void SelectionChange() override;

protected:
    void Notification(classes::TComponent* c, classes::TOperation op) override;
    // Creates the pop-up menu from the item list (only while PopupProprio is set).
    void MontaPopup();

private:
    void alternaEstilo(classes::TObject* Sender);
    void fontes(classes::TObject* Sender);
    void alternaBarra(classes::TObject* Sender);
    std::vector<std::pair<String, std::unique_ptr<ToxPopupItems>>> itens_;
    ui::TPopupMenu* menu_ = nullptr;
    ui::TFontDialog* dialogoFonte_ = nullptr;
    TRichFloatBar* barra_ = nullptr;
    ui::TCustomForm* formPai_ = nullptr;
};

void RegistraClassesRichEdit();
