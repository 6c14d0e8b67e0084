/*
 * Opens one framework window, chosen by name on the command line, after logging in through the
 * load balancer, and can then save a picture of it, print its texts and close it. janelas() maps
 * each name to a description and an opening routine. Most routines open the people's window and
 * queue a button click with a zero timer, while quandoAbrir polls through naTela every 10 ms for
 * the expected window class and hands it to mostrado. mostrado reads the Pedido that
 * ExecutaJanelas fills from the options. The program ends with the main form set by principal, or
 * through modalPrincipal's Terminate for windows that are only modal.
 */
#include "JanelasFramework.h"

#include "JanelaPessoas.h"
#include "PreparaAmbiente.h"
#include "framework/controls/cOxDBEditConsulta.h"
#include "framework/controls/cOxDataControls.h"
#include "framework/controls/cOxStandard.h"
#include "framework/designer/uCRDesigner.h"
#include "framework/designer/uCRFormDesigner.h"
#include "framework/forms/uDataModuleGeral.h"
#include "framework/forms/uFormAud_VisualizaLogMod.h"
#include "framework/forms/uFormCxConsulta.h"
#include "framework/forms/uFormEditRich2.h"
#include "framework/forms/uFormMessageDlg.h"
#include "framework/forms/uFormErroOrvex.h"
#include "framework/forms/uFormProcurarManutencao.h"
#include "framework/forms/uFormOrvexManutencao.h"
#include "framework/forms/uFormPadraoCxGrid.h"
#include "framework/forms/uInicializacaoForms.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/cUtilErros.h"
#include "framework/services_ui/uInicializacao.h"
#include "rtl/SysUtils.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/Screen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>

using rtl::String;
using rtl::Variant;
using namespace designer;

namespace {

// Flushes every line so that a reader on a pipe sees it at once, in order, rather than when the
// buffer fills or the program ends.
void imprime(const QString& linha) {
    std::fputs((linha + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// What the program was asked to do with the window it opens.
struct Pedido {
    QString imagem;      // a picture of the window, once shown
    bool textos = false;  // print every text the window shows
    bool sai = false;     // close the window and end once it was shown
};
// A function-local static: ExecutaJanelas assigns it before any window opens and mostrado reads it
// later, so both share one instance.
Pedido& pedido() {
    static Pedido p;
    return p;
}

// ---------------------------------------------------------------- what the window shows

void textosDe(QWidget* w, QStringList& out) {
    // A hidden widget is skipped together with its whole subtree, so only what is on screen is
    // printed.
    if (!w->isVisible()) return;
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) out << QStringLiteral("rótulo: ") + l->text();
    // A button with both a text and a tooltip gives two lines, "botão:" and then "dica:".
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty())
        out << QStringLiteral("botão: ") + b->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->toolTip().isEmpty())
        out << QStringLiteral("dica: ") + b->toolTip();
    if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) out << QStringLiteral("grupo: ") + g->title();
    // Each non-empty line of a plain or rich text editor becomes its own "texto:" line; empty
    // lines are dropped.
    if (auto* t = qobject_cast<QPlainTextEdit*>(w); t && !t->toPlainText().isEmpty())
        for (const QString& l : t->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) out << QStringLiteral("texto: ") + l;
    if (auto* t = qobject_cast<QTextEdit*>(w); t && !t->toPlainText().isEmpty())
        for (const QString& l : t->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) out << QStringLiteral("texto: ") + l;
    if (auto* t = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < t->count(); ++i) out << QStringLiteral("aba: ") + t->tabText(i);
    if (auto* c = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < c->count(); ++i) out << QStringLiteral("opção: ") + c->itemText(i);
    // An item view prints its header and at most 20 rows; a grid of 100 people prints one
    // "colunas:" line and 20 "linha:" lines, with cells joined by "|".
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
        QAbstractItemModel* m = v->model();
        QStringList titulos;
        for (int c = 0; c < m->columnCount(); ++c) titulos << m->headerData(c, Qt::Horizontal).toString();
        out << QStringLiteral("colunas: ") + titulos.join(QLatin1Char('|'));
        for (int r = 0; r < std::min(m->rowCount(), 20); ++r) {
            QStringList celulas;
            for (int c = 0; c < m->columnCount(); ++c) celulas << m->index(r, c).data().toString();
            out << QStringLiteral("linha: ") + celulas.join(QLatin1Char('|'));
        }
    }
    // Recurses only into child widgets that are not windows of their own, so a dialog parented to
    // this window is not printed with it.
    for (QObject* o : w->children())
        if (auto* filho = qobject_cast<QWidget*>(o); filho && !filho->isWindow()) textosDe(filho, out);
}

