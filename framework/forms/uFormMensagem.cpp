/*
 * Holds the progress window that long tasks keep on screen while they run. It has two text lines,
 * a progress bar with a percentage box, and Esc confirming a cancel request. The setters write to
 * the labels and the bar only when their value changes. They repaint at once, or let events run,
 * because they are called from inside busy loops. FormShow widens the window to fit the labels and
 * marks the caption with the Esc hint. Hiding goes through SetVisible, which runs FormHide to
 * clear the stored lines and bar so the next use starts fresh. A key filter on the window routes
 * the release of Esc to FormKeyUp, which sets Cancelado for the caller to poll.
 */
#include "uFormMensagem.h"

#include "FiltroTeclas.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

using namespace ui;
using rtl::String;

// Created and cleared by module windows. Code that shows progress must check it for nullptr first.
TFormMensagem* FormMensagemGlobal = nullptr;

namespace {

// Added to the caption at most once, in FormShow.
const QString kPressioneEsc = QStringLiteral("(Pressione ESC para cancelar)");

// The window's picture, drawn here: a dark rounded tile with an hourglass.
QImage Figura() {
    // The transparent fill leaves the corners outside the rounded tile see-through.
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 51, 170));
    p.drawRoundedRect(2, 2, 60, 60, 10, 10);
    p.setBrush(QColor(255, 255, 255));
    const QPointF ampulheta[] = {{20, 14}, {44, 14}, {34, 32}, {44, 50}, {20, 50}, {30, 32}};
    p.drawPolygon(ampulheta, 6);
    p.setBrush(QColor(240, 190, 0));
    const QPointF areia[] = {{24, 46}, {40, 46}, {32, 38}};
    p.drawPolygon(areia, 3);
    return img;
}

int LarguraDaTela() {
    QScreen* tela = QGuiApplication::primaryScreen();
    // With no primary screen, a width of 1024 is assumed for centring and for capping the width.
    return tela ? tela->geometry().width() : 1024;
}

}  // namespace

TFormMensagem::TFormMensagem(classes::TComponent* AOwner) : TForm(AOwner) {
    SetName(QStringLiteral("FormMensagem"));
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetHeight(-11);
    // The window is centred horizontally, for example at (1920 - 701) / 2 = 609. The fixed top of
    // 200 is replaced below by a vertical centre when a screen is known, for example (1080 - 90) /
    // 2 = 495.
    SetBounds((LarguraDaTela() - 701) / 2, 200, 701, 90);
    if (QScreen* tela = QGuiApplication::primaryScreen()) SetTop((tela->geometry().height() - 90) / 2);

    Mensagem = new TPanel(this);
    Mensagem->SetName(QStringLiteral("Mensagem"));
    Mensagem->SetParent(this);
    Mensagem->SetAlign(alClient);
    Mensagem->BevelOuter = bvSpace;
    Mensagem->Font()->SetHeight(-13);
    Mensagem->Font()->SetStyle(fsBold);
    Mensagem->Font()->SetColor(clBlack);

    Im_Orvex = new TImage(this);
    Im_Orvex->SetName(QStringLiteral("Im_Orvex"));
    Im_Orvex->SetParent(Mensagem);
    Im_Orvex->SetBounds(10, 14, 64, 64);
    // Disabled so that clicks on the picture do nothing.
    Im_Orvex->SetEnabled(false);
    TBitmap figura;
    figura.Image = Figura();
    Im_Orvex->SetPicture(&figura);

    // Both text lines start at left 92, to the right of the 64-pixel picture, at tops 10 and 37.
    auto rotulo = [this](const char* nome, int topo) {
        auto* l = new TLabel(this);
        l->SetName(QString::fromLatin1(nome));
        l->SetParent(Mensagem);
        l->Transparent = true;
        // The label's own font is what measures it.
        l->Font()->Assign(Mensagem->Font());
        l->SetLeft(92);
        l->SetTop(topo);
        l->SetCaption(String());
        return l;
    };
    Lb_Linha1 = rotulo("Lb_Linha1", 10);
    Lb_Linha2 = rotulo("Lb_Linha2", 37);

    PB = new TProgressBar(this);
    PB->SetName(QStringLiteral("PB"));
    PB->SetParent(Mensagem);
    PB->SetBounds(123, 64, 563, 16);
    // The bar and the percentage box stay hidden until SetMaximo receives a positive value.
    PB->SetVisible(false);

    Pn_Percent = new ToxPanel(this);
    Pn_Percent->SetName(QStringLiteral("Pn_Percent"));
    Pn_Percent->SetParent(Mensagem);
    Pn_Percent->SetBounds(86, 64, 37, 16);
    Pn_Percent->BevelOuter = bvLowered;
    Pn_Percent->SetCaption(QStringLiteral("0%"));
    Pn_Percent->Font()->SetHeight(-11);
    Pn_Percent->Font()->SetStyle(fsBold);
    Pn_Percent->SetVisible(false);

    OnShow = [this](TObject* s) { FormShow(s); };
    OnHide = [this](TObject* s) { FormHide(s); };
}

