/*
 * Builds the framework's modal message box. ExibeMessageDlg measures the message in dialog units
 * derived from the box's font, sizes and centres the window, adds the kind's icon, a word-wrapped
 * label and a row of buttons, then picks the default, cancel and focused buttons and shows the box
 * modally. TFormMessageDlg enforces the "only buttons close it" mode through its close query, its
 * window flags and a key filter, and maps Enter, Esc and F1 to buttons and help. ExibidorForms
 * adapts the free function to IExibidorMensagens, and InstalaMensagemDlg registers that adapter so
 * MensagemDlg calls end up here.
 */
#include "uFormMessageDlg.h"

#include "FiltroTeclas.h"
#include "ui/ExtCtrls.h"
#include "ui/MsgCtrls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <memory>

using namespace ui;
using rtl::String;

namespace {

// The message label wraps its words inside the measured rectangle.
class TLabelQuebraLinhas : public TLabel {
public:
    using TLabel::TLabel;

protected:
    // Word wrap is set again after every peer update, so the label keeps wrapping whenever its
    // peer is refreshed.
    void UpdatePeer() override {
        TLabel::UpdatePeer();
        if (auto* l = qobject_cast<QLabel*>(peerOrNull())) l->setWordWrap(true);
    }
};

// Rounded like the original platform's MulDiv.
int MulDiv(int n, int mult, int div) { return static_cast<int>((static_cast<int64_t>(n) * mult * 2 + div) / (2 * div)); }

QRect AreaDaTela() {
    QScreen* tela = QGuiApplication::primaryScreen();
    // With no primary screen, a 1024 x 768 area is assumed for wrapping and centring.
    return tela ? tela->geometry() : QRect(0, 0, 1024, 768);
}

class ExibidorForms : public IExibidorMensagens {
public:
    int ExibeMessageDlg(const String& Msg, uint8_t Tipo, const TBotoesMsg& Botoes, int HelpCtx, int LarguraBotao,
                        int IndiceFoco, bool Fechavel) override {
        // Forwards unchanged, so MensagemDlg and direct calls build the same box.
        return ::ExibeMessageDlg(Msg, Tipo, Botoes, HelpCtx, LarguraBotao, IndiceFoco, Fechavel);
    }
};

}  // namespace

QImage IconeDoTipo(int tipo) {
    static const QStyle::StandardPixmap padrao[] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                    QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion};
    // The style's standard icon for the kind is used first. The scale guarantees exactly 32 x 32
    // whatever size the style returned.
    const QIcon icone = QApplication::style()->standardIcon(padrao[tipo]);
    if (!icone.isNull()) {
        const QImage img = icone.pixmap(32, 32).toImage().scaled(32, 32);
        if (!img.isNull()) return img;
    }
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor cores[] = {QColor(240, 190, 0), QColor(200, 30, 30), QColor(30, 90, 200), QColor(30, 90, 200)};
    static const char* sinais[] = {"!", "X", "i", "?"};
    p.setBrush(cores[tipo]);
    p.setPen(Qt::NoPen);
    // The drawn fallback uses a yellow triangle with a black "!" for kind 0, and a coloured circle
    // with a white letter for the other kinds.
    if (tipo == 0) {
        QPainterPath triangulo;
        triangulo.moveTo(16, 1);
        triangulo.lineTo(31, 30);
        triangulo.lineTo(1, 30);
        triangulo.closeSubpath();
        p.drawPath(triangulo);
    } else {
        p.drawEllipse(1, 1, 30, 30);
    }
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(tipo == 0 ? Qt::black : Qt::white);
    p.drawText(QRect(0, 3, 32, 29), Qt::AlignCenter, QString::fromLatin1(sinais[tipo]));
    return img;
}

// ---------------------------------------------------------------- TFormMessageDlg

TFormMessageDlg::TFormMessageDlg(classes::TComponent* AOwner) : TForm(AOwner) {
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetHeight(-11);
    SetColor(clBtnFace);
    // Without a button to close it, the box stays closable whatever was asked.
    OnCloseQuery = [this](TObject*, bool& podeFechar) {
        // A button press sets ModalResult before the close, so it passes. The caption's close
        // command or Alt+F4 leaves ModalResult at mrNone, and is refused while the box is not
        // closable and has buttons.
        if (!Fechavel && ModalResult() == mrNone && !Botoes().empty()) podeFechar = false;
    };
}

