/*
 * Gives the rich edit its own pop-up menu, built from a fixed item table, whose handlers toggle
 * bold, italic and underline on the selection, open a font dialog and show a floating format bar.
 * The constructor fills the item list and builds the menu at once, unless the owner is still
 * loading, in which case Loaded builds it. When a menu exists, each selection change runs
 * SelecaoAlterada, which copies the selection's style into the check marks, the font dialog and a
 * visible floating bar. Menu, dialog and bar are watched through FreeNotification, so Notification
 * clears their pointers when they are freed elsewhere.
 */
#include "cRichEdit.h"

#include "framework/controls/cDBRichEdit.h"
#include "framework/controls/uFormRichEdit.h"
#include "framework/services/cUtilPropriedades.h"
#include "framework/services_ui/cUtilJanelas.h"
#include "ui/ExtCtrls.h"
#include "ui/Screen.h"

using namespace ui;
using classes::TObject;

ToxCustomRichEdit::ToxCustomRichEdit(classes::TComponent* AOwner) : richtext::TRichEdit(AOwner) {
    struct Entrada {
        const char* caption;
        const char* nome;
        int tag;
        void (ToxCustomRichEdit::*acao)(TObject*);
    };
    // Each row becomes one item. A row with a name also gets a description whose OnClick calls the
    // member function, and its tag picks the style in alternaEstilo (1 bold, 2 italic, any other
    // underline).
    static const Entrada tabela[] = {
        {"&Negrito", "mi_Negrito", 1, &ToxCustomRichEdit::alternaEstilo},
        {"&Itálico", "mi_Italico", 2, &ToxCustomRichEdit::alternaEstilo},
        {"&Sublinhado", "mi_Sublinhado", 3, &ToxCustomRichEdit::alternaEstilo},
        {"-", nullptr, 0, nullptr},
        {"&Fontes", "mi_Fontes", 0, &ToxCustomRichEdit::fontes},
        {"-", nullptr, 0, nullptr},
        {"&Barra Flutuante", "mi_FloatBar", 0, &ToxCustomRichEdit::alternaBarra},
    };
    for (const Entrada& e : tabela) {
        std::unique_ptr<ToxPopupItems> d;
        // Separator rows have no name and keep a null description, so MontaPopup leaves them
        // without a handler and under their positional name.
        if (e.nome) {
            d = std::make_unique<ToxPopupItems>();
            d->Name = QString::fromLatin1(e.nome);
            d->Tag = e.tag;
            d->OnClick = [this, acao = e.acao](TObject* s) { (this->*acao)(s); };
        }
        itens_.emplace_back(QString::fromUtf8(e.caption), std::move(d));
    }
    // While the owner is loading a form resource, the menu is built later, in Loaded.
    if (!AOwner || !AOwner->HasState(classes::csLoading)) MontaPopup();
}

ToxCustomRichEdit::~ToxCustomRichEdit() {
    // Both belong to the edit's owner but go with the edit.
    delete menu_;
    delete dialogoFonte_;
}

void ToxCustomRichEdit::MontaPopup() {
    // Runs at most once, so the call from Loaded after the constructor already built the menu
    // returns here. With PopupProprio off, neither menu nor font dialog exists, and fontes then
    // does nothing.
    if (!PopupProprio || menu_) return;
    menu_ = new TPopupMenu(Owner());
    // With FreeNotification, Notification clears menu_ if the owner frees the menu first, so the
    // destructor does not delete a freed menu.
    menu_->FreeNotification(this);
    for (int i = 0; i < ItemCount(); ++i) {
        auto* mi = new TMenuItem(menu_);
        mi->Caption = itens_[static_cast<size_t>(i)].first;
        // Every item first gets a name from its position; an item with a description takes that
        // description's name instead, which is what ItemPopup looks up.
        mi->SetName(QStringLiteral("Item%1").arg(i));
        if (const ToxPopupItems* d = ItemDescricao(i); d && d->OnClick) {
            mi->OnClick = d->OnClick;
            mi->SetTag(d->Tag);
            mi->SetName(d->Name);
        }
        menu_->Items()->Add(mi);
    }
    menu_->OnPopup = [this](TObject* s) { HabilitaItensPopup(s); };
    SetPopupMenu(menu_);
    dialogoFonte_ = new TFontDialog(Owner());
    dialogoFonte_->FreeNotification(this);
}

TMenuItem* ToxCustomRichEdit::ItemPopup(const String& nome) const { return menu_ ? menu_->Items()->FindByName(nome) : nullptr; }

TCustomForm* ToxCustomRichEdit::FormPai() {
    // The form is looked up on first use and cached; Notification clears the cache when that form
    // is removed.
    if (!formPai_) formPai_ = GetParentForm(this);
    return formPai_;
}

void ToxCustomRichEdit::alternaEstilo(TObject* Sender) {
    auto* mi = dynamic_cast<TMenuItem*>(Sender);
    if (!mi) return;
    mi->Checked = !mi->Checked;
    if (Enabled()) {
        // Example: the italic item (tag 2) checked while the selection is bold sets bold plus
        // italic; unchecking it removes only italic.
        const TFontStyles estilo = mi->Tag() == 1 ? fsBold : mi->Tag() == 2 ? fsItalic : fsUnderline;
        TFontStyles s = SelAttributes().Style();
        SelAttributes().SetStyle(mi->Checked ? s | estilo : s & ~estilo);
    }
    // Also runs when the edit is disabled; then it syncs nothing but still raises
    // OnoxSelectionChange.
    SelecaoAlterada(this);
}

