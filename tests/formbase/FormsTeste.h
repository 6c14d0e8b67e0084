// Forms built on the base form for the tests, shown offscreen and driven
// through the window system as a user's keyboard drives them.
#pragma once

#include "framework/controls/cOxDataControls.h"
#include "framework/forms/uFormPadraoPrim.h"
#include "ui/MoreStdCtrls.h"
#include "ui/Screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace teste {

// Makes the form's window the active one, as a click on it would.
inline void Ativa(ui::TCustomForm* f) {
    // A hidden window can't become the active one, so the form is shown first; a form that is
    // already visible is left as it is and not shown again.
    if (!f->Handle()->isVisible()) f->Show();
    QWidget* w = f->Handle();
    w->activateWindow();
    // The application's active window is set directly as well as through the window, and the
    // pending events are then processed, so activation handlers have already run when the caller
    // goes on.
    QApplication::setActiveWindow(w);
    QCoreApplication::processEvents();
}

// A key pressed and released on the active window.
inline void Tecla(ui::TCustomForm* f, int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& texto = {}) {
    // Key events go to the widget's native window, which exists only once the form has been shown;
    // the assertion ends the helper and fails the test when there is none.
    QWindow* w = f->Handle()->windowHandle();
    ASSERT_NE(w, nullptr);
    using WSI = QWindowSystemInterface;
    // Synchronous delivery handles each event before the call returns, and the release follows the
    // press as a real keystroke would, so handlers of either event have run when the helper
    // returns.
    WSI::handleKeyEvent<WSI::SynchronousDelivery>(w, QEvent::KeyPress, tecla, mods, texto);
    WSI::handleKeyEvent<WSI::SynchronousDelivery>(w, QEvent::KeyRelease, tecla, mods, texto);
    QCoreApplication::processEvents();
}

// Each character goes out as the key code of its upper-case form, Qt's letter keys having the
// upper-case character codes, with the character itself as the event text; "nome" gives N, O, M, E
// carrying "n", "o", "m", "e".
inline void Digita(ui::TCustomForm* f, const QString& texto) {
    for (QChar c : texto) Tecla(f, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

}  // namespace teste

// A data form's shape: a page control with a field on each page, a page
// whose tab is hidden, and controls on the form itself. It records the hooks.
class TFormTeste : public TFormPadraoPrim {
    OX_OBJECT(TFormTeste, TFormPadraoPrim)
public:
    // The form is the owner of every control made here and frees them with itself, while each
    // control's parent sets where it is drawn.
    explicit TFormTeste(classes::TComponent* AOwner = nullptr) : TFormPadraoPrim(AOwner) {
        SetName(QStringLiteral("FormTeste"));
        SetClientSize(420, 300);
        // Labels sit at x 8 with width 120, on whatever container is passed in.
        auto rotulo = [this](const char* nome, ui::TWinControl* pai, int top, const char* legenda) {
            auto* l = new ToxLabel(this);
            l->SetName(QString::fromLatin1(nome));
            l->SetParent(pai);
            l->SetBounds(8, top, 120, 13);
            l->SetCaption(QString::fromUtf8(legenda));
            return l;
        };
        // Edits sit at x 140 beside the labels and are tab stops, so keyboard focus can move onto
        // them.
        auto edita = [this](const char* nome, ui::TWinControl* pai, int top) {
            auto* e = new ToxEdit(this);
            e->SetName(QString::fromLatin1(nome));
            e->SetParent(pai);
            e->SetBounds(140, top, 120, 21);
            e->SetTabStop(true);
            return e;
        };
        Pc = new ui::TPageControl(this);
        Pc->SetName(QStringLiteral("Pc_Dados"));
        Pc->SetParent(this);
        Pc->SetBounds(8, 40, 400, 150);
        // The sheets join the page control in this order, so Abas[0], Abas[1] and Abas[2] are
        // Geral, Nomes and Oculta.
        for (const char* nome : {"Ts_Geral", "Ts_Nomes", "Ts_Oculta"}) {
            auto* t = new ui::TTabSheet(this);
            t->SetName(QString::fromLatin1(nome));
            t->SetPageControl(Pc);
            Abas.push_back(t);
        }
        // The ampersand marks the accelerator letter of the first two tabs; the hidden tab gets
        // none.
        Abas[0]->SetCaption(QStringLiteral("&Geral"));
        Abas[1]->SetCaption(QStringLiteral("&Nomes"));
        Abas[2]->SetCaption(QStringLiteral("Oculta"));
        // The page stays in the page control with no tab, and the search tests expect its label
        // never to count as a hit.
        Abas[2]->TabVisible = false;
        LbCliente = rotulo("Lb_Cliente", Abas[0], 10, "Nome do cliente");
        EdCliente = edita("Ed_Cliente", Abas[0], 8);
        // Linking each label to its edit is what lets the search hand the focus from a hit label
        // on to the field.
        LbCliente->SetFocusControl(EdCliente);
        LbFantasia = rotulo("Lb_Fantasia", Abas[1], 30, "Nome fantasia");
        EdFantasia = edita("Ed_Fantasia", Abas[1], 28);
        LbFantasia->SetFocusControl(EdFantasia);
        // The hidden page holds a label only, with no field behind it.
        LbOculto = rotulo("Lb_Oculto", Abas[2], 10, "Nome oculto");
        // The check box and the last edit sit on the form itself, outside the page control, below
        // it at 220 and 250.
        CkNota = new ToxCheckBox(this);
        CkNota->SetName(QStringLiteral("Ck_Nota"));
        CkNota->SetParent(this);
        CkNota->SetBounds(8, 220, 150, 17);
        CkNota->SetCaption(QStringLiteral("Nome na nota"));
        EdOutro = edita("Ed_Outro", this, 250);
    }

    ui::TPageControl* Pc;
    std::vector<ui::TTabSheet*> Abas;
    ToxLabel *LbCliente, *LbFantasia, *LbOculto;
    ToxEdit *EdCliente, *EdFantasia, *EdOutro;
    ToxCheckBox* CkNota;

    // The hook overrides below only record their arguments, in call order, so a test can compare
    // the exact sequence the base form produced.
    std::vector<int> Acoes;
    std::vector<std::pair<int, ui::TShiftState>> Teclas;
    // The trailing underscore keeps this record apart from the base form's Impressoras map, which
    // the tests read as well.
    std::vector<std::pair<String, String>> Impressoras_;
    void ExecutaAcaoTecla(uint8_t Acao) override { Acoes.push_back(Acao); }
    void ProcessaTecla(uint16_t Tecla, ui::TShiftState Shift) override { Teclas.emplace_back(Tecla, Shift); }
    void ImpressoraSelecionada(const String& Legenda, const String& Impressora) override {
        Impressoras_.emplace_back(Legenda, Impressora);
    }
};
