// The integrator's window: the settings, the hourly re-run and the marks of
// the run it starts.
#pragma once

#include "ExecucaoIntegracao.h"
#include "framework/controls/cOxButton.h"
#include "framework/controls/cOxDialogs.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

#include <functional>
#include <memory>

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

    // The run the window starts and shows.
    ExecucaoIntegracao& Execucao() { return *execucao_; }

    // State read by tests and by the program entry.
    int ExecucoesTimer() const { return ExecucoesTimer_; }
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
    // The OK and X marks of a row of the window (LinhaEtapa).
    ui::TLabel* marcaOk(int linha) const;
    ui::TLabel* marcaX(int linha) const;
    void mostraParametros(const ParametrosExecucao& p);
    // The window as the run sees it.
    struct Acompanhamento : AcompanhaExecucao {
        explicit Acompanhamento(TForm_Integracao_Lumeira* f) : janela(f) {}
        void mostraMarca(int linha, bool ok, bool visivel) override;
        void repinta() override;
        void processaMensagens() override;
        ParametrosExecucao parametros() override;
        void parametrosLidos(const ParametrosExecucao& p) override;
        void avisa(const QString& texto, bool erro) override;
        bool paraNaFalhaDeConexao() override;
        bool semOperador() override;
        void encerraPrograma(bool comTemporizador) override;
        TForm_Integracao_Lumeira* janela;
    } acompanhaJanela_{this};
    std::unique_ptr<ExecucaoIntegracao> execucao_;

    int ExecucoesTimer_ = 0;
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
};

extern TForm_Integracao_Lumeira* Form_Integracao_Lumeira;

}  // namespace integracao
