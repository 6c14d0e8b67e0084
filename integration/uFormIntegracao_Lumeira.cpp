#include "uFormIntegracao_Lumeira.h"
#include "Etapas.h"
#include "EncerramentoPorSinal.h"
#include "RelatorioExecucao.h"

#include "framework/services/cUtil.h"
#include "rtl/Clock.h"
#include "rtl/IniFiles.h"
#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QWidget>
#include <algorithm>

namespace integracao {

using namespace ui;

TForm_Integracao_Lumeira* Form_Integracao_Lumeira = nullptr;

QString cortaUtf8(const QString& s, int bytes) {
    int usados = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const char32_t c = s[i].unicode();
        const bool par = QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate();
        const int n = par ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (usados + n > bytes) break;
        usados += n;
        i += par ? 2 : 1;
    }
    return s.left(i);
}

namespace {
const QString CRLF = QStringLiteral("\r\n");

// The window's rows of marks, in the order of LinhaEtapa: caption, then the
// names and fields of the caption, OK and X labels.
using Form = TForm_Integracao_Lumeira;
struct LinhaJanela {
    const char* legenda;
    const char* nomes[3];
    TLabel* Form::* membros[3];
};
const LinhaJanela kLinhas[QtdeLinhasEtapa] = {
    {"Populando tabelas Temp.:", {"LbIntPopulaTabs", "LbPopulaOK", "LbPopulaX"}, {&Form::LbIntPopulaTabs, &Form::LbPopulaOK, &Form::LbPopulaX}},
    {"Integração de Contratos:", {"LbIntCtos", "lbCtosOK", "lbCtosX"}, {&Form::LbIntCtos, &Form::lbCtosOK, &Form::lbCtosX}},
    {"Integração de Cessões:", {"LbIntCtoCessao", "LbCessaoOK", "LbCessaoX"}, {&Form::LbIntCtoCessao, &Form::LbCessaoOK, &Form::LbCessaoX}},
    {"Integração de Participantes:", {"LBIntParticip", "LbParticipOK", "LbParticipX"}, {&Form::LBIntParticip, &Form::LbParticipOK, &Form::LbParticipX}},
    {"Integração de Clientes:", {"LbIntCliente", "LbClientesOK", "LbClientesX"}, {&Form::LbIntCliente, &Form::LbClientesOK, &Form::LbClientesX}},
    {"Integração de Contatos:", {"LbIntContato", "LbContatoOK", "LbContatoX"}, {&Form::LbIntContato, &Form::LbContatoOK, &Form::LbContatoX}},
    {"Integração de Blocos:", {"LbIntBlocos", "LbBlocosOK", "LbBlocosX"}, {&Form::LbIntBlocos, &Form::LbBlocosOK, &Form::LbBlocosX}},
    {"Integração de Bancos:", {"LbIntBancos", "LbBancosOK", "LbBancosX"}, {&Form::LbIntBancos, &Form::LbBancosOK, &Form::LbBancosX}},
    {"Integração de Empreend.:", {"LbIntEmp", "LbEmpOK", "LbEmpX"}, {&Form::LbIntEmp, &Form::LbEmpOK, &Form::LbEmpX}},
    {"Integração de Assessoria:", {"LbIntAssessoria", "LbAssessoriaOK", "LbAssessoriaX"}, {&Form::LbIntAssessoria, &Form::LbAssessoriaOK, &Form::LbAssessoriaX}},
    {"Integração de Cidade:", {"LbIntCidade", "LbCidadeOK", "LbCidadeX"}, {&Form::LbIntCidade, &Form::LbCidadeOK, &Form::LbCidadeX}},
    {"Integração de Modalidade:", {"LbIntModalidade", "LbModalidadeOK", "LbModalidadeX"}, {&Form::LbIntModalidade, &Form::LbModalidadeOK, &Form::LbModalidadeX}},
    {"Integração de Cto Status:", {"LbIntCtoStatus", "LbCtoStatusOK", "LbCtoStatusX"}, {&Form::LbIntCtoStatus, &Form::LbCtoStatusOK, &Form::LbCtoStatusX}},
    {"Integração do Extrato:", {"LbIntExtrato", "LbExtratoOK", "LbExtratoX"}, {&Form::LbIntExtrato, &Form::LbExtratoOK, &Form::LbExtratoX}},
    {"Execução Procedure SQL:", {"LbExecPrcSqlServer", "LbExecPrcSqlOK", "LbExecPrcSqlX"}, {&Form::LbExecPrcSqlServer, &Form::LbExecPrcSqlOK, &Form::LbExecPrcSqlX}},
    {"Integração de Retorno:", {"LbIntRetorno", "LbRetornoOK", "LbRetornoX"}, {&Form::LbIntRetorno, &Form::LbRetornoOK, &Form::LbRetornoX}},
    {"Integração do DashBoard:", {"LbIntDashBoard", "LbDashBoardOK", "LbDashBoardX"}, {&Form::LbIntDashBoard, &Form::LbDashBoardOK, &Form::LbDashBoardX}},
};
}  // namespace

