// The integrator's window: settings, connections, logs and the integration run.
#pragma once

#include "AcompanhaExecucao.h"
#include "ConjuntoTextos.h"
#include "Etapas.h"
#include "TravaBases.h"
#include "ado/ADODB.h"
#include "framework/controls/cOxButton.h"
#include "framework/controls/cOxDialogs.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

#include <QByteArray>
#include <QHash>
#include <functional>
#include <unordered_map>

namespace integracao {

using rtl::String;
using ui::TObject;

class TForm_Integracao_Lumeira : public ui::TForm {
    OX_OBJECT(TForm_Integracao_Lumeira, ui::TForm)
public:
    explicit TForm_Integracao_Lumeira(classes::TComponent* AOwner = nullptr);
    ~TForm_Integracao_Lumeira() override;

    // Components
    ui::TPageControl* PC_Integracao;
    ui::TTabSheet* Ts_Conexao;
    ui::TGroupBox* Gb_Conexao;
    ui::TGroupBox* Gb_SQLServer;
    ui::TEdit* Ed_SQLSERVER;
    TOxSpeedButton* sbSqlServer;
    ui::TGroupBox* Gb_Oracle;
    ui::TEdit* Ed_Oracle;
    TOxSpeedButton* sbOracle;
    ui::TGroupBox* Gb_opcoes;
    ui::TcxCheckBox* ck_CalculaSaldo;
    ui::TcxCheckBox* ck_IntegrarExtrato;
    ui::TButton* Bt_Salvar;
    ui::TTabSheet* Ts_Integracao;
    ui::TGroupBox* Gb_integracao;
    ui::TButton* Bt_Exec_Integracao;
    ui::TButton* Bt_Fechar;
    ui::TButton* bt_Retorno;
    ui::TPanel* Panel1;
    ado::TADOConnection* Conecta_SQLServer;
    ado::TADOConnection* Conecta_Oracle;
    ado::TADOQuery* Qr_SQl_Temp_;
    ado::TADOQuery* Cl_Temp_;
    ado::TADOQuery* Cl_TempDel_;
    ToxOpenDialog* dlgCaminhoUdl;
    ui::TTimer* Timer;

    // Step rows: caption label, OK mark, X mark.
    ui::TLabel *LbIntPopulaTabs, *LbPopulaOK, *LbPopulaX;
    ui::TLabel *LbIntCtos, *lbCtosOK, *lbCtosX;
    ui::TLabel *LbIntCtoCessao, *LbCessaoOK, *LbCessaoX;
    ui::TLabel *LBIntParticip, *LbParticipOK, *LbParticipX;
    ui::TLabel *LbIntCliente, *LbClientesOK, *LbClientesX;
    ui::TLabel *LbIntContato, *LbContatoOK, *LbContatoX;
    ui::TLabel *LbIntBlocos, *LbBlocosOK, *LbBlocosX;
    ui::TLabel *LbIntBancos, *LbBancosOK, *LbBancosX;
    ui::TLabel *LbIntEmp, *LbEmpOK, *LbEmpX;
    ui::TLabel *LbIntAssessoria, *LbAssessoriaOK, *LbAssessoriaX;
    ui::TLabel *LbIntCidade, *LbCidadeOK, *LbCidadeX;
    ui::TLabel *LbIntModalidade, *LbModalidadeOK, *LbModalidadeX;
    ui::TLabel *LbIntCtoStatus, *LbCtoStatusOK, *LbCtoStatusX;
    ui::TLabel *LbIntExtrato, *LbExtratoOK, *LbExtratoX;
    ui::TLabel *LbExecPrcSqlServer, *LbExecPrcSqlOK, *LbExecPrcSqlX;
    ui::TLabel *LbIntRetorno, *LbRetornoOK, *LbRetornoX;
    ui::TLabel *LbIntDashBoard, *LbDashBoardOK, *LbDashBoardX;

    // Event handlers
    void FormCreate(TObject* Sender);
    void TimerTimer(TObject* Sender);
    void sbSqlServerClick(TObject* Sender);
    void sbOracleClick(TObject* Sender);
    void Bt_SalvarClick(TObject* Sender);
    void Bt_FecharClick(TObject* Sender);
    void bt_RetornoClick(TObject* Sender);
    void Bt_Exec_IntegracaoClick(TObject* Sender);

    // Settings
    void ArquivoIni(const String& Operacao);
    void SelecionaArquivoUdl(const String& Banco);

    // Connections and statements
    void ConectarOracle();
    void ConectarSQLServer();
    void ReconectaOracle();
    void ReconectaSQLServer();
    void ExecutaSQLOracle(const String& Sql, bool Bloco);
    void ExecutaSQLServer(const String& Sql);
    int TotalInserirOracle(const String& Tabela);
    int TotalInseridoSQLServer(const String& Tabela);
    void GravaLogConexao(const String& Linha);

    // Logs
    int ProximoCodigoLog();
    void GravaLogInicioOracle(const String& Descricao, int Quantidade);
    void GravaLogFimOracle(const String& Descricao, int Quantidade);
    void GravaLogErroOracle(const String& Descricao, const String& Texto);
    void GravaLogErroConexao(const String& Banco, const String& Texto);
    void GravaLogInicioSQLServer(const String& Tabela);
    void GravaLogFimSQLServer(const String& Tabela, int Quantidade);
    void GravaLogErroSQLServer(const String& Tabela, const String& Texto);

