/*
 * The window that shows a run. It builds its controls in code, reads and saves Conexao.ini, and
 * implements AcompanhaExecucao through Acompanhamento, which forwards to the window's labels,
 * edits and dialogs. kLinhas ties each step row to its three labels by member pointer, so one
 * table both creates the labels and finds them later. When FormCreate finds both paths, the
 * program runs unattended: it runs at once, and a successful run ends the program. A FalhaConexao
 * of 1 is retried on the hourly timer up to four more times; any other outcome ends the program at
 * the next tick.
 */
#include "uFormIntegracao_Lumeira.h"
#include "Etapas.h"
#include "RelatorioExecucao.h"

#include "rtl/Clock.h"
#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <QWidget>

namespace integracao {

using namespace ui;

// Cleared by the destructor only when it points at that window.
TForm_Integracao_Lumeira* Form_Integracao_Lumeira = nullptr;

namespace {
const QString CRLF = QStringLiteral("\r\n");

// The window's rows of marks, in the order of LinhaEtapa: caption, then the
// names and fields of the caption, OK and X labels.
using Form = TForm_Integracao_Lumeira;
struct LinhaJanela {
    const char* legenda;
    const char* nomes[3];
    // Pointers to members let criaComponentes assign the labels and marcaOk/marcaX read them
    // through the same row index.
    TLabel* Form::* membros[3];
};
// Index 0 through QtdeLinhasEtapa-1; a row added to LinhaEtapa needs an entry at the same position
// here.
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

// membros[1] is the OK label and membros[2] the X label; linha is not range-checked.
TLabel* TForm_Integracao_Lumeira::marcaOk(int linha) const { return this->*kLinhas[linha].membros[1]; }
TLabel* TForm_Integracao_Lumeira::marcaX(int linha) const { return this->*kLinhas[linha].membros[2]; }

void TForm_Integracao_Lumeira::Acompanhamento::mostraMarca(int linha, bool ok, bool visivel) {
    (ok ? janela->marcaOk(linha) : janela->marcaX(linha))->SetVisible(visivel);
}

// Paints the window now, without handling any other message: the pause that
// follows blocks the message loop.
void TForm_Integracao_Lumeira::Acompanhamento::repinta() {
    // With no native window, or a hidden one, there is nothing to paint.
    if (!janela->HandleAllocated() || !janela->Handle()->isVisible()) return;
    // Only the layout and paint requests pending for the window: no input,
    // no timer tick.
    for (QEvent::Type t : {QEvent::LayoutRequest, QEvent::UpdateLater, QEvent::UpdateRequest})
        QCoreApplication::sendPostedEvents(nullptr, t);
    janela->Handle()->repaint();
}

void TForm_Integracao_Lumeira::Acompanhamento::processaMensagens() {
    // The window's own hook, when set, replaces the application's message processing.
    if (janela->ProcessaMensagens) janela->ProcessaMensagens();
    else if (Application) Application->ProcessMessages();
}

ParametrosExecucao TForm_Integracao_Lumeira::Acompanhamento::parametros() {
    return {janela->Ed_Oracle->Text(), janela->Ed_SQLSERVER->Text(), janela->ck_CalculaSaldo->Checked(),
            janela->ck_IntegrarExtrato->Checked()};
}

// During a run the edits and boxes keep returning to the saved values.
void TForm_Integracao_Lumeira::Acompanhamento::parametrosLidos(const ParametrosExecucao& p) { janela->mostraParametros(p); }

void TForm_Integracao_Lumeira::Acompanhamento::avisa(const QString& texto, bool erro) {
    // Unattended, janela->avisa sends the text to stderr instead of a dialog.
    janela->avisa(texto, erro ? mtError : mtWarning);
}

// Failures are shown only away from the connection tab: at start-up the run
// goes on and logs them.
bool TForm_Integracao_Lumeira::Acompanhamento::paraNaFalhaDeConexao() {
    return janela->PC_Integracao->ActivePage() != janela->Ts_Conexao;
}

bool TForm_Integracao_Lumeira::Acompanhamento::semOperador() { return janela->semOperador_; }

void TForm_Integracao_Lumeira::Acompanhamento::encerraPrograma(bool comTemporizador) {
    // Also clears any pending end and stops the timer, so no later tick calls Terminate a second
    // time.
    if (comTemporizador) {
        janela->fimPendente_ = false;
        janela->Timer->SetEnabled(false);
    }
    if (Application) Application->Terminate();
}

TForm_Integracao_Lumeira::TForm_Integracao_Lumeira(classes::TComponent* AOwner) : TForm(AOwner) {
    SetName(QStringLiteral("Form_Integracao_Lumeira"));
    criaComponentes();
    // FormCreate runs only when the framework fires OnCreate, after every control exists.
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

TForm_Integracao_Lumeira::~TForm_Integracao_Lumeira() {
    // The handler is installed in FormCreate only in unattended mode, so it is removed only then.
    if (semOperador_ && Application) Application->OnException = nullptr;
    if (Form_Integracao_Lumeira == this) Form_Integracao_Lumeira = nullptr;
}

void TForm_Integracao_Lumeira::avisa(const String& texto, TMsgDlgType tipo) {
    // tentativaFalhou stays false, so these messages never count in the summary's error column.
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
    // Rows are 14 pixels apart starting at 6: row 16 sits at 230, inside Panel1's 248-pixel
    // height.
    const int top = 6 + row * 14;
    lb = criaLabel(Panel1, lbName, caption, 8, top);
    ok = criaLabel(Panel1, okName, QStringLiteral("OK"), 200, top);
    x = criaLabel(Panel1, xName, QStringLiteral("X"), 222, top);
    // The marks are bold and stay hidden until the run shows them through mostraMarca.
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

    // Each path gets a group box holding an edit and a "..." button that opens dlgCaminhoUdl.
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
        // Checked maps to "S" and unchecked to "N", the values Conexao.ini holds for the two
        // options.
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
    // The button is hidden; its handler runs the InsereContratoRetorno step on its own.
    bt_Retorno->SetVisible(false);
    Bt_Exec_Integracao->OnClick = [this](TObject* s) { Bt_Exec_IntegracaoClick(s); };
    Bt_Fechar->OnClick = [this](TObject* s) { Bt_FecharClick(s); };
    bt_Retorno->OnClick = [this](TObject* s) { bt_RetornoClick(s); };

    for (int i = 0; i < QtdeLinhasEtapa; ++i) {
        const LinhaJanela& l = kLinhas[i];
        criaLinhaEtapa(i, QString::fromUtf8(l.legenda), this->*l.membros[0], QString::fromLatin1(l.nomes[0]),
                       this->*l.membros[1], QString::fromLatin1(l.nomes[1]), this->*l.membros[2], QString::fromLatin1(l.nomes[2]));
    }

    // Created after the labels and edits, which the run reaches through acompanhaJanela_.
    execucao_ = std::make_unique<ExecucaoIntegracao>(acompanhaJanela_);

    dlgCaminhoUdl = new ToxOpenDialog(this);
    dlgCaminhoUdl->SetName(QStringLiteral("dlgCaminhoUdl"));
    dlgCaminhoUdl->DefaultExt = QStringLiteral("*.udl");
    dlgCaminhoUdl->Filter = QStringLiteral("Arquivos Udl (*.udl)|*.udl");
    dlgCaminhoUdl->Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;

    Timer = new TTimer(this);
    Timer->SetName(QStringLiteral("Timer"));
    // 3,600,000 ms is one hour. The timer runs from creation, so a start without both paths ends
    // at the first tick.
    Timer->SetInterval(3600000);
    Timer->SetEnabled(true);
    Timer->OnTimer = [this](TObject* s) { TimerTimer(s); };
    // proximoTique counts ticks from this moment.
    criacao_ = rtl::Now();

    // Opening on the connection tab makes paraNaFalhaDeConexao return false, so a failure at
    // start-up is logged and does not stop the run.
    PC_Integracao->SetActivePage(Ts_Conexao);
}

// ---------------------------------------------------------------- settings

void TForm_Integracao_Lumeira::mostraParametros(const ParametrosExecucao& p) {
    Ed_SQLSERVER->SetText(p.sqlServer);
    Ed_Oracle->SetText(p.oracle);
    ck_CalculaSaldo->SetChecked(p.calculaSaldo);
    ck_IntegrarExtrato->SetChecked(p.integraExtrato);
}

void TForm_Integracao_Lumeira::ArquivoIni(const String& Operacao) {
    // "L" passes EmExecucao as exigeArquivo: during a run a missing file is an error, otherwise it
    // yields empty paths. Any operation other than "L" or "G" does nothing.
    if (Operacao == QLatin1String("L")) mostraParametros(LeConexaoIni(execucao_->EmExecucao()));
    else if (Operacao == QLatin1String("G")) GravaConexaoIni(acompanhaJanela_.parametros());
}

void TForm_Integracao_Lumeira::SelecionaArquivoUdl(const String& Banco) {
    if (!dlgCaminhoUdl->Execute()) return;
    // Path and name joined again give the full file name.
    const String nome = rtl::ExtractFilePath(dlgCaminhoUdl->FileName) + rtl::ExtractFileName(dlgCaminhoUdl->FileName);
    if (Banco == QLatin1String("SQLSERVER")) Ed_SQLSERVER->SetText(nome);
    else if (Banco == QLatin1String("ORACLE")) Ed_Oracle->SetText(nome);
}

void TForm_Integracao_Lumeira::sbSqlServerClick(TObject*) { SelecionaArquivoUdl(QStringLiteral("SQLSERVER")); }
void TForm_Integracao_Lumeira::sbOracleClick(TObject*) { SelecionaArquivoUdl(QStringLiteral("ORACLE")); }

void TForm_Integracao_Lumeira::Bt_SalvarClick(TObject*) {
    // rtl::Abort raises the silent abort, ending the handler before anything is saved.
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

void TForm_Integracao_Lumeira::bt_RetornoClick(TObject*) {
    // Connects and runs one step once, outside Executa, with no retry and no start or end rows.
    execucao_->ConectaBases();
    execucao_->ExecutaEtapa(QStringLiteral("InsereContratoRetorno"));
}

void TForm_Integracao_Lumeira::Bt_Exec_IntegracaoClick(TObject*) {
    // A click that arrives while a run is processing its messages is ignored.
    if (execucao_->EmExecucao()) return;
    // The destructor runs whether Executa returns or throws. fimPendente_ is set only by
    // TimerTimer during a run.
    struct Fim {
        TForm_Integracao_Lumeira* f;
        ~Fim() {
            // An hourly tick that came during the run and was due to end the
            // program does so now.
            if (f->fimPendente_) {
                f->fimPendente_ = false;
                f->Timer->SetEnabled(false);
                if (Application) Application->Terminate();
            }
        }
    } fim{this};
    execucao_->Executa();
}

// ---------------------------------------------------------------- start-up and timer

void TForm_Integracao_Lumeira::FormCreate(TObject*) {
    // Unattended reruns are counted from zero at start-up.
    ExecucoesTimer_ = 0;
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
            // The click runs the whole integration synchronously before returning.
            Bt_Exec_Integracao->Click();
            // A run without a connection failure ends the program. The abort skips the rest, and
            // the catch below ignores it.
            if (execucao_->FalhaConexao() == 0) {
                Bt_Fechar->Click();
                rtl::Abort();
            }
            Timer->SetEnabled(true);
        }
    } catch (const rtl::Exception& e) {
        // Only an error raised while the integration tab is active is shown; avisa sends it to
        // stderr when unattended.
        if (PC_Integracao->ActivePage() == Ts_Integracao && !e.InheritsFrom(QStringLiteral("EAbort")))
            avisa(QStringLiteral("Ocorreram erros durante a integração! ") + e.Message, mtError);
    }
    // Once the program is terminating, no wait line is printed.
    if (!Application || !Application->Terminated()) avisaEsperaDoTimer();
}

rtl::TDateTime TForm_Integracao_Lumeira::proximoTique() const {
    // Milliseconds to days: 3,600,000 / 86,400,000 = 1/24.
    const double hora = Timer->Interval() / 86400000.0;
    const rtl::TDateTime agora = rtl::Now();
    rtl::TDateTime t = criacao_ + hora;
    while (t <= agora) t += hora;
    return t;
}

// Says on stderr what the program waits for now, and until when.
void TForm_Integracao_Lumeira::avisaEsperaDoTimer() {
    // With the timer stopped, no tick is awaited.
    if (!Timer->Enabled()) return;
    QString porque;
    // No run was made, which here means the paths were missing.
    if (Relatorio().ultimoDesfecho() == DesfechoExecucao::Nenhuma)
        porque = QStringLiteral("nenhuma integração executada (%1 sem os dois caminhos); o programa termina no próximo tique do temporizador")
                     .arg(ArquivoConexaoIni());
    else if (execucao_->FalhaConexao() == 1 && ExecucoesTimer_ <= 3)
        porque = QStringLiteral("a conexão com o SQL Server falhou; nova integração (%1 de 4) no próximo tique do temporizador")
                     .arg(ExecucoesTimer_ + 1);
    else
        porque = QStringLiteral("a última integração não terminou; o programa termina no próximo tique do temporizador");
    Relatorio().espera(porque, proximoTique());
}

void TForm_Integracao_Lumeira::TimerTimer(TObject*) {
    // Computed before the busy check, so a tick during a run marks the end as pending only if it
    // would have ended the program.
    const bool reexecuta = execucao_->FalhaConexao() == 1 && ExecucoesTimer_ <= 3;
    if (execucao_->EmExecucao()) {
        // A run is processing its messages. Runs must not nest, so a tick
        // that would start one is dropped; a tick that ends the program
        // does so when the run ends.
        if (!reexecuta) fimPendente_ = true;
        return;
    }
    if (reexecuta) {
        // Counted before the run, so the fourth rerun leaves 4 and the next tick takes the ending
        // branch.
        ++ExecucoesTimer_;
        // The edits show the saved file again before the rerun.
        ArquivoIni(QStringLiteral("L"));
        try {
            Bt_Exec_Integracao->Click();
        } catch (const rtl::Exception&) {
            if (!Application || !Application->Terminated()) avisaEsperaDoTimer();
            // The run has written its failure to stderr already; unattended,
            // the next tick must still come, so nothing waits on a dialog.
            if (semOperador_) return;
            // With an operator present, the exception goes on to the application's handler.
            throw;
        }
        // A rerun without a connection failure ends the program.
        if (execucao_->FalhaConexao() == 0) {
            Bt_Fechar->Click();
            rtl::Abort();
        }
        avisaEsperaDoTimer();
        return;
    }
    // Stopped first, so no further tick fires while the program closes.
    Timer->SetEnabled(false);
    Bt_Fechar->Click();
    rtl::Abort();
}

}  // namespace integracao
