// A framework window as the help launcher sees it, and a desktop that
// records the addresses it is asked to open.
#pragma once

#include "framework/services_ui/cHelpOrvex.h"
#include "ui/Forms.h"
#include "ui/Screen.h"

#include <QCoreApplication>
#include <QStringList>
#include <QWidget>
#include <string>

class JanelaAjuda : public ui::TForm, public IJanelaAjuda {
public:
    explicit JanelaAjuda(classes::TComponent* Dono = nullptr) : ui::TForm(Dono) {}
    String Empresa;
    int Sistema = 0;
    rtl::Variant Informacoes;
    int PedidosInformacao = 0;
    String FalhaInformacao;  // raised by the information request when set

    String TextoEmpresaAjuda() const override { return Empresa; }
    int SistemaAjuda() const override { return Sistema; }
    void GetInformacoesJanela(rtl::Variant& I) override {
        ++PedidosInformacao;
        if (!FalhaInformacao.isEmpty()) throw rtl::Exception(FalhaInformacao);
        I = Informacoes;
    }
    // The window's information record: title, (unused), system name.
    void Registro(const String& Titulo, const String& NomeSistema) {
        Informacoes = rtl::Variant::CreateArray(0, 2);
        Informacoes[0] = rtl::Variant(Titulo);
        Informacoes[1] = rtl::Variant(QStringLiteral("X"));
        Informacoes[2] = rtl::Variant(NomeSistema);
    }
};

class DesktopGravado : public IServicoAjudaOnline {
public:
    bool Conectado = true;
    QStringList Abertos;
    bool ExisteConexaoInternet() override { return Conectado; }
    void AbreEndereco(const String& Endereco) override { Abertos << Endereco; }
    // The addresses opened, one a line, readable in a failure.
    std::string Lista() const { return Abertos.join(QLatin1Char('\n')).toStdString(); }
};

// Shows the form and makes its window the active one.
inline bool Ativa(ui::TCustomForm& form) {
    form.SetBounds(0, 0, 300, 200);
    form.Show();
    form.Handle()->activateWindow();
    QCoreApplication::processEvents();
    return ui::Screen->ActiveForm() == &form;
}

inline const QString Base = QStringLiteral("https://orvex.zendesk.com/hc/pt-br/");
inline const QString Busca = Base + QStringLiteral("search?utf8=%E2%9C%93&query=");