    // The run
    void ExecutaProcesso(const String& Processo);
    void OcultaIndicadores();
    bool ExisteContratoRepasse();
    void LimpaTabelas();
    void ExecutaProcedureOracle(const String& Procedimento);
    void LimpaTabelasSQLServer();
    void ExecutaProcRetorno();
    // One step of the run, once, as the run takes it (no retry).
    void ExecutaEtapa(const String& chave);

    // State read by tests and by the program entry.
    unsigned char FalhaConexao() const { return FalhaConexao_; }
    int ExecucoesTimer() const { return ExecucoesTimer_; }
    const String& UltimaMensagemErro() const { return UltimaMensagemErro_; }
    bool EmExecucao() const { return emExecucao_; }
    // A tick that ends the program arrived during the run; it takes effect
    // when the run ends.
    bool FimPendente() const { return fimPendente_; }
    // Processes pending window messages; tests replace it to act mid-run.
    std::function<void()> ProcessaMensagens;

private:
    void criaComponentes();
    ui::TLabel* criaLabel(ui::TWinControl* parent, const String& name, const String& caption, int left, int top);
    void criaLinhaEtapa(int row, const String& caption, ui::TLabel*& lb, const String& lbName, ui::TLabel*& ok,
                        const String& okName, ui::TLabel*& x, const String& xName);
    String arquivoIniNome() const;
    void conectar(bool oracle);
    // Checks both paths and opens both connections, Oracle first.
    void conectaBases();
    // Keeps the statement's failure text and raises it.
    [[noreturn]] void falhaInstrucao(const rtl::Exception& e, const String& Sql);
    void reconectar(bool oracle);
    void marca(int linha);
    // The OK and X marks of a row of the window (LinhaEtapa).
    ui::TLabel* marcaOk(int linha) const;
    ui::TLabel* marcaX(int linha) const;
    // The window as the run sees it.
    struct Acompanhamento : AcompanhaExecucao {
        explicit Acompanhamento(TForm_Integracao_Lumeira* f) : janela(f) {}
        void mostraMarca(int linha, bool ok, bool visivel) override;
        void repinta() override;
        void processaMensagens() override;
        TForm_Integracao_Lumeira* janela;
    } acompanhaJanela_{this};
    AcompanhaExecucao* acompanhamento_ = &acompanhaJanela_;
    void executaEtapa(const Etapa& e);
    void copiaCidade(const Etapa& e);
    void executaProcedurePortal(const Etapa& e);
    void copiaRetorno(const Etapa& e);
    void copiaDashboard(const Etapa& e);
    int linhaDoProcesso(const String& processo) const;
    void repinta();
    void executaRodada();
    void processaMensagens();
    bool passoAtual(const String& processo);

    // Fields of the window
    String UltimaMensagemErro_;
    String SqlInsert;
    String SqlDelete;
    unsigned char FalhaConexao_ = 0;
    int ExecucoesTimer_ = 0;
    int QtdeInserida = 0;
    int QtdeLote = 0;

    bool emExecucao_ = false;
    // Started with both paths configured: the program runs by itself and
    // shows no dialog for a run's failures.
    bool semOperador_ = false;
    // A notice of the run: a message box, or stderr when nobody is there.
    void avisa(const String& texto, ui::TMsgDlgType tipo);
    bool fimPendente_ = false;
    rtl::TDateTime criacao_ = 0;  // the hourly timer counts from here
    // When the hourly timer next fires, for the wait notices.
    rtl::TDateTime proximoTique() const;
    void avisaEsperaDoTimer();
    // What a batched copy hands from a failed attempt to the next one of the
    // same step; empty outside ExecutaProcesso, so a copy run on its own
    // starts afresh.
    bool emProcesso_ = false;
    // The step's rows counted by their INSERT text: those its first whole
    // reading of staging found, and those committed to the portal since. A
    // later attempt sends a row only while the portal still lacks one of its
    // kind, so what stays in staging after being copied (a delete that did
    // not match) is never sent twice, whatever the delete looked like.
    ContagemTextos lidas_;
    bool lidasCompletas_ = false;
    ContagemTextos gravadas_;
    // Rows not yet in the portal whose staging rows may be gone (a delete of
    // the same key ran): a retry no longer reads them, so it sends them from
    // here. Kept until the counts say the portal holds them.
    struct LinhaDevida {
        QString insert;
        QString del;
        QString chave;  // key field's text, for the row error
    };
    std::unordered_map<ContagemTextos::Impressao, LinhaDevida, ImpressaoEspalha> devidas_;
    void limpaContagens();
    // Held from the first run on, while the program lives.
    TravaBases trava_;
    void travaBases();

    friend class CopiaLote;
};

extern TForm_Integracao_Lumeira* Form_Integracao_Lumeira;

// The longest beginning of s whose UTF-8 takes at most bytes bytes: the ERP's
// text columns are sized in bytes, and accented or CJK text takes two or
// three per character.
QString cortaUtf8(const QString& s, int bytes);

}  // namespace integracao