TLabel* TForm_Integracao_Lumeira::marcaOk(int linha) const { return this->*kLinhas[linha].membros[1]; }
TLabel* TForm_Integracao_Lumeira::marcaX(int linha) const { return this->*kLinhas[linha].membros[2]; }

void TForm_Integracao_Lumeira::Acompanhamento::mostraMarca(int linha, bool ok, bool visivel) {
    (ok ? janela->marcaOk(linha) : janela->marcaX(linha))->SetVisible(visivel);
}

// Paints the window now, without handling any other message: the pause that
// follows blocks the message loop.
void TForm_Integracao_Lumeira::Acompanhamento::repinta() {
    if (!janela->HandleAllocated() || !janela->Handle()->isVisible()) return;
    // Only the layout and paint requests pending for the window: no input,
    // no timer tick.
    for (QEvent::Type t : {QEvent::LayoutRequest, QEvent::UpdateLater, QEvent::UpdateRequest})
        QCoreApplication::sendPostedEvents(nullptr, t);
    janela->Handle()->repaint();
}

void TForm_Integracao_Lumeira::Acompanhamento::processaMensagens() {
    if (janela->ProcessaMensagens) janela->ProcessaMensagens();
    else if (Application) Application->ProcessMessages();
}

TForm_Integracao_Lumeira::TForm_Integracao_Lumeira(classes::TComponent* AOwner) : TForm(AOwner) {
    SetName(QStringLiteral("Form_Integracao_Lumeira"));
    criaComponentes();
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

TForm_Integracao_Lumeira::~TForm_Integracao_Lumeira() {
    if (semOperador_ && Application) Application->OnException = nullptr;
    if (Form_Integracao_Lumeira == this) Form_Integracao_Lumeira = nullptr;
}

void TForm_Integracao_Lumeira::avisa(const String& texto, TMsgDlgType tipo) {
    if (semOperador_) Relatorio().erro(QStringLiteral("integração"), texto);
    else MessageDlg(texto, tipo, mbOK, 0);
}

ui::TLabel* TForm_Integracao_Lumeira::criaLabel(TWinControl* parent, const String& name, const String& caption,
                                                int left, int top) {
    auto* l = new TLabel(this);
    l->SetName(name);
    l->SetParent(parent);
    l->SetLeft(left);
    l->SetTop(top);
    l->SetCaption(caption);
    return l;
}

void TForm_Integracao_Lumeira::criaLinhaEtapa(int row, const String& caption, TLabel*& lb, const String& lbName,
                                              TLabel*& ok, const String& okName, TLabel*& x, const String& xName) {
    const int top = 6 + row * 14;
    lb = criaLabel(Panel1, lbName, caption, 8, top);
    ok = criaLabel(Panel1, okName, QStringLiteral("OK"), 200, top);
    x = criaLabel(Panel1, xName, QStringLiteral("X"), 222, top);
    for (TLabel* m : {ok, x}) {
        m->Font()->SetStyle(fsBold);
        m->SetVisible(false);
    }
    ok->Font()->SetColor(clGreen);
    x->Font()->SetColor(clRed);
}

void TForm_Integracao_Lumeira::criaComponentes() {
    SetCaption(QStringLiteral("Integração - Orvex/Lumeira"));
    Position = poScreenCenter;
    SetClientSize(319, 319);
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetHeight(-11);
    SetColor(clMenuBar);

    PC_Integracao = new TPageControl(this);
    PC_Integracao->SetName(QStringLiteral("PC_Integracao"));
    PC_Integracao->SetParent(this);
    PC_Integracao->SetAlign(alClient);

    Ts_Conexao = new TTabSheet(this);
    Ts_Conexao->SetName(QStringLiteral("Ts_Conexao"));
    Ts_Conexao->SetPageControl(PC_Integracao);
    Ts_Conexao->SetCaption(QStringLiteral("Conexão"));

    Gb_Conexao = new TGroupBox(this);
    Gb_Conexao->SetName(QStringLiteral("Gb_Conexao"));
    Gb_Conexao->SetParent(Ts_Conexao);
    Gb_Conexao->SetAlign(alClient);

    auto caminho = [this](TGroupBox*& gb, const char* gbName, const char* caption, int top, TEdit*& ed,
                          const char* edName, TOxSpeedButton*& sb, const char* sbName) {
        gb = new TGroupBox(this);
        gb->SetName(QString::fromLatin1(gbName));
        gb->SetParent(Gb_Conexao);
        gb->SetBounds(8, top, 287, 50);
        gb->SetCaption(QString::fromUtf8(caption));
        ed = new TEdit(this);
        ed->SetName(QString::fromLatin1(edName));
        ed->SetParent(gb);
        ed->SetBounds(8, 20, 246, 21);
        sb = new TOxSpeedButton(this);
        sb->SetName(QString::fromLatin1(sbName));
        sb->SetParent(gb);
        sb->SetBounds(258, 19, 22, 23);
        sb->SetFlat(true);
        sb->SpeedButtonOptions.CanBeFocused = false;
        sb->SetCaption(QStringLiteral("..."));
    };
    caminho(Gb_SQLServer, "Gb_SQLServer", "Caminho da conexão para o SQL Server (*.udl)", 8, Ed_SQLSERVER,
            "Ed_SQLSERVER", sbSqlServer, "sbSqlServer");
    caminho(Gb_Oracle, "Gb_Oracle", "Caminho da conexão para o Oracle (*.udl)", 64, Ed_Oracle, "Ed_Oracle",
            sbOracle, "sbOracle");
    sbSqlServer->OnClick = [this](TObject* s) { sbSqlServerClick(s); };
    sbOracle->OnClick = [this](TObject* s) { sbOracleClick(s); };

    Gb_opcoes = new TGroupBox(this);
    Gb_opcoes->SetName(QStringLiteral("Gb_opcoes"));
    Gb_opcoes->SetParent(Gb_Conexao);
    Gb_opcoes->SetBounds(8, 120, 287, 62);

    auto opcao = [this](TcxCheckBox*& ck, const char* name, const char* caption, int top) {
        ck = new TcxCheckBox(this);
        ck->SetName(QString::fromLatin1(name));
        ck->SetParent(Gb_opcoes);
        ck->SetBounds(8, top, 270, 21);
        ck->SetCaption(QString::fromUtf8(caption));
        ck->Properties.ValueChecked = rtl::Variant(QStringLiteral("S"));
        ck->Properties.ValueUnchecked = rtl::Variant(QStringLiteral("N"));
        ck->Properties.DisplayChecked = QStringLiteral("Sim");
        ck->Properties.DisplayUnchecked = QStringLiteral("Não");
        ck->Properties.NullStyle = nssUnchecked;
        ck->SetChecked(true);
    };
    opcao(ck_CalculaSaldo, "ck_CalculaSaldo", "Calcular do saldo dos contratos", 10);
    opcao(ck_IntegrarExtrato, "ck_IntegrarExtrato", "Realizar integração do extrato financeiro", 34);

    Bt_Salvar = new TButton(this);
    Bt_Salvar->SetName(QStringLiteral("Bt_Salvar"));
    Bt_Salvar->SetParent(Gb_Conexao);
    Bt_Salvar->SetBounds(8, 192, 120, 25);
    Bt_Salvar->SetCaption(QStringLiteral("Salvar Parâmetros"));
    Bt_Salvar->SetHint(QStringLiteral("Salva os caminhos das conexões .udl em um arquivo .ini") + CRLF +
                       QStringLiteral("no mesmo diretório onde o executável se encontra."));
    Bt_Salvar->SetShowHint(true);
    Bt_Salvar->OnClick = [this](TObject* s) { Bt_SalvarClick(s); };

    Ts_Integracao = new TTabSheet(this);
    Ts_Integracao->SetName(QStringLiteral("Ts_Integracao"));
    Ts_Integracao->SetPageControl(PC_Integracao);
    Ts_Integracao->SetCaption(QStringLiteral("Integração"));

    Gb_integracao = new TGroupBox(this);
    Gb_integracao->SetName(QStringLiteral("Gb_integracao"));
    Gb_integracao->SetParent(Ts_Integracao);
    Gb_integracao->SetAlign(alClient);

    Panel1 = new TPanel(this);
    Panel1->SetName(QStringLiteral("Panel1"));
    Panel1->SetParent(Gb_integracao);
    Panel1->SetBounds(8, 8, 287, 248);
    Panel1->SetFlat();

    auto botao = [this](TButton*& b, const char* name, const char* caption, int left) {
        b = new TButton(this);
        b->SetName(QString::fromLatin1(name));
        b->SetParent(Gb_integracao);
        b->SetBounds(left, 260, 75, 22);
        b->SetCaption(QString::fromUtf8(caption));
    };
    botao(Bt_Exec_Integracao, "Bt_Exec_Integracao", "Integrar", 8);
    botao(Bt_Fechar, "Bt_Fechar", "Fechar", 220);
    botao(bt_Retorno, "bt_Retorno", "Retorno", 114);
    bt_Retorno->SetVisible(false);
    Bt_Exec_Integracao->OnClick = [this](TObject* s) { Bt_Exec_IntegracaoClick(s); };
    Bt_Fechar->OnClick = [this](TObject* s) { Bt_FecharClick(s); };
    bt_Retorno->OnClick = [this](TObject* s) { bt_RetornoClick(s); };

    for (int i = 0; i < QtdeLinhasEtapa; ++i) {
        const LinhaJanela& l = kLinhas[i];
        criaLinhaEtapa(i, QString::fromUtf8(l.legenda), this->*l.membros[0], QString::fromLatin1(l.nomes[0]),
                       this->*l.membros[1], QString::fromLatin1(l.nomes[1]), this->*l.membros[2], QString::fromLatin1(l.nomes[2]));
    }

    auto conexao = [this](ado::TADOConnection*& c, const char* name) {
        c = new ado::TADOConnection(this);
        c->SetName(QString::fromLatin1(name));
        c->SetLoginPrompt(false);
        c->SetConnectionTimeout(15000);
        c->SetCommandTimeout(999999999);
    };
    conexao(Conecta_SQLServer, "Conecta_SQLServer");
    Conecta_SQLServer->SetProvider(QStringLiteral("SQLOLEDB"));
    conexao(Conecta_Oracle, "Conecta_Oracle");

    auto consulta = [this](ado::TADOQuery*& q, const char* name, ado::TADOConnection* c) {
        q = new ado::TADOQuery(this);
        q->SetName(QString::fromLatin1(name));
        q->SetConnection(c);
        q->SetCommandTimeout(600000);
    };
    consulta(Qr_SQl_Temp_, "Qr_SQl_Temp_", Conecta_SQLServer);
    consulta(Cl_Temp_, "Cl_Temp_", Conecta_Oracle);
    consulta(Cl_TempDel_, "Cl_TempDel_", Conecta_Oracle);

    dlgCaminhoUdl = new ToxOpenDialog(this);
    dlgCaminhoUdl->SetName(QStringLiteral("dlgCaminhoUdl"));
    dlgCaminhoUdl->DefaultExt = QStringLiteral("*.udl");
    dlgCaminhoUdl->Filter = QStringLiteral("Arquivos Udl (*.udl)|*.udl");
    dlgCaminhoUdl->Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;

    Timer = new TTimer(this);
    Timer->SetName(QStringLiteral("Timer"));
    Timer->SetInterval(3600000);
    Timer->SetEnabled(true);
    Timer->OnTimer = [this](TObject* s) { TimerTimer(s); };
    criacao_ = rtl::Now();

    PC_Integracao->SetActivePage(Ts_Conexao);
}

// ---------------------------------------------------------------- settings

String TForm_Integracao_Lumeira::arquivoIniNome() const { return rtl::ApplicationFolder() + QStringLiteral("Conexao.ini"); }

void TForm_Integracao_Lumeira::ArquivoIni(const String& Operacao) {
    rtl::TIniFile ini(arquivoIniNome());
    // Read again before each statement of a run: a settings file gone
    // meanwhile fails the statement under its own name, not as empty paths.
    if (Operacao == QLatin1String("L") && emExecucao_ && !QFile::exists(arquivoIniNome()))
        throw rtl::EInOutError(QStringLiteral("arquivo de configuração %1 não encontrado").arg(arquivoIniNome()));
    if (Operacao == QLatin1String("L")) {
        Ed_SQLSERVER->SetText(ini.ReadString(QStringLiteral("SQLSERVER"), QStringLiteral("CAMINHO"), String()));
        Ed_Oracle->SetText(ini.ReadString(QStringLiteral("ORACLE"), QStringLiteral("CAMINHO"), String()));
        ck_CalculaSaldo->SetChecked(ini.ReadString(QStringLiteral("CALCULASALDO"), QStringLiteral("BOOLEAN"), String()) != QLatin1String("N"));
        ck_IntegrarExtrato->SetChecked(ini.ReadString(QStringLiteral("INTEGRAEXTRATO"), QStringLiteral("BOOLEAN"), String()) != QLatin1String("N"));
    } else if (Operacao == QLatin1String("G")) {
        ini.WriteString(QStringLiteral("SQLSERVER"), QStringLiteral("CAMINHO"), Ed_SQLSERVER->Text());
        ini.WriteString(QStringLiteral("ORACLE"), QStringLiteral("CAMINHO"), Ed_Oracle->Text());
        ini.WriteString(QStringLiteral("CALCULASALDO"), QStringLiteral("BOOLEAN"), IIf(ck_CalculaSaldo->Checked(), "S", "N"));
        ini.WriteString(QStringLiteral("INTEGRAEXTRATO"), QStringLiteral("BOOLEAN"), IIf(ck_IntegrarExtrato->Checked(), "S", "N"));
    }
}

void TForm_Integracao_Lumeira::SelecionaArquivoUdl(const String& Banco) {
    if (!dlgCaminhoUdl->Execute()) return;
    const String nome = rtl::ExtractFilePath(dlgCaminhoUdl->FileName) + rtl::ExtractFileName(dlgCaminhoUdl->FileName);
    if (Banco == QLatin1String("SQLSERVER")) Ed_SQLSERVER->SetText(nome);
    else if (Banco == QLatin1String("ORACLE")) Ed_Oracle->SetText(nome);
}

void TForm_Integracao_Lumeira::sbSqlServerClick(TObject*) { SelecionaArquivoUdl(QStringLiteral("SQLSERVER")); }
void TForm_Integracao_Lumeira::sbOracleClick(TObject*) { SelecionaArquivoUdl(QStringLiteral("ORACLE")); }

void TForm_Integracao_Lumeira::Bt_SalvarClick(TObject*) {
    if (Ed_SQLSERVER->Text().isEmpty() || Ed_Oracle->Text().isEmpty()) {
        MessageDlg(QStringLiteral("As duas conexões devem ser cadastradas!"), mtWarning, mbOK, 0);
        rtl::Abort();
    }
    if (Ed_SQLSERVER->Text() == Ed_Oracle->Text()) {
        MessageDlg(QStringLiteral("As conexões não podem ser iguais para SQL Server e Oracle!"), mtWarning, mbOK, 0);
        rtl::Abort();
    }
    ArquivoIni(QStringLiteral("G"));
}

void TForm_Integracao_Lumeira::Bt_FecharClick(TObject*) {
    if (Application) Application->Terminate();
}

void TForm_Integracao_Lumeira::conectaBases() {
    if (Ed_Oracle->Text().isEmpty()) {
        avisa(QStringLiteral("Conexão Oracle não encontrada!"), mtError);
        rtl::Abort();
    }
    ConectarOracle();
    if (Ed_SQLSERVER->Text().isEmpty()) {
        avisa(QStringLiteral("Conexão SQL Server não encontrada!"), mtError);
        rtl::Abort();
    }
    ConectarSQLServer();
}

void TForm_Integracao_Lumeira::bt_RetornoClick(TObject*) {
    conectaBases();
    ExecutaEtapa(QStringLiteral("InsereContratoRetorno"));
}

// ---------------------------------------------------------------- start-up and timer

void TForm_Integracao_Lumeira::FormCreate(TObject*) {
    ExecucoesTimer_ = 0;
    FalhaConexao_ = 0;
    try {
        ArquivoIni(QStringLiteral("L"));
        if (!Ed_SQLSERVER->Text().isEmpty() && !Ed_Oracle->Text().isEmpty()) {
            // Started with both paths, the program runs by itself (cron,
            // systemd): nobody is there to close a message box, so from now on
            // every failure goes to stderr and the logs, and the hourly rule
            // goes on.
            semOperador_ = true;
            if (Application)
                Application->OnException = [](TObject*, const rtl::Exception& e) {
                    if (!e.InheritsFrom(QStringLiteral("EAbort"))) Relatorio().erro(QStringLiteral("integração"), e.Message);
                };
            Bt_Exec_Integracao->Click();
            if (FalhaConexao_ == 0) {
                Bt_Fechar->Click();
                rtl::Abort();
            }
            Timer->SetEnabled(true);
        }
    } catch (const rtl::Exception& e) {
        if (PC_Integracao->ActivePage() == Ts_Integracao && !e.InheritsFrom(QStringLiteral("EAbort")))
            avisa(QStringLiteral("Ocorreram erros durante a integração! ") + e.Message, mtError);
    }
    if (!Application || !Application->Terminated()) avisaEsperaDoTimer();
}

rtl::TDateTime TForm_Integracao_Lumeira::proximoTique() const {
    const double hora = Timer->Interval() / 86400000.0;
    const rtl::TDateTime agora = rtl::Now();
    rtl::TDateTime t = criacao_ + hora;
    while (t <= agora) t += hora;
    return t;
}

// Says on stderr what the program waits for now, and until when.
void TForm_Integracao_Lumeira::avisaEsperaDoTimer() {
    if (!Timer->Enabled()) return;
    QString porque;
    if (Relatorio().ultimoDesfecho() == DesfechoExecucao::Nenhuma)
        porque = QStringLiteral("nenhuma integração executada (%1 sem os dois caminhos); o programa termina no próximo tique do temporizador")
                     .arg(arquivoIniNome());
    else if (FalhaConexao_ == 1 && ExecucoesTimer_ <= 3)
        porque = QStringLiteral("a conexão com o SQL Server falhou; nova integração (%1 de 4) no próximo tique do temporizador")
                     .arg(ExecucoesTimer_ + 1);
    else
        porque = QStringLiteral("a última integração não terminou; o programa termina no próximo tique do temporizador");
    Relatorio().espera(porque, proximoTique());
}

void TForm_Integracao_Lumeira::TimerTimer(TObject*) {
    const bool reexecuta = FalhaConexao_ == 1 && ExecucoesTimer_ <= 3;
    if (emExecucao_) {
        // A run is processing its messages. Runs must not nest, so a tick
        // that would start one is dropped; a tick that ends the program
        // does so when the run ends.
        if (!reexecuta) fimPendente_ = true;
        return;
    }
    if (reexecuta) {
        ++ExecucoesTimer_;
        ArquivoIni(QStringLiteral("L"));
        try {
            Bt_Exec_Integracao->Click();
        } catch (const rtl::Exception&) {
            if (!Application || !Application->Terminated()) avisaEsperaDoTimer();
            // The run has written its failure to stderr already; unattended,
            // the next tick must still come, so nothing waits on a dialog.
            if (semOperador_) return;
            throw;
        }
        if (FalhaConexao_ == 0) {
            Bt_Fechar->Click();
            rtl::Abort();
        }
        avisaEsperaDoTimer();
        return;
    }
    Timer->SetEnabled(false);
    Bt_Fechar->Click();
    rtl::Abort();
}

// ---------------------------------------------------------------- connections

void TForm_Integracao_Lumeira::GravaLogConexao(const String& Linha) {
    QFile f(rtl::ApplicationFolder() + QStringLiteral("LogConexao.log"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw rtl::EInOutError(QStringLiteral("Erro de E/S: %1").arg(f.errorString()));
    const QByteArray line = (Linha + CRLF).toUtf8();
    if (f.write(line) != line.size()) throw rtl::EInOutError(QStringLiteral("Erro de E/S: %1").arg(f.errorString()));
}

void TForm_Integracao_Lumeira::conectar(bool oracle) {
    TEdit* ed = oracle ? Ed_Oracle : Ed_SQLSERVER;
    ado::TADOConnection* con = oracle ? Conecta_Oracle : Conecta_SQLServer;
    const String nomeBanco = oracle ? QStringLiteral("Oracle") : QStringLiteral("SQL Server");
    const String prefixo = oracle ? QStringLiteral("Conexão com o Oracle     : ") : QStringLiteral("Conexão com o SQL Server : ");
    if (ed->Text().isEmpty()) {
        avisa(QStringLiteral("Não foi parametrizado o arquivo .udl que fará a conexão com o %1.")
                      .arg(oracle ? QStringLiteral("Oracle") : QStringLiteral("SQl Server")) +
                  CRLF + QStringLiteral("Cadastre o arquivo e tente novamente."),
              mtWarning);
        rtl::Abort();
    }
    const auto agora = [] { return rtl::DateToStr(rtl::Now()) + QLatin1Char(' ') + rtl::TimeToStr(rtl::Now()); };
    // The connection log is the program's own file: a folder it cannot
    // write to is reported as such and the connections go on.
    const auto registra = [this](const String& linha) {
        try {
            GravaLogConexao(linha);
        } catch (const rtl::Exception& e) {
            Relatorio().erro(rtl::ApplicationFolder() + QStringLiteral("LogConexao.log"), e.Message);
        }
    };
    try {
        con->Close();
        con->SetConnectionString(QStringLiteral("FILE NAME=") + ed->Text());
        {
            EsperaInterrompivel espera;
            AvisoDeEspera aviso(QStringLiteral("aguarda a conexão com o %1 (%2)").arg(nomeBanco, ed->Text()),
                                rtl::Now() + std::min(con->ConnectionTimeout(), 3600) / 86400.0);
            con->Open();
        }
    } catch (const rtl::Exception& e) {
        FalhaConexao_ = 1;
        Relatorio().erro(QStringLiteral("conexão com o ") + nomeBanco + QStringLiteral(" (") + ed->Text() + QLatin1Char(')'),
                         e.Message);
        registra(prefixo + QStringLiteral("Falha   ") + agora());
        if (!oracle)
            GravaLogErroConexao(QStringLiteral("SQL Server"),
                                QStringLiteral("Não foi possível estabelecer conexão com o Sql Server através da udl indicada no caminho: ") +
                                    ed->Text() + QStringLiteral("  Erro: ") + e.Message);
        if (PC_Integracao->ActivePage() != Ts_Conexao) {
            avisa(QStringLiteral("Não foi possível estabelecer conexão com o ") + nomeBanco + CRLF +
                      QStringLiteral("através da udl indicada no caminho: ") + ed->Text() + CRLF + e.Message,
                  mtError);
            rtl::Abort();
        }
        return;
    }
    registra(prefixo + QStringLiteral("OK      ") + agora());
    FalhaConexao_ = 0;
}

void TForm_Integracao_Lumeira::ConectarOracle() { conectar(true); }
void TForm_Integracao_Lumeira::ConectarSQLServer() { conectar(false); }

void TForm_Integracao_Lumeira::reconectar(bool oracle) {
    ArquivoIni(QStringLiteral("L"));
    VerificaParada();
    ado::TADOConnection* con = oracle ? Conecta_Oracle : Conecta_SQLServer;
    try {
        EsperaInterrompivel espera;
        AvisoDeEspera aviso(QStringLiteral("aguarda a conexão com o %1 (%2)")
                                .arg(oracle ? QStringLiteral("Oracle") : QStringLiteral("SQL Server"), (oracle ? Ed_Oracle : Ed_SQLSERVER)->Text()),
                            rtl::Now() + std::min(con->ConnectionTimeout(), 3600) / 86400.0);
        con->Reconnect(QStringLiteral("FILE NAME=") + (oracle ? Ed_Oracle : Ed_SQLSERVER)->Text());
    } catch (const rtl::Exception&) {
        // A statement on the closed connection reports the failure itself.
    }
}

void TForm_Integracao_Lumeira::ReconectaOracle() { reconectar(true); }
void TForm_Integracao_Lumeira::ReconectaSQLServer() { reconectar(false); }

void TForm_Integracao_Lumeira::ExecutaSQLOracle(const String& Sql, bool Bloco) {
    VerificaParada();
    UltimaMensagemErro_.clear();
    try {
        if (Bloco) {
            Cl_TempDel_->Close();
            Cl_TempDel_->SQL().clear();
            Cl_TempDel_->SQL().append(QStringLiteral("begin ") + Sql + QStringLiteral(" end;"));
            Cl_TempDel_->ExecSQL();
        } else {
            ReconectaOracle();
            Cl_Temp_->Close();
            Cl_Temp_->SQL().clear();
            const bool truncate = Sql.toUpper().contains(QLatin1String("TRUNCATE"));
            if (!truncate) Cl_Temp_->SQL().append(QStringLiteral("Begin"));
            Cl_Temp_->SQL().append(Sql);
            if (!truncate) Cl_Temp_->SQL().append(QStringLiteral("End;"));
            Cl_Temp_->ExecSQL();
        }
    } catch (const rtl::Exception& e) {
        falhaInstrucao(e, Sql);
    }
}

void TForm_Integracao_Lumeira::ExecutaSQLServer(const String& Sql) {
    VerificaParada();
    UltimaMensagemErro_.clear();
    try {
        ReconectaSQLServer();
        Qr_SQl_Temp_->Close();
        Qr_SQl_Temp_->SQL().clear();
        Qr_SQl_Temp_->SQL().append(Sql);
        AvisoDeEspera aviso(QStringLiteral("aguarda a resposta do SQL Server a uma instrução"),
                            rtl::Now() + std::min(Qr_SQl_Temp_->CommandTimeout(), 24 * 3600) / 86400.0);
        Qr_SQl_Temp_->ExecSQL();
    } catch (const rtl::Exception& e) {
        falhaInstrucao(e, Sql);
    }
}

void TForm_Integracao_Lumeira::falhaInstrucao(const rtl::Exception& e, const String& Sql) {
    UltimaMensagemErro_ = cortaUtf8(e.Message + CRLF + Sql + CRLF, 3995);
    throw rtl::Exception(UltimaMensagemErro_);
}

int TForm_Integracao_Lumeira::TotalInserirOracle(const String& Tabela) {
    Cl_Temp_->Close();
    Cl_Temp_->SQL().clear();
    Cl_Temp_->SQL().append(QStringLiteral("select count(*)total_inserir from oxopf.") + Tabela);
    Cl_Temp_->Open();
    return Cl_Temp_->FieldByName(QStringLiteral("total_inserir"))->AsInteger();
}

int TForm_Integracao_Lumeira::TotalInseridoSQLServer(const String& Tabela) {
    Qr_SQl_Temp_->Close();
    Qr_SQl_Temp_->SQL().clear();
    Qr_SQl_Temp_->SQL().append(QStringLiteral("select count(*)total_inserido from ") + Tabela);
    Qr_SQl_Temp_->Open();
    return Qr_SQl_Temp_->FieldByName(QStringLiteral("total_inserido"))->AsInteger();
}

// ---------------------------------------------------------------- logs

namespace {
QString texto(const QString& s) { return rtl::QuotedStr(s); }
}  // namespace

int TForm_Integracao_Lumeira::ProximoCodigoLog() {
    Cl_Temp_->Close();
    Cl_Temp_->SQL().clear();
    Cl_Temp_->SQL().append(QStringLiteral("SELECT oxopf.opf_seq_log_integracao.NEXTVAL Log_in_Cod from dual"));
    Cl_Temp_->Open();
    return Cl_Temp_->FieldByName(QStringLiteral("Log_in_Cod"))->AsInteger();
}

// One ERP log row; a null text is written as the word null.
static void gravaLogOracle(TForm_Integracao_Lumeira* f, const String& descricao, const String& textoSql) {
    const int codigo = f->ProximoCodigoLog();
    f->Cl_Temp_->Close();
    f->Cl_Temp_->SQL().clear();
    f->Cl_Temp_->SQL().append(QStringLiteral("INSERT INTO oxopf.opf_log_integracao(LOG_IN_CODIGO, LOG_DT_CADASTRO, LOG_ST_DESCRICAO, LOG_ST_TEXTO)"));
    f->Cl_Temp_->SQL().append(QStringLiteral("VALUES(%1, sysdate, %2, %3)").arg(codigo).arg(texto(descricao), textoSql));
    f->Cl_Temp_->ExecSQL();
}

void TForm_Integracao_Lumeira::GravaLogInicioOracle(const String& Descricao, int Quantidade) {
    ReconectaOracle();
    if (Descricao.isEmpty())
        gravaLogOracle(this, QStringLiteral("***Inicio da integração (Orvex -> Lumeira)***"), QStringLiteral("NULL"));
    else
        gravaLogOracle(this, QStringLiteral("Inicio da integração ") + Descricao,
                       Quantidade != 0 ? texto(QString::number(Quantidade) + QStringLiteral(" registro(s) para inserir"))
                                       : QStringLiteral("NULL"));
}

void TForm_Integracao_Lumeira::GravaLogFimOracle(const String& Descricao, int Quantidade) {
    if (!Descricao.isEmpty()) Relatorio().inseridos(Descricao, Quantidade);
    ReconectaOracle();
    if (Descricao.isEmpty())
        gravaLogOracle(this, QStringLiteral("***Fim da integração (Orvex -> Lumeira)***"), QStringLiteral("NULL"));
    else
        gravaLogOracle(this, QStringLiteral("Fim da integração ") + Descricao,
                       texto(QStringLiteral("Inserido(s) ") + QString::number(Quantidade) + QStringLiteral(" registro(s)")));
}

void TForm_Integracao_Lumeira::GravaLogErroOracle(const String& Descricao, const String& Texto) {
    ReconectaOracle();
    gravaLogOracle(this, Descricao, texto(cortaUtf8(Texto, 3995)));
}

void TForm_Integracao_Lumeira::GravaLogErroConexao(const String& Banco, const String& Texto) {
    gravaLogOracle(this, QStringLiteral("##Erro ao conectar a base de dados ") + Banco, texto(cortaUtf8(Texto, 3995)));
}

static void gravaLogSQLServer(TForm_Integracao_Lumeira* f, const String& tabela, const String& atividade,
                              const String& registros) {
    f->Qr_SQl_Temp_->Close();
    f->Qr_SQl_Temp_->SQL().clear();
    f->Qr_SQl_Temp_->SQL().append(QStringLiteral("INSERT INTO integ.log(tabela, atividade, registros, dthora)"));
    f->Qr_SQl_Temp_->SQL().append(QStringLiteral("VALUES(%1, %2, %3, getdate())").arg(tabela, atividade, registros));
    f->Qr_SQl_Temp_->ExecSQL();
}

void TForm_Integracao_Lumeira::GravaLogInicioSQLServer(const String& Tabela) {
    ReconectaSQLServer();
    gravaLogSQLServer(this, Tabela.isEmpty() ? QStringLiteral("NULL") : texto(Tabela), texto(QStringLiteral("INI")),
                      QStringLiteral("NULL"));
}

void TForm_Integracao_Lumeira::GravaLogFimSQLServer(const String& Tabela, int Quantidade) {
    ReconectaSQLServer();
    gravaLogSQLServer(this, Tabela.isEmpty() ? QStringLiteral("NULL") : texto(Tabela), texto(QStringLiteral("FIM")),
                      Tabela.isEmpty() ? QStringLiteral("NULL") : QString::number(Quantidade));
}

void TForm_Integracao_Lumeira::GravaLogErroSQLServer(const String& Tabela, const String& Texto) {
    if (!Conecta_SQLServer->Connected()) return;
    gravaLogSQLServer(this, texto(Tabela), texto((QStringLiteral("###ERRO: ") + Texto).left(190)), QStringLiteral("NULL"));
}

}  // namespace integracao