QWidget* TFormMessageDlg::CreatePeer(QWidget* parentWidget) {
    QWidget* w = TForm::CreatePeer(parentWidget);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    // The close button appears under the same rule the close query uses, so it is shown only where
    // closing is allowed.
    if (Fechavel || Botoes().empty()) flags |= Qt::WindowCloseButtonHint;
    if (BotaoAjuda) flags |= Qt::WindowContextHelpButtonHint;
    if (SempreVisivel) flags |= Qt::WindowStaysOnTopHint;
    w->setWindowFlags(flags);
    new forms::FiltroTeclas(w, this, [this](forms::TEventoTecla evento, int& tecla, TShiftState shift) {
        // The caption's help button and F1 both end in FormHelp. Returning true stops the event
        // there.
        if (evento == forms::TEventoTecla::Ajuda) {
            FormHelp();
            return true;
        }
        if (evento != forms::TEventoTecla::Desce) return false;
        if (tecla == VK_F1) {
            FormHelp();
            return true;
        }
        constexpr int VK_F4 = 0x73;
        if (!Fechavel) {
            FormKeyDown(this, tecla, shift);
            // When not closable, FormKeyDown zeroes Alt+F4, and only a zeroed key is consumed.
            // Every other key continues normally.
            return tecla == 0;
        }
        if (tecla == VK_F4 && (shift & ssAlt)) {
            // What the window manager does with Alt+F4 on a closable window.
            Close();
            return true;
        }
        return false;
    });
    return w;
}

void TFormMessageDlg::FormHelp() {
    // A box opened without a help context, or with no main form, ignores help requests.
    if (HelpContext() != 0 && Application && Application->MainForm())
        PostFormMessage(Application->MainForm(), WM_AJUDACONTEXTO, HelpContext(), 0);
}

void TFormMessageDlg::FormKeyDown(TObject*, int& Key, TShiftState Shift) {
    constexpr int VK_F4 = 0x73;
    if (Key == VK_F4 && (Shift & ssAlt)) Key = 0;
}

// Returns a copy, so callers cannot change the stored row.
std::vector<TButton*> TFormMessageDlg::Botoes() const { return botoes_; }

TButton* TFormMessageDlg::BotaoPadrao() const {
    // Finds the first button marked default in row order.
    for (TButton* b : Botoes())
        if (b->Default()) return b;
    return nullptr;
}

TButton* TFormMessageDlg::BotaoCancelar() const {
    for (TButton* b : Botoes())
        if (b->Cancel()) return b;
    return nullptr;
}