QWidget* TFormMensagem::CreatePeer(QWidget* parentWidget) {
    QWidget* w = TForm::CreatePeer(parentWidget);
    // Single border, no border icons.
    w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The wait cursor shows over the whole window for as long as it exists.
    w->setCursor(Qt::WaitCursor);
    new forms::FiltroTeclas(w, this, [this](forms::TEventoTecla evento, int& tecla, TShiftState shift) {
        // A key released here counts only when it was also pressed here: the
        // release of the Esc that answered the question must not ask it again.
        if (evento == forms::TEventoTecla::Desce) {
            teclaPressionada_ = tecla;
        } else if (evento == forms::TEventoTecla::Sobe && tecla == teclaPressionada_) {
            teclaPressionada_ = 0;
            FormKeyUp(this, tecla, shift);
        }
        // Returning false lets every key continue to the window's normal handling. The filter only
        // observes.
        return false;
    });
    return w;
}

void TFormMensagem::SetVisible(bool v) {
    const bool estava = Visible();
    TForm::SetVisible(v);
    // Extra work happens only on a change from visible to hidden. Showing, or hiding an already
    // hidden window, is left entirely to TForm.
    if (v || !estava) return;
    // The widget is hidden directly, and OnHide then resets the stored lines and the bar.
    if (QWidget* w = HandleAllocated() ? Handle() : nullptr) w->hide();
    if (OnHide) OnHide(this);
}

void TFormMensagem::repintaJa() {
    // repaint draws immediately rather than queueing an update, so new text appears even in a loop
    // that runs no events.
    if (HandleAllocated()) Handle()->repaint();
}

void TFormMensagem::SetLinha1(const String& Texto) {
    if (Texto == Linha1) return;
    Linha1 = Texto;
    Lb_Linha1->SetCaption(Texto);
    // A new first line starts a new step, so the old second line is dropped with it.
    Linha2 = String();
    Lb_Linha2->SetCaption(String());
    repintaJa();
}

void TFormMensagem::SetLinha2(const String& Texto) {
    if (Texto == Linha2) return;
    Linha2 = Texto;
    Lb_Linha2->SetCaption(Texto);
    repintaJa();
}

void TFormMensagem::SetMaximo(int Valor) {
    if (Valor == Maximo) return;
    Maximo = Valor;
    // A maximum of zero or less hides the bar and the percentage. The value is still stored, so
    // repeating it is skipped.
    if (Valor <= 0) {
        PB->SetVisible(false);
        Pn_Percent->SetVisible(false);
        return;
    }
    PB->SetVisible(true);
    Pn_Percent->SetVisible(true);
    PB->SetMax(Valor);
}

void TFormMensagem::SetPosicao(int Valor) {
    if (Valor == Posicao) return;
    Posicao = Valor;
    PB->SetPosition(Valor);
    if (Maximo != 0) {
        // The position is turned into a percentage and rounded with ArredondaValor to no decimals.
        // For example, 37 of 150 gives 24.67 before rounding. With a maximum of 0 the caption is
        // left as it was, which avoids dividing by zero.
        const double pct = ArredondaValor(rtl::Variant(static_cast<double>(Valor) / Maximo * 100.0), 0, true);
        Pn_Percent->SetCaption(rtl::IntToStr(static_cast<int64_t>(pct)) + QLatin1Char('%'));
    }
    // Running pending events here is what lets an Esc press reach FormKeyUp and set Cancelado
    // during the caller's loop.
    if (Application) Application->ProcessMessages();
    else QCoreApplication::processEvents();
}

void TFormMensagem::FormShow(TObject*) {
    // The labels size themselves to their text, so the window grows to the wider label plus its
    // left offset and a 20-pixel margin. For example, a 650-pixel label needs 762 and widens the
    // default 701, but never beyond the screen.
    const int largura = std::max(Lb_Linha1->Width(), Lb_Linha2->Width()) + Lb_Linha1->Left() + 20;
    if (ClientWidth() < largura) SetClientWidth(largura);
    if (ClientWidth() > LarguraDaTela()) SetClientWidth(LarguraDaTela());
    // The contains check keeps repeated showings from appending the hint again.
    if (!Caption().contains(kPressioneEsc)) SetCaption(Caption() + QLatin1Char(' ') + kPressioneEsc);
}

void TFormMensagem::FormHide(TObject*) {
    Linha1 = String();
    // Clearing the stored texts makes the next SetLinha1 or SetLinha2 with the same words take
    // effect, instead of being skipped as unchanged.
    Linha2 = String();
    SetMaximo(0);
}

void TFormMensagem::FormKeyUp(TObject*, int& Key, TShiftState) {
    // Only Esc asks. The question is modal, and a Yes answer only sets the flag: the caller
    // decides when to stop.
    if (Key != VK_ESCAPE) return;
    if (MensagemDlg(QStringLiteral("Cancelar o processamento ?"), tmConfirmar, {bmYes, bmNo}, 0, 0, 0, true) == mrYes)
        Cancelado = true;
}
