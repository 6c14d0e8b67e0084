// cUtil, error model: numbered errors whose texts live on the application
// server, the coded error texts of Oracle and the server, the routines that
// show an error, and the framework's message box entry.
#pragma once

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"

#include <cstdint>
#include <vector>

// ------------------------------------------------------------ error classes

// The framework's error. Made from a number (or a text that is one), it takes
// the server's text for that number and remembers it in UltimoErro.
class EOxError : public rtl::Exception {
public:
    // A text that converts to an integer is looked up on the server; any other
    // text is the message itself. A failure of the look-up propagates.
    explicit EOxError(const rtl::String& Msg = rtl::String());
    static EOxError CreateNumero(int Numero, const rtl::Variant& Parametros);

    int NumeroErro = 0;

    rtl::String ClassName() const override { return QStringLiteral("EOxError"); }

protected:
    struct Pronta {};
    // Message and number already known: no look-up.
    EOxError(Pronta, const rtl::String& Msg, int Numero) : rtl::Exception(Msg), NumeroErro(Numero) {}
    QStringList ancestry() const override {
        QStringList l = rtl::Exception::ancestry();
        l.prepend(QStringLiteral("EOxError"));
        return l;
    }
};

// A version incompatibility: whoever catches it shows it and ends the program.
class EOxIncompativel : public EOxError {
public:
    explicit EOxIncompativel(const rtl::String& Msg = rtl::String());
    static EOxIncompativel CreateVersao(const rtl::String& VersaoClient, const rtl::String& VersaoServer,
                                        const rtl::String& VersaoBanco);

    rtl::String ClassName() const override { return QStringLiteral("EOxIncompativel"); }

protected:
    QStringList ancestry() const override {
        QStringList l = EOxError::ancestry();
        l.prepend(QStringLiteral("EOxIncompativel"));
        return l;
    }
};

// ------------------------------------------- the server's texts, the dialog

// What the error dialog is given to show: a numbered record (NumeroErro not 0)
// or a plain text.
struct TDadosDialogoErro {
    int NumeroErro = 0;
    rtl::String Mensagem;
    rtl::Variant Parametros;
    rtl::String Origem;
};

// The server's message table and the error dialog, which live above this
// layer. The program installs the real ones; tests install a double.
class IServicoErros {
public:
    virtual ~IServicoErros() = default;
    // The message template of a number ("%0".."%9" placeholders); failures propagate.
    virtual rtl::String TextoMensagem(int Numero) = 0;
    // Shows the error dialog modally; returns 1 (OK), 6 (Sim) or 7 (Não).
    virtual int MostraDialogoErro(const TDadosDialogoErro& Dados) = 0;
};

// Default until the real service is installed: "Erro <n>" as the text, and the
// dialog shown as an error message box with one OK button.
IServicoErros& ServicoErros();
void SetServicoErros(IServicoErros* Servico);  // nullptr restores the default

// --------------------------------------------------------------- message box

// Button kinds of MensagemDlg, by their ordinal.
enum TBotaoMsg : int {
    bmYes = 0, bmNo = 1, bmOK = 2, bmCancel = 3, bmAbort = 4, bmRetry = 5, bmIgnore = 6,
    bmAll = 7, bmNoToAll = 8, bmYesToAll = 9, bmHelp = 10
};
using TBotoesMsg = std::vector<TBotaoMsg>;

// Message kinds (Tipo).
enum TTipoMsg : uint8_t { tmAtencao = 0, tmErro = 1, tmInformacao = 2, tmConfirmar = 3, tmAplicacao = 4 };

struct TTipoMsgInfo {
    const char* Caption;  // UTF-8; empty for the kind that takes the application's title
    int Icone;            // system icon identifier; 0 for none
};
struct TBotaoMsgInfo {
    const char* Nome;
    const char* Caption;  // UTF-8
    int Resultado;
};
constexpr int QtdTiposMsg = 5;
constexpr int QtdBotoesMsg = 11;
// Raise EOxError for a value outside the tables.
const TTipoMsgInfo& InfoTipoMsg(int Tipo);
const TBotaoMsgInfo& InfoBotaoMsg(int Botao);

// The message box itself lives in the forms layer, which installs it.
class IExibidorMensagens {
public:
    virtual ~IExibidorMensagens() = default;
    virtual int ExibeMessageDlg(const rtl::String& Msg, uint8_t Tipo, const TBotoesMsg& Botoes, int HelpCtx,
                                int LarguraBotao, int IndiceFoco, bool Fechavel) = 0;
};
// Without an installed box MensagemDlg raises: silently answering a question
// for the user would be worse than failing.
IExibidorMensagens* ExibidorMensagens();
void SetExibidorMensagens(IExibidorMensagens* Exibidor);

int MensagemDlg(const rtl::String& Msg, uint8_t Tipo, const TBotoesMsg& Botoes, int HelpCtx = 0,
                int LarguraBotao = 0, int IndiceFoco = 0, bool Fechavel = true);
void MostraMensagemLista(const rtl::TStrings& Lista, const rtl::String& Chave, const rtl::String& Parametro);

// ------------------------------------------------------- coded error texts

// "%0".."%9" replaced by the elements of Parametros; an empty element keeps its
// placeholder. A digit beyond the array, or no array, raises EVariantError.
void SubstituiParametros(const rtl::String& Texto, const rtl::Variant& Parametros, rtl::String& Resultado);
// The same, but a placeholder without a parameter stays as it is: used while an
// error is shown, where a bad template must not hide the error.
rtl::String SubstituiParametrosTolerante(const rtl::String& Texto, const rtl::Variant& Parametros);

bool EhErroAplicacaoOracle(const rtl::String& Msg);
int ExtraiNumeroErro(const rtl::String& Msg);  // raises EConvertError
void ExtraiParametrosErro(const rtl::String& Msg, rtl::String& Parametros);

// The text of a coded error (any form); a text of no form leaves Texto as it was.
void GetTextoErroServidor(const rtl::String& Msg, rtl::String& Texto);
void GetTextoErroParam(const rtl::String& Numero, const rtl::Variant& Parametros, rtl::String& Texto);
// The server's text of a number, with the parameters substituted when given;
// an unknown number ("Erro não encontrado!") drops the remembered error.
rtl::String TextoErroNumero(int Numero, const rtl::Variant& Parametros = rtl::Variant());

// Origem: " Oracle", " Server" or " Client"; the server's prefix is cut from Msg.
void GetOrigemErro(rtl::String& Msg, rtl::String& Origem);

// ------------------------------------------------------------ showing errors

int MostraErro(const rtl::String& Msg);
int MostraErroNumero(int Numero);
int MostraErroNumeroParam(int Numero, const rtl::Variant& Parametros);