bool TFormMessageDlg::DialogKey(int key, TShiftState shift) {
    // Any Shift, Ctrl or Alt held means the key is not treated as Enter or Esc here.
    if (shift != 0) return false;
    if (key == VK_RETURN) {
        TButton* alvo = BotaoPadrao();
        for (TButton* b : Botoes())
            if (b->Focused()) alvo = b;
        // With no focused and no default button, returning false lets Enter go on to normal
        // handling.
        if (!alvo) return false;
        alvo->Click();
        return true;
    }
    if (key == VK_ESCAPE) {
        // Without a cancel button, Esc is not handled here.
        if (TButton* b = BotaoCancelar()) {
            b->Click();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- ExibeMessageDlg

int ExibeMessageDlg(const String& Msg, uint8_t Tipo, const TBotoesMsg& Botoes, int HelpCtx, int LarguraBotao,
                    int IndiceFoco, bool Fechavel) {
    // Checked before anything is built: a value outside the tables is the caller's error.
    const TTipoMsgInfo& tipo = InfoTipoMsg(Tipo);
    std::vector<const TBotaoMsgInfo*> infos;
    // Every kind is looked up before the form exists, so a bad kind raises before anything is
    // shown.
    for (TBotaoMsg b : Botoes) infos.push_back(&InfoBotaoMsg(b));

    auto form = std::make_unique<TFormMessageDlg>(nullptr);
    form->BotaoAjuda = HelpCtx != 0;
    form->SetHelpContext(HelpCtx);
    form->Fechavel = Fechavel;
    form->SempreVisivel = true;

    // Dialog units on the box's font.
    const QFontMetrics fm(form->Font()->ToQFont());
    // The average character width comes from the 52 Latin letters. A dialog unit is a quarter of
    // that width horizontally and an eighth of the line height vertically. For example, with
    // mediaX 6 and mediaY 13, the margins are 12 and 13, the vertical gap 16, the button 75 x 23
    // and the button gap 6.
    const int mediaX = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int mediaY = fm.height();
    const int margemH = MulDiv(8, mediaX, 4), margemV = MulDiv(8, mediaY, 8);
    const int espacoH = MulDiv(10, mediaX, 4), espacoV = MulDiv(10, mediaY, 8);
    const int larguraBotao = MulDiv(LarguraBotao > 0 ? LarguraBotao : 50, mediaX, 4);
    const int alturaBotao = MulDiv(14, mediaY, 8);
    const int intervalo = MulDiv(4, mediaX, 4);

    const QRect tela = AreaDaTela();
    // The message wraps at half the screen width, and the resulting rectangle fixes the label's
    // size.
    const QRect texto = fm.boundingRect(QRect(0, 0, tela.width() / 2, 0),
                                        Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs, Msg);
    const bool temIcone = tipo.Icone != 0;
    const int larguraBloco = texto.width() + (temIcone ? espacoH + 32 : 0);
    // With an icon, the text block is at least as tall as the 32-pixel icon.
    const int alturaBloco = temIcone ? std::max(texto.height(), 32) : texto.height();
    const int n = static_cast<int>(Botoes.size());
    // For example, three 75-wide buttons with gaps of 6 need 3 * 75 + 2 * 6 = 237 pixels.
    const int larguraFila = n > 0 ? n * larguraBotao + (n - 1) * intervalo : 0;
    // The box is as wide as the wider of the text block and the button row, plus both margins, and
    // is centred on the screen below.
    const int largura = std::max(larguraBloco, larguraFila) + 2 * margemH;
    const int altura = alturaBloco + alturaBotao + espacoV + 2 * margemV;
    form->SetBounds(tela.width() / 2 - largura / 2, tela.height() / 2 - altura / 2, largura, altura);

    // tmAplicacao captions the box with the application's title. The other kinds use the caption
    // from their table entry.
    form->SetCaption(Tipo == tmAplicacao ? (Application ? Application->Title() : QApplication::applicationDisplayName())
                                         : QString::fromUtf8(tipo.Caption));

    if (temIcone) {
        auto* imagem = new TImage(form.get());
        imagem->SetName(QStringLiteral("Image"));
        imagem->SetParent(form.get());
        imagem->SetBounds(margemH, margemV, 32, 32);
        TBitmap icone;
        icone.Image = IconeDoTipo(Tipo);
        imagem->SetPicture(&icone);
    }

    auto* mensagem = new TLabelQuebraLinhas(form.get());
    mensagem->SetName(QStringLiteral("Message"));
    // AutoSize is off so the label keeps the measured wrapping rectangle instead of shrinking to
    // one line.
    mensagem->AutoSize = false;
    mensagem->SetParent(form.get());
    mensagem->SetCaption(Msg);
    mensagem->SetBounds(margemH + (temIcone ? 32 + espacoH : 0), margemV, texto.width(), texto.height());

    // Tab order: the focus index's button first, then the row in order. The
    // buttons are made in that order, so the window's focus chain follows it.
    std::vector<int> ordem(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) ordem[i] = i;
    // An out-of-range focus index leaves the plain row order. For example, with three buttons and
    // focus index 2, the order is [2, 0, 1].
    if (IndiceFoco >= 0 && IndiceFoco < n) {
        ordem.erase(ordem.begin() + IndiceFoco);
        ordem.insert(ordem.begin(), IndiceFoco);
    }
    std::vector<TButton*> botoes(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t) {
        auto* b = new TButton(form.get());
        b->SetParent(form.get());
        b->SetTabOrder(t);
        // Creation position t becomes tab order t, and the button is stored at its row index. In
        // the example above, row button 2 gets tab order 0.
        botoes[ordem[t]] = b;
    }
    const int topoBotoes = alturaBloco + margemV + espacoV;
    int esquerda = (largura - larguraFila) / 2;
    for (int i = 0; i < n; ++i) {
        TButton* b = botoes[i];
        // Component names are unique in a form: a kind listed twice names its first button only.
        const String nome = QString::fromLatin1(infos[i]->Nome);
        if (!form->FindComponent(nome)) b->SetName(nome);
        b->SetCaption(QString::fromUtf8(infos[i]->Caption));
        b->SetModalResult(infos[i]->Resultado);
        // Every button whose kind equals the first button's kind is marked default. BotaoPadrao
        // returns the first of them.
        b->SetDefault(Botoes[i] == Botoes[0]);
        b->SetBounds(esquerda, topoBotoes, larguraBotao, alturaBotao);
        esquerda += larguraBotao + intervalo;
    }
    form->botoes_ = botoes;

    // Esc: the last non-default No or Cancel, else the last non-default button.
    TButton* cancelar = nullptr;
    // The search runs from the end of the row and never picks a default button. This way Esc
    // cannot press what Enter presses.
    for (int i = n - 1; i >= 0 && !cancelar; --i)
        if (!botoes[i]->Default() && (Botoes[i] == bmNo || Botoes[i] == bmCancel)) cancelar = botoes[i];
    for (int i = n - 1; i >= 0 && !cancelar; --i)
        if (!botoes[i]->Default()) cancelar = botoes[i];
    if (cancelar) cancelar->SetCancel(true);
    // Starts focus on the button the caller asked for, which is also first in tab order.
    if (n > 0) form->SetActiveControl(botoes[ordem[0]]);

    TFormMessageDlg* dlg = form.get();
    form->OnShow = [dlg](TObject*) {
        // Showing the box raises and activates its window, then moves focus to the active control
        // if it can take focus.
        dlg->Handle()->activateWindow();
        if (TWinControl* ativo = dlg->ActiveControl(); ativo && ativo->CanFocus()) ativo->SetFocus();
    };
    // The unique_ptr frees the form when the modal loop returns or throws.
    return form->ShowModal();
}

void InstalaMensagemDlg() {
    // A function-level static lives until program exit, so the registered pointer stays valid.
    static ExibidorForms exibidor;
    SetExibidorMensagens(&exibidor);
}