// Walks the menu tree depth first and skips separators and hidden items along with their submenus;
// a child "Editar" under "Arquivo" prints as "menu: Arquivo > Editar".
void menusDe(const String& prefixo, ui::TMenuItem* item, QStringList& out) {
    for (int i = 0; i < item->Count(); ++i) {
        ui::TMenuItem* m = item->Items(i);
        if (m->IsLine() || !m->Visible) continue;
        out << prefixo + m->Caption;
        menusDe(prefixo + m->Caption + QStringLiteral(" > "), m, out);
    }
}

// Menus are reached through the components the form owns, not through its widgets, so textosDe
// does not see them; only the form's direct components are checked.
void componentesDe(classes::TComponent* c, QStringList& out) {
    for (int i = 0; i < c->ComponentCount(); ++i) {
        classes::TComponent* f = c->Components(i);
        if (auto* p = dynamic_cast<ui::TPopupMenu*>(f)) menusDe(QStringLiteral("menu: "), p->Items(), out);
        if (auto* p = dynamic_cast<ui::TMainMenu*>(f)) menusDe(QStringLiteral("menu: "), p->Items(), out);
    }
}

// The window on screen: its picture and texts as asked, then closed when asked.
void mostrado(ui::TCustomForm* f) {
    // Lets pending layout and paint events run first, so the picture and the texts match the
    // window as shown.
    QApplication::processEvents();
    const Pedido& p = pedido();
    QWidget* janela = f->Handle();
    if (!p.imagem.isEmpty()) {
        // The picture's format follows the file's suffix, as QPixmap::save decides when no format
        // is given; a failed save is reported rather than thrown.
        if (janela->grab().save(p.imagem)) imprime(QStringLiteral("IMAGEM ") + p.imagem);
        else imprime(QStringLiteral("FALHA ao gravar a imagem ") + p.imagem);
    }
    if (p.textos) {
        QStringList out{QStringLiteral("janela: ") + janela->windowTitle()};
        textosDe(janela, out);
        componentesDe(f, out);
        for (const QString& l : out) imprime(l);
    }
    if (p.sai) {
        // A modal form is ended through its modal result, mrCancel, so abreEdicao cancels any
        // pending edit and a confirmation box is answered with cancel. A non-modal form is simply
        // closed. The program's end is queued to the event loop rather than done here.
        if (f->IsModal()) f->SetModalResult(ui::mrCancel);
        else f->Close();
        // Whatever window opened this one goes too.
        QTimer::singleShot(0, [] { ui::Application->Terminate(); });
    }
}

// A window of class F on screen, if there is one.
template <class F>
F* naTela() {
    // Forms are checked in Screen order and the first of class F whose widget exists and is
    // visible is returned; a subclass of F also matches.
    for (int i = 0; i < ui::Screen->FormCount(); ++i) {
        auto* f = dynamic_cast<F*>(ui::Screen->Forms(i));
        if (f && f->HandleAllocated() && f->Handle()->isVisible()) return f;
    }
    return nullptr;
}

// Runs `acao` from the event loop once a window of class F is on screen.
template <class F>
void quandoAbrir(std::function<void(F*)> acao) {
    // The timer is parented to the application, so it lives until a match is found. It is stopped
    // and released before acao runs, because acao can spin the event loop (mostrado, or a modal
    // window) and a still-running timer would fire it again.
    auto* olho = new QTimer(QCoreApplication::instance());
    QObject::connect(olho, &QTimer::timeout, [olho, acao] {
        if (F* f = naTela<F>()) {
            olho->stop();
            olho->deleteLater();
            acao(f);
        }
    });
    // Polls every 10 ms; if no such window ever appears, the timer keeps running until the program
    // ends.
    olho->start(10);
}

