/*
 * Builds the rich edit's format row (bold, italic and underline toggles, three alignment buttons,
 * a size box and a font box) and the floating tool window that hosts it. Every control acts on
 * whatever rich edit the row's Edit callback returns. With no edit, clicks only change the
 * buttons. TRichFloatBar points that callback at its own edit_, which its Notification clears when
 * the edit is freed, and it refills the font list on show and on activation. On close it unchecks
 * the edit's "mi_FloatBar" menu item and hands itself to LiberaDepois, which deletes a component
 * once the event loop runs again.
 */
#include "uFormRichEdit.h"

#include "framework/controls/cRichEdit.h"
#include "rtl/SysUtils.h"

#include <QFontDatabase>
#include <QTimer>

using namespace ui;
using classes::TObject;

namespace {

// Frees the component when it is destroyed before the deferred free runs.
class GuardaLiberacao : public classes::TComponent {
public:
    // Registering for free notification lets Notification clear alvo_ if the target is destroyed
    // before the timer fires.
    explicit GuardaLiberacao(classes::TComponent* alvo) : alvo_(alvo) { alvo->FreeNotification(this); }
    classes::TComponent* alvo_;

protected:
    void Notification(classes::TComponent* c, classes::TOperation op) override {
        classes::TComponent::Notification(c, op);
        if (op == classes::opRemove && c == alvo_) alvo_ = nullptr;
    }
};

}  // namespace

void LiberaDepois(classes::TComponent* c) {
    auto* guarda = new GuardaLiberacao(c);
    // A zero-delay single shot runs after control returns to the event loop, so the target is not
    // deleted inside the handler that asked for it. A cleared alvo_ makes the delete a no-op, and
    // the guard is deleted either way.
    QTimer::singleShot(0, [guarda] {
        delete guarda->alvo_;
        delete guarda;
    });
}

// ---------------------------------------------------------------- the format row