void ToxCustomRichEdit::fontes(TObject*) {
    if (HasState(classes::csDesigning) || !dialogoFonte_) return;
    if (dialogoFonte_->Execute()) SelAttributes().Assign(*dialogoFonte_->Font());
}

void ToxCustomRichEdit::alternaBarra(TObject* Sender) {
    auto* mi = dynamic_cast<TMenuItem*>(Sender);
    if (!mi) return;
    mi->Checked = !mi->Checked;
    if (mi->Checked) {
        // An open floating bar of that class is reused; a new one belongs to the menu and goes
        // when the menu is freed.
        barra_ = dynamic_cast<TRichFloatBar*>(ProcuraFormClasse(TRichFloatBar::StaticClassInfo()));
        if (!barra_) barra_ = new TRichFloatBar(menu_);
        barra_->FreeNotification(this);
        barra_->SetRichEdit(this);
        barra_->Show();
    } else if (barra_) {
        barra_->Close();
    }
}

void ToxCustomRichEdit::HabilitaItensPopup(TObject*) {
    if (HasState(classes::csDesigning) || !menu_) return;
    // Every item follows the edit's enabled state, and a disabled edit also clears every check
    // mark.
    for (int i = 0; i < menu_->Items()->Count(); ++i) {
        TMenuItem* mi = menu_->Items()->Items(i);
        mi->Enabled = Enabled();
        if (!Enabled()) mi->Checked = false;
    }
}

void ToxCustomRichEdit::SelecaoAlterada(TObject*) {
    if (!HasState(classes::csDesigning) && Enabled() && menu_) {
        // The dialog then opens on the selection's current font.
        if (dialogoFonte_) SelAttributes().AssignTo(*dialogoFonte_->Font());
        const TFontStyles s = SelAttributes().Style();
        if (TMenuItem* mi = ItemPopup(QStringLiteral("mi_Negrito"))) mi->Checked = s & fsBold;
        if (TMenuItem* mi = ItemPopup(QStringLiteral("mi_Italico"))) mi->Checked = s & fsItalic;
        if (TMenuItem* mi = ItemPopup(QStringLiteral("mi_Sublinhado"))) mi->Checked = s & fsUnderline;
        if (barra_ && barra_->Visible()) barra_->AcompanhaSelecao();
    }
    // Raised whatever happened above, also at design time.
    if (OnoxSelectionChange) OnoxSelectionChange(this);
}

void ToxCustomRichEdit::SelectionChange() {
    richtext::TRichEdit::SelectionChange();
    // Without a menu this path neither syncs nor raises OnoxSelectionChange.
    if (menu_) SelecaoAlterada(this);
}

void ToxCustomRichEdit::Loaded() {
    richtext::TRichEdit::Loaded();
    MontaPopup();
    // At design time the edit shows its component name; at run time any text read with the
    // resource is cleared.
    if (HasState(classes::csDesigning)) SetText(Name());
    else Clear();
}

void ToxCustomRichEdit::DoEnter() {
    if (TCustomForm* f = FormPai()) f->KeyPreview = false;
    richtext::TRichEdit::DoEnter();
}

void ToxCustomRichEdit::DoExit() {
    if (TCustomForm* f = FormPai()) f->KeyPreview = true;
    richtext::TRichEdit::DoExit();
}

void ToxCustomRichEdit::Notification(classes::TComponent* c, classes::TOperation op) {
    richtext::TRichEdit::Notification(c, op);
    if (op != classes::opRemove) return;
    if (c == barra_) barra_ = nullptr;
    if (c == menu_) menu_ = nullptr;
    if (c == dialogoFonte_) dialogoFonte_ = nullptr;
    if (c == formPai_) formPai_ = nullptr;
}

void RegistraClassesRichEdit() {
    // The lambda runs on the first call only; later calls just read the stored flag.
    static const bool feito = [] {
        using namespace ui::published;
        using classes::RegisterProperty;
        classes::RegisterComponentClass<ToxCustomRichEdit>();
        classes::RegisterComponentClass<ToxDBRichEdit>();
        classes::RegisterComponentClass<TRichFloatBar>();
        {
            using C = ToxCustomRichEdit;
            RegisterProperty(C::StaticClassInfo(), Event<C>(QStringLiteral("OnoxSelectionChange"),
                                                            QStringLiteral("TNotifyEvent"), &C::OnoxSelectionChange));
        }
        using C = ToxDBRichEdit;
        const auto* cls = C::StaticClassInfo();
        RegisterProperty(cls, Str<C>(QStringLiteral("DataField"), &C::DataField, &C::SetDataField));
        RegisterProperty(cls, Object<C>(QStringLiteral("DataSource"), QStringLiteral("TDataSource"), &C::DataSource,
                                        &C::SetDataSource));
        RegisterProperty(cls, Bool<C>(QStringLiteral("oxReadOnly"), &C::oxReadOnly, &C::SetoxReadOnly));
        RegisterProperty(cls, Bool<C>(QStringLiteral("AutoDisplay"), &C::AutoDisplay, &C::SetAutoDisplay));
        return true;
    }();
    (void)feito;
}