// ---------------------------------------------------------------- the windows by name

struct Janela {
    // Printed beside the name in the list of windows shown when no known name is given.
    const char* descricao;
    // Run once, inside RunGuarded, after the login and the session set-up.
    std::function<void()> abre;
};

// The window the program ends with when it is closed, as a program's main
// form: no other window closing (a box, a dialog) ends it.
void principal(ui::TCustomForm* f) { ui::Application->SetMainForm(f); }

// A modal window opened by itself is the program's only window: the program
// ends with it, or with the box of the error that kept it from opening.
void modalPrincipal(const std::function<void()>& abre) {
    // abre returns once its modal window has closed, or when it throws (RunGuarded shows the error
    // box). Either way Terminate ends the program.
    ui::RunGuarded(ui::Application, abre);
    ui::Application->Terminate();
}

// The people's window, non-modal, as a module window opens it.
TFormPessoas* abrePessoas() {
    // Owned by the application and made the main form before it is shown, so closing it ends the
    // program.
    auto* f = CriaForm<TFormPessoas>(ui::Application);
    principal(f);
    f->Show();
    return f;
}

// Built on the first call; std::map keeps the names sorted, so the usage list prints them
// alphabetically.
const std::map<QString, Janela>& janelas() {
    static const std::map<QString, Janela> j = {
        {QStringLiteral("manutencao"),
         {"a janela de manutenção das pessoas: grade, barra de procura e botões",
          [] {
              auto* f = abrePessoas();
              // Waits for the window to be visible, since Show alone does not guarantee it has
              // been laid out and painted.
              quandoAbrir<TFormPessoas>([](TFormPessoas* f) { mostrado(f); });
              (void)f;
          }}},
        {QStringLiteral("edicao"),
         {"o diálogo de edição da pessoa corrente, aberto pelo botão Propriedades",
          [] {
              auto* f = abrePessoas();
              // The watch starts inside the hook, which runs after the dialog is built and before
              // ShowModal, so the timer finds it while the dialog's modal loop runs.
              f->AoAbrirEdicao = [](TFormEdicaoPessoa*) {
                  quandoAbrir<TFormEdicaoPessoa>([](TFormEdicaoPessoa* d) { mostrado(d); });
              };
              // The click is queued, so it runs after abre returns and the main window is up. It
              // runs under RunGuarded on f, so an error shows over the people's window.
              QTimer::singleShot(0, [f] { ui::RunGuarded(f, [f] { f->Bo_Propriedades->Click(); }); });
          }}},
        {QStringLiteral("exclusao"),
         {"a pergunta de exclusão da pessoa corrente, feita pelo botão Apagar (nada é apagado)",
          [] {
              auto* f = abrePessoas();
              // The watch is set before the click because the delete question is modal and blocks;
              // the timer fires inside the box's own loop.
              quandoAbrir<TFormMessageDlg>([](TFormMessageDlg* d) { mostrado(d); });
              QTimer::singleShot(0, [f] { ui::RunGuarded(f, [f] { f->Bo_Remover->Click(); }); });
          }}},
        {QStringLiteral("procurar"),
         {"a procura composta, aberta pela lupa da janela de pessoas com a procura vazia",
          [] {
              auto* f = abrePessoas();
              quandoAbrir<TFormProcurarManutencao>([](TFormProcurarManutencao* d) { mostrado(d); });
              // Clicking the magnifier with an empty search opens the compound search window.
              QTimer::singleShot(0, [f] { ui::RunGuarded(f, [f] { f->Sb_Procurar->Click(); }); });
          }}},
        {QStringLiteral("consulta"),
         {"a janela de consulta de cidades, aberta pelo F2 do código da cidade",
          [] {
              static TFormCxConsulta* global = CriaForm<TFormCxConsulta>(ui::Application);
              (void)global;
              // A small host form holding an in-memory record of one city code and name, edited by
              // a lookup edit whose search reads OXGLO.GLO_CIDADE.
              auto* dono = new ui::TForm(ui::Application);
              dono->SetName(QStringLiteral("FormCliente"));
              dono->SetCaption(QStringLiteral("Cliente"));
              dono->SetBounds(0, 0, 320, 80);
              auto* cidades = ConjuntoOxglo(dono, "CDS_Cidade_", "GLO_CIDADE", "SELECT * FROM OXGLO.GLO_CIDADE");
              cidades->Titulo = QStringLiteral("Cidades");
              cidades->SetPkFields(QStringLiteral("CID_IN_CODIGO"));
              auto* fonte = new TOxDataSource(dono);
              fonte->SetDataSet(cidades);
              auto* lk = new TOxCLookup(dono);
              lk->SetName(QStringLiteral("LK_Cidade"));
              lk->SetLookupSource(fonte);
              auto* rec = new TOxClientDataSet(dono);
              rec->SetName(QStringLiteral("CDS_Cliente_"));
              rec->FieldDefs().Add(QStringLiteral("CID_IN_CODIGO"), data::ftInteger);
              rec->FieldDefs().Add(QStringLiteral("CID_ST_NOME"), data::ftString, 60);
              // CreateDataSet builds the table from FieldDefs; Append leaves one empty record in
              // insert mode, ready to take the chosen city.
              rec->CreateDataSet();
              rec->Append();
              auto* fonteRec = new data::TDataSource(dono);
              fonteRec->SetDataSet(rec);
              auto* edit = new TOxDBEditConsulta(dono);
              edit->SetName(QStringLiteral("EdCidade"));
              edit->SetParent(dono);
              edit->SetBounds(10, 10, 80, 21);
              // The fields are set between BeginLoading and Loaded, as a form file would set them.
              // The data and lookup lists pair by position, so CID_IN_CODIGO fills CID_IN_CODIGO
              // and CID_ST_NOME fills CID_ST_NOME.
              edit->BeginLoading();
              edit->SetDisplayField(QStringLiteral("CID_IN_CODIGO"));
              edit->SetDataFields(QStringLiteral("CID_IN_CODIGO;CID_ST_NOME"));
              edit->SetLookupFields(QStringLiteral("CID_IN_CODIGO;CID_ST_NOME"));
              edit->Loaded();
              edit->SetDataSource(fonteRec);
              edit->SetLookup(lk);
              principal(dono);
              dono->Show();
              // Focus is given after Show, because a control on a hidden form cannot take it.
              edit->SetFocus();
              quandoAbrir<TFormCxConsulta>([](TFormCxConsulta* d) { mostrado(d); });
              // Opens the lookup's search as F2 on the edit would, queued so that it runs inside
              // the event loop.
              QTimer::singleShot(0, [lk, dono] { ui::RunGuarded(dono, [lk] { lk->AbreConsulta(nullptr); }); });
          }}},
        {QStringLiteral("auditoria"),
         {"o visualizador de auditoria da pessoa 1",
          [] {
              // Bounds {0,0} to {0,1} make one row of two cells: the audited table, and a filter
              // on the key's new or old value.
              Variant filtro = Variant::CreateArray({{0, 0}, {0, 1}});
              filtro.At({0, 0}) = Variant(QStringLiteral("OXGLO.GLO_PESSOA"));
              filtro.At({0, 1}) = Variant(QStringLiteral("PES_IN_CODIGO_NEW='1' OR PES_IN_CODIGO_OLD='1'"));
              quandoAbrir<TFormAud_VisualizaLogMod>([](TFormAud_VisualizaLogMod* d) { mostrado(d); });
              QTimer::singleShot(0, [filtro] {
                  // The viewer is modal, so modalPrincipal ends the program when it closes.
                  modalPrincipal([filtro] { TFormAud_VisualizaLogMod::ExibeLogAuditoria(filtro); });
              });
          }}},
        {QStringLiteral("designer"),
         {"o desenhista de telas em execução, com um rótulo, uma edição e um memo",
          [] {
              // The design element classes are registered before any of them is created.
              RegisterDesignElements();
              auto* f = new ui::TForm(ui::Application);
              f->SetName(QStringLiteral("FormDesenho"));
              f->SetCaption(QStringLiteral("Desenho de Tela"));
              f->SetClientSize(640, 420);
              auto* designer = new TCRFormDesigner(f);
              designer->SetName(QStringLiteral("Designer"));
              // With the designer active, the panel's children can be selected and moved at run
              // time.
              designer->SetActive(true);
              auto* painel = new TCRBasePanel(f);
              painel->SetName(QStringLiteral("Painel"));
              painel->SetParent(f);
              painel->SetBounds(10, 10, 620, 400);
              painel->SetColor(ui::clWhite);
              auto* rotulo = new TCRDesignLabel(f);
              rotulo->SetParent(painel);
              rotulo->SetBounds(20, 20, 80, 16);
              rotulo->SetCaption(QStringLiteral("Nome:"));
              auto* edit = new TCRDesignEdit(f);
              edit->SetParent(painel);
              edit->SetBounds(110, 18, 160, 20);
              edit->SetText(QStringLiteral("Pessoa 001"));
              auto* memo = new TCRDesignMemo(f);
              memo->SetParent(painel);
              memo->SetBounds(20, 60, 250, 80);
              principal(f);
              f->Show();
              // The watch fires for the first visible form of any TForm subclass, so the argument
              // is ignored and f itself is shown.
              quandoAbrir<ui::TForm>([f](ui::TForm*) { mostrado(f); });
          }}},
        {QStringLiteral("editor"),
         {"o editor de texto rico sobre o nome da pessoa 1",
          [] {
              // An owner that is never shown. Its dataset is opened here so that FieldByName finds
              // PES_ST_NOME on the first row, which is the lowest code.
              auto* dono = new ui::TForm(ui::Application);
              dono->SetName(QStringLiteral("FormNota"));
              auto* ds = ConjuntoOxglo(dono, "CL_Nota_", "GLO_PESSOA",
                                       "SELECT PES_IN_CODIGO, PES_ST_NOME FROM OXGLO.GLO_PESSOA ORDER BY PES_IN_CODIGO");
              ds->Titulo = QStringLiteral("Pessoas");
              ds->Open();
              auto* fonte = new data::TDataSource(dono);
              fonte->SetDataSet(ds);
              quandoAbrir<TFormEditRich>([](TFormEditRich* d) { mostrado(d); });
              QTimer::singleShot(0, [dono, fonte, ds] {
                  ui::RunGuarded(dono, [&] {
                      ExibeEditorRich(dono, fonte, ds->FieldByName(QStringLiteral("PES_ST_NOME")));
                  });
                  // The editor is the window the user sees; the form that owns it stays hidden.
                  if (auto* editor = naTela<TFormEditRich>()) principal(editor);
                  else ui::Application->Terminate();
              });
          }}},
        {QStringLiteral("erro"),
         {"o diálogo de erro da mensagem numerada dada depois do nome (1 se não for dada)",
          [] {
              quandoAbrir<TFormErroOrvex>([](TFormErroOrvex* d) { mostrado(d); });
              QTimer::singleShot(0, [] {
                  const QStringList args = QCoreApplication::arguments();
                  const int i = args.indexOf(QStringLiteral("erro"));
                  // toInt gives 0 for a missing or non-numeric argument, and any n below 1 becomes
                  // 1: "erro 42" shows message 42, while "erro x" and "erro -3" show 1.
                  const int n = i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : 0;
                  modalPrincipal([n] { MostraErroNumero(n > 0 ? n : 1); });
              });
          }}},
    };
    return j;
}

}  // namespace

