// The framework's dialog for errors, alerts, notices and confirmations: a
// message record that the application server keeps by number (opcode 63) or a
// plain text, the technical details of the connection for errors, the text
// report on the clipboard (Ctrl+C) and saved as a zip archive.
#pragma once

#include "framework/controls/cOxButton.h"
#include "framework/controls/cOxStandard.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cUtil.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"

// The private message that hides the details memo's caret.
constexpr unsigned WM_ESCONDECURSOR = 0x0400 + 500;

class TFormErroOrvex : public ui::TForm {
    OX_OBJECT(TFormErroOrvex, ui::TForm)
public:
    // Builds the window as its resource describes it and runs FormCreate.
    explicit TFormErroOrvex(classes::TComponent* AOwner = nullptr);
    // Ends Rs_Erro's session when it holds one.
    ~TFormErroOrvex() override;

    ToxPanel *Pn_SeparadorSuperior, *Pn_Principal, *Pn_Geral;
    ui::TImage *Im_Principal, *Im_Atencao, *Im_Informacao, *Im_Pergunta;
    ToxLabel* Lb_Tipo;
    ToxPanel *Pn_Erro, *Pn_Causa, *Pn_Solucao, *Pn_InformacaoAdicional;
    ToxMemo *Mm_Erro, *Mm_Causa, *Mm_Solucao, *Mm_InformacaoAdicional;
    ToxPanel *Pn_Botoes, *Pn_DetalhesAjuReport, *Pn_LinkDetalhes, *Pn_SimOkNao;
    ui::TImage *Im_Expande, *Im_Recolhe;
    ToxLabel* Lb_Detalhes;
    TOxBitBtn *Bt_Arquivo, *Bt_Sim, *Bt_Nao, *Bt_Ok;
    ToxPanel* Pn_Detalhes;
    ToxMemo* Mm_Detalhes;
    // Every server call of the dialog goes through it.
    TOxRemoteServer* Rs_Erro;

    // Input, set before ShowModal: the record's number (0: plain text), the
    // plain text, the parameters for "%0".."%9" (Unassigned: none) and the origin.
    int NumeroErro = 0;
    rtl::String Mensagem;
    rtl::Variant Parametros;
    rtl::String Origem;
    // Output: 1 (OK), 6 (Sim) or 7 (Não).
    int Resultado = 7;

    rtl::Variant Registro;  // the reply to opcode 63
    bool ModoNumerado = false;
    bool DetalhesVisiveis = false;
    // The texts as shown (parameters substituted, not trimmed): the report's source.
    rtl::String RelMensagem, RelDetalhes, RelCausa, RelSolucao, RelInformacaoAdicional;
    rtl::String NomeProjeto;

    // Opcode 63's message (element 4), without showing anything; a text with
    // "Erro não encontrado!" drops the remembered error. Failures propagate.
    void GetMensagemErro(int Numero, rtl::String& Texto);
    void GetMensagemErroParam(int Numero, const rtl::Variant& Parametros, rtl::String& Texto);
    // The running program's file name up to its first "." (the whole name when it has none).
    static void GetNomeProjeto(rtl::String& Nome);
    // The application's exception event, when set, with the dialog as sender.
    void ChamaOnException(const rtl::Exception& E);
    // The text report: header, message, cause, solution, details one per line,
    // additional information; lines end with CR LF.
    void MontaRelatorio(rtl::String& Texto);
    // The details: 14 items joined by " -"; an item that cannot be collected
    // reads "<label>Falha ao coletar".
    rtl::String MontaDetalhes();
    // Writes the text report and its archive "<folder>/<project>_<host>_<number>[ (n)].rar";
    // says where the archive is once it is closed. Failures propagate; the dialog stays open.
    void SalvaErro();
    // The report on the clipboard.
    void CopiaRelatorio();
    // Expands or collapses the details panel.
    void AlternaDetalhes();
    void AjustaAltura(ui::TCustomMemo* Memo);
    void AjustaAlturas();
    // The folder the reports go to: PastaRelatorioErro, or the user's home
    // folder (the temporary folder when that is not writable) while it is empty.
    static rtl::String PastaRelatorio();

    // Handlers bound by the resource.
    void Bt_SimClick(classes::TObject* Sender);
    void Bt_NaoClick(classes::TObject* Sender);
    void Bt_OkClick(classes::TObject* Sender);
    void Bt_ArquivoClick(classes::TObject* Sender);
    void Pn_LinkDetalhesClick(classes::TObject* Sender);
    void FormCreate(classes::TObject* Sender);
    void FormShow(classes::TObject* Sender);
    void FormClose(classes::TObject* Sender, ui::TCloseAction& Action);
    void FormCloseQuery(classes::TObject* Sender, bool& CanClose);

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    // The details link answers clicks on its panel, images and label.
    void PeerCreated() override;

private:
    // Shows the kind's icon, name and buttons; another letter changes nothing.
    void aplicaTipo(const rtl::String& Letra);
    void visibilidadePaineis(const rtl::String& Msg, const rtl::String& Detalhes, const rtl::String& Causa,
                             const rtl::String& Solucao, const rtl::String& Adicional);
    void preencheTextos(rtl::String Msg, const rtl::String& Detalhes, const rtl::String& Adicional,
                        rtl::String Solucao, rtl::String Causa);
    void recolheDetalhes();
    rtl::Variant chama(const std::vector<rtl::Variant>& Valores);
    // A key seen before the focused control: true swallows it.
    bool teclaJanela(int& Tecla, ui::TShiftState Shift);
    int tratadorMensagens_ = 0;
};

// The kind's name for the report header: "Alerta", "Confirmação", "Erro",
// "Informação" for A, C, E, I; empty for any other letter.
rtl::String NomeTipo(const rtl::String& Letra);

// Makes the framework's errors show in TFormErroOrvex and take their texts
// from the server through it; the program calls it at start-up.
void InstalaDialogoErro();