void TLinhaFormatoRich::Monta(classes::TComponent* owner, TWinControl* parent, int x, int y) {
    // One table row per button: alvo receives the created button, tag picks the style or
    // alignment, grupo is the group index, and alinha marks alignment buttons.
    struct Botao {
        TOxSpeedButton** alvo;
        const char *nome, *caption, *dica;
        int tag, grupo;
        bool alinha;
    };
    // Bold, italic and underline each get their own group (1, 2, 3) and allow all up, so they
    // toggle independently. The three alignment buttons share group 4 and do not allow all up.
    // Alignment tags are cast straight to TAlignment, so the left, centre, right order of the
    // buttons carries tags 0, 2, 1.
    const Botao botoes[] = {
        {&Sb_Negrito, "Sb_Negrito", "N", "Negrito", 1, 1, false},
        {&Sb_Italico, "Sb_Italico", "I", "Itálico", 2, 2, false},
        {&Sb_Sub, "Sb_Sub", "S", "Sublinhado", 3, 3, false},
        {&Sb_AlEsquerda, "Sb_AlEsquerda", "E", "Alinhar à Esquerda", 0, 4, true},
        {&Sb_AlCentro, "Sb_AlCentro", "C", "Centralizar", 2, 4, true},
        {&Sb_AlDireita, "Sb_AlDireita", "D", "Alinhar à Direita", 1, 4, true},
    };
    for (const Botao& b : botoes) {
        auto* sb = new TOxSpeedButton(owner);
        sb->SetName(QString::fromLatin1(b.nome));
        sb->SetCaption(QString::fromUtf8(b.caption));
        sb->SetHint(QString::fromUtf8(b.dica));
        sb->SetShowHint(true);
        sb->SetTag(b.tag);
        sb->SpeedButtonOptions.GroupIndex = b.grupo;
        sb->SpeedButtonOptions.AllowAllUp = !b.alinha;
        sb->SpeedButtonOptions.CanBeFocused = false;
        // Buttons are 23 wide and advance 24. With x = 2 the six buttons span 2 to 169, x ends at
        // 146, the size box lands at 150 and the font box at 198.
        sb->SetBounds(x, y, 23, 22);
        sb->SetParent(parent);
        x += 24;
        if (b.alinha) sb->OnClick = [this, sb](TObject*) { alinhamento(sb); };
        else sb->OnClick = [this, sb](TObject*) { estilo(sb); };
        *b.alvo = sb;
    }
    // Left starts down to match the default alignment, before any selection is read.
    Sb_AlEsquerda->SpeedButtonOptions.Down = true;
    Cb_FontSize = new TComboBox(owner);
    Cb_FontSize->SetName(QStringLiteral("Cb_FontSize"));
    Cb_FontSize->SetHint(QStringLiteral("Tamanho da Fonte"));
    Cb_FontSize->SetShowHint(true);
    Cb_FontSize->SetItems({"8", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"});
    Cb_FontSize->SetText(QStringLiteral("10"));
    Cb_FontSize->SetBounds(x + 4, y, 45, 21);
    Cb_FontSize->SetParent(parent);
    Cb_FontSize->OnChange = [this](TObject*) {
        ToxCustomRichEdit* e = Edit ? Edit() : nullptr;
        if (!e) return;
        e->SelAttributes().SetSize(rtl::StrToInt(Cb_FontSize->Text()));  // not a number raises
        if (DevolveFoco && e->CanFocus()) e->SetFocus();
    };
    Cb_Fonte = new TComboBox(owner);
    Cb_Fonte->SetName(QStringLiteral("Cb_Fonte"));
    Cb_Fonte->SetHint(QStringLiteral("Altera a fonte"));
    Cb_Fonte->SetShowHint(true);
    Cb_Fonte->Sorted = true;
    Cb_Fonte->SetBounds(x + 52, y, 150, 21);
    Cb_Fonte->SetParent(parent);
    Cb_Fonte->OnChange = [this](TObject*) {
        ToxCustomRichEdit* e = Edit ? Edit() : nullptr;
        if (!e) return;
        e->SelAttributes().SetName(Cb_Fonte->Text());
        if (DevolveFoco && e->CanFocus()) e->SetFocus();
    };
}

void TLinhaFormatoRich::estilo(TOxSpeedButton* b) {
    // The button flips its own Down first, and that new state decides whether the style bit is
    // added or removed. For example, a selection in italic with bold going down becomes italic |
    // bold.
    b->SpeedButtonOptions.Down = !b->SpeedButtonOptions.Down;
    b->Repaint();
    ToxCustomRichEdit* e = Edit ? Edit() : nullptr;
    if (!e) return;
    // Any tag other than 1 or 2 falls through to underline.
    const TFontStyles st = b->Tag() == 1 ? fsBold : b->Tag() == 2 ? fsItalic : fsUnderline;
    const TFontStyles atual = e->SelAttributes().Style();
    e->SelAttributes().SetStyle(b->SpeedButtonOptions.Down ? atual | st : atual & ~st);
    // Only the floating bar, with DevolveFoco set, calls the edit's SelecaoAlterada, passing the
    // edit itself as the sender.
    if (DevolveFoco) e->SelecaoAlterada(e);
    depois();
}

void TLinhaFormatoRich::alinhamento(TOxSpeedButton* b) {
    // The group is set by hand so that only the clicked button is down, even when there is no edit
    // to act on.
    for (TOxSpeedButton* o : {Sb_AlEsquerda, Sb_AlCentro, Sb_AlDireita}) o->SpeedButtonOptions.Down = o == b;
    ToxCustomRichEdit* e = Edit ? Edit() : nullptr;
    if (!e) return;
    e->Paragraph().SetAlignment(static_cast<TAlignment>(b->Tag()));  // 0 left, 1 right, 2 centre
    depois();
}

void TLinhaFormatoRich::depois() {
    ToxCustomRichEdit* e = Edit ? Edit() : nullptr;
    if (DevolveFoco && e && e->CanFocus()) e->SetFocus();
}

void TLinhaFormatoRich::ListaFontes() {
    // Families are sorted case-insensitively before filling the box; the box itself is also
    // Sorted.
    QStringList fontes = QFontDatabase::families();
    fontes.sort(Qt::CaseInsensitive);
    Cb_Fonte->SetItems(fontes);
    AcompanhaSelecao();
}

void TLinhaFormatoRich::AcompanhaSelecao() {
    ToxCustomRichEdit* e = Edit ? Edit() : nullptr;
    if (!e) return;
    // The name and size are set as text, so a font or size missing from the list still shows.
    Cb_Fonte->SetText(e->SelAttributes().Name());
    Cb_FontSize->SetText(QString::number(e->SelAttributes().Size()));
    const TFontStyles s = e->SelAttributes().Style();
    Sb_Negrito->SpeedButtonOptions.Down = s & fsBold;
    Sb_Italico->SpeedButtonOptions.Down = s & fsItalic;
    Sb_Sub->SpeedButtonOptions.Down = s & fsUnderline;
    const TAlignment a = e->Paragraph().Alignment();
    // An alignment other than these three leaves all three buttons up.
    Sb_AlEsquerda->SpeedButtonOptions.Down = a == taLeftJustify;
    Sb_AlDireita->SpeedButtonOptions.Down = a == taRightJustify;
    Sb_AlCentro->SpeedButtonOptions.Down = a == taCenter;
    // Down was changed directly, so each button is repainted to show its new state.
    for (TOxSpeedButton* b : {Sb_Negrito, Sb_Italico, Sb_Sub, Sb_AlEsquerda, Sb_AlCentro, Sb_AlDireita}) b->Repaint();
}

// ---------------------------------------------------------------- TRichFloatBar

TRichFloatBar::TRichFloatBar(classes::TComponent* AOwner) : TForm(AOwner) {
    SetName(QStringLiteral("RichFloatBar"));
    SetCaption(QStringLiteral("RichFloatBar"));
    SetClientSize(350, 30);
    Panel1 = new TPanel(this);
    Panel1->SetName(QStringLiteral("Panel1"));
    Panel1->SetAlign(alClient);
    Panel1->SetParent(this);
    // The row's controls are owned by the form and freed with it. Edit returns edit_, which may be
    // null.
    Linha.Monta(this, Panel1, 2, 4);
    Linha.Edit = [this] { return edit_; };
    Linha.DevolveFoco = true;
    OnShow = [this](TObject*) { Ativa(); };
    OnActivate = [this](TObject*) { Ativa(); };
    OnClose = [this](TObject*, TCloseAction& acao) {
        if (edit_)
            if (TMenuItem* mi = edit_->ItemPopup(QStringLiteral("mi_FloatBar"))) mi->Checked = false;
        // caFree is set and the form is also passed to LiberaDepois. Its guard skips the delete if
        // the form has already been freed by then.
        acao = caFree;
        LiberaDepois(this);
    };
}

TRichFloatBar::~TRichFloatBar() = default;

void TRichFloatBar::SetRichEdit(ToxCustomRichEdit* e) {
    edit_ = e;
    // Free notification lets Notification clear edit_ when the rich edit is freed.
    if (e) e->FreeNotification(this);
}

void TRichFloatBar::Ativa() { Linha.ListaFontes(); }

QWidget* TRichFloatBar::CreatePeer(QWidget* parentWidget) {
    QWidget* w = TForm::CreatePeer(parentWidget);
    // A tool window that stays on top and offers only the system menu and close button.
    w->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    return w;
}

void TRichFloatBar::Notification(classes::TComponent* c, classes::TOperation op) {
    TForm::Notification(c, op);
    if (op == classes::opRemove && c == edit_) edit_ = nullptr;
}