void IniciaSessao(int Usuario) {
    // The user's code is stored where the framework reads it. The current organisation's dataset,
    // looked up by name in the general module, is then closed and reopened so that it reloads for
    // this user.
    UsuarioLogado = Usuario;
    TOxClientDataSet* org = DM_Geral->DataSet(QStringLiteral("CL_Org_Atual_"));
    org->Close();
    org->Open();
}

int ExecutaJanelas(int argc, char** argv) {
    // Order matters: the environment is set before Qt starts, the Qt runtime before the
    // application object, and the framework's forms after both.
    rtl::KeepFreedMemory();
    PreparaAmbienteQt();
    ui::QtRuntime qt(argc, argv);
    ui::TApplication application;
    InicializaFrameworkForms();

    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(QStringLiteral("Abre uma janela do framework contra o gerenciador de "
                                                    "Config/OrvexClient.xml."));
    opcoes.addHelpOption();
    opcoes.addPositionalArgument(QStringLiteral("janela"), QStringLiteral("manutencao, edicao, exclusao, procurar, "
                                                                          "consulta, auditoria, designer, editor ou "
                                                                          "erro [número]"));
    // The login defaults to user 7, named "ana", with password "pw"; the same code feeds both
    // Connect and IniciaSessao.
    const QCommandLineOption usuario(QStringLiteral("usuario"), QStringLiteral("código do usuário (7)"),
                                     QStringLiteral("código"), QStringLiteral("7"));
    const QCommandLineOption nome(QStringLiteral("nome"), QStringLiteral("nome do usuário (ana)"), QStringLiteral("nome"),
                                  QStringLiteral("ana"));
    const QCommandLineOption senha(QStringLiteral("senha"), QStringLiteral("senha (pw)"), QStringLiteral("senha"),
                                   QStringLiteral("pw"));
    const QCommandLineOption imagem(QStringLiteral("imagem"), QStringLiteral("grava a janela mostrada neste PNG"),
                                    QStringLiteral("arquivo"));
    const QCommandLineOption textos(QStringLiteral("textos"), QStringLiteral("imprime os textos que a janela mostra"));
    const QCommandLineOption sai(QStringLiteral("sai"), QStringLiteral("fecha a janela e termina depois de mostrá-la"));
    opcoes.addOptions({usuario, nome, senha, imagem, textos, sai});
    // QCommandLineParser::process prints help or a parse error and exits the program itself.
    opcoes.process(QCoreApplication::arguments());
    const QStringList posicionais = opcoes.positionalArguments();
    // With no positional name, or an unknown one, the program prints the window list and returns
    // 2, before any connection is made.
    const auto it = posicionais.isEmpty() ? janelas().end() : janelas().find(posicionais.first());
    if (it == janelas().end()) {
        imprime(QStringLiteral("Janelas:"));
        // A width of -11 left-aligns each name in 11 columns, so the descriptions line up.
        for (const auto& [n, j] : janelas()) imprime(QStringLiteral("  %1  %2").arg(n, -11).arg(QString::fromUtf8(j.descricao)));
        return 2;
    }
    // Filled before any window opens, so mostrado always reads the final request.
    pedido() = {opcoes.value(imagem), opcoes.isSet(textos), opcoes.isSet(sai)};

    ui::Application->Initialize();
    ui::Application->SetTitle(QStringLiteral("Janelas do Framework - Orvex"));
    int status = 0;
    // status becomes -1 only if the connection, the session set-up and the opening all finish
    // without throwing. Otherwise RunGuarded has shown the error and status stays 0.
    ui::RunGuarded(ui::Application, [&] {
        OxLoadBalance()->Connect(opcoes.value(usuario).toInt(), opcoes.value(nome), opcoes.value(senha));
        IniciaSessao(opcoes.value(usuario).toInt());
        it->second.abre();
        status = -1;
    });
    if (status == 0) return 1;  // no connection: the error was shown
    // The program ends when its main window closes. Qt's last window is no
    // guide: a window with an owner (the editor's) does not count for it, so
    // closing a box shown without an owner would end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Returns when the main form closes or Terminate is called; the framework is then finalized
    // and its exit code returned.
    ui::Application->Run();
    FinalizaFramework();
    return rtl::ExitCode;
}
