// Where the window system places the error dialog on a desktop with a window
// manager (Xvfb and openbox, started here): it opens centred, and opening its
// details, which makes it taller, leaves it where it was instead of moving it
// to the screen's corner with its title bar above the screen. The window
// manager is another process: its answers are awaited by looking again.
#include "tests/IniciaFramework.h"

#include "framework/forms/uFormErroOrvex.h"
#include "framework/services/cUtilErros.h"
#include "tests/Desktop.h"
#include "tests/EntradaJanela.h"

#include <QDeadlineTimer>
#include <functional>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The window manager answers in its own time: the frame is read once the
// condition holds and the frame has stayed put over ten looks in a row (the
// limit only keeps a broken desktop from hanging the test).
QRect FrameQuando(QWidget* janela, const std::function<bool()>& condicao, int limiteMs = 20000) {
    QRect antes;
    int iguais = 0;
    QDeadlineTimer limite(limiteMs);
    while (!limite.hasExpired() && iguais < 10) {
        QGuiApplication::sync();
        QTest::qWait(10);
        const QRect agora = janela->frameGeometry();
        const bool pronto = condicao() && janela->windowHandle() && janela->windowHandle()->frameMargins().top() > 0;
        iguais = pronto && agora == antes ? iguais + 1 : 0;
        antes = agora;
    }
    return iguais >= 10 ? antes : QRect();
}

// Whether the window manager frames a window: shown until it gets its frame.
bool GerenteAtivo() {
    QWidget sonda;
    sonda.resize(100, 50);
    QDeadlineTimer limite(20000);
    while (!limite.hasExpired()) {
        sonda.show();
        if (FrameQuando(&sonda, [] { return true; }, 1000).isValid()) return true;
        sonda.hide();
    }
    return false;
}

TEST(PosicaoJanela, TheErrorDialogStaysWhereItWasCentredWhenItsDetailsOpen) {
    teste::Desktop desktop;
    QString motivo;
    if (!desktop.Inicia(motivo)) GTEST_SKIP() << "no display with a window manager: " << motivo.toStdString();
    desktop.Usa();
    teste::IniciaFrameworkComoPrograma();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    if (!GerenteAtivo()) GTEST_SKIP() << "no display with a window manager: openbox framed no window";
    QRect aberta, detalhes, area;
    int alturaAntes = 0, alturaDepois = 0, margem = 0;
    teste::QuandoModalAbrir espera([&](ui::TCustomForm* f) {
        QWidget* janela = f->Handle();
        area = janela->screen()->availableGeometry();
        aberta = FrameQuando(janela, [] { return true; });
        alturaAntes = janela->height();
        margem = janela->windowHandle()->frameMargins().top() + 1;
        QTest::keyClick(janela->windowHandle(), Qt::Key_D, Qt::AltModifier);  // "Detalhes técnicos"
        detalhes = FrameQuando(janela, [&] { return janela->height() == alturaAntes + 200; });
        alturaDepois = janela->height();
        dynamic_cast<TFormErroOrvex*>(f)->Bt_Ok->Click();
    });
    MostraErro(QStringLiteral("Falhou a gravação"));
    ASSERT_TRUE(espera.Visto());
    EXPECT_EQ(alturaDepois, alturaAntes + 200);
    ASSERT_TRUE(aberta.isValid()) << "the window manager never settled the window";
    // Opened centred on the screen's work area (its client area is centred,
    // so the frame stands up to a title bar higher).
    EXPECT_LE(std::abs(aberta.center().x() - area.center().x()), 1) << aberta.x();
    EXPECT_LE(std::abs(aberta.center().y() - area.center().y()), margem) << aberta.y();
    // Taller, and still at the same place: the title bar stays on the screen.
    EXPECT_EQ(detalhes.topLeft(), aberta.topLeft());
    EXPECT_GE(detalhes.top(), area.top());
}

}  // namespace
