/*
 * Builds in code the layout of a modal edit dialog and its key and button handling. The
 * constructor creates the status bar, the bottom spacer and the toolbar, a hidden top edit bar,
 * the Fechar and OK/Cancela groups, the page control with page Geral, and the popup menu. FormShow
 * attaches that menu to the status bar once. Ctrl+Enter moves focus to OK so the active editor
 * commits, posts its dataset when editing, then confirms. Enter moves to the next control unless
 * the search field has focus.
 */
#include "framework/forms/uFormOrvexManutencao.h"

#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilPropriedades.h"
#include "rtl/Variant.h"
#include "ui/Menus.h"

#include <QApplication>
#include <QWidget>
#include <type_traits>

using rtl::Variant;
using namespace ui;

namespace {
// The help context passed to FormHelp by the F1 menu item.
constexpr int AjudaConteudo = 3;

// Creates a component owned by Dono and named Nome. Only controls get a parent, and only when Pai
// is given, so menus and tab sheets pass nullptr.
template <class T>
T* cria(classes::TComponent* Dono, TWinControl* Pai, const char* Nome) {
    auto* c = new T(Dono);
    c->SetName(QString::fromLatin1(Nome));
    if constexpr (std::is_base_of_v<TControl, T>)
        if (Pai) c->SetParent(Pai);
    return c;
}

// Makes a borderless panel with no caption. Tamanho is the height for top or bottom alignment and
// the width otherwise; 0 leaves the width as it is, as for the client panel.
ToxPanel* painel(classes::TComponent* Dono, TWinControl* Pai, const char* Nome, TAlign Alinhamento, int Tamanho) {
    auto* p = cria<ToxPanel>(Dono, Pai, Nome);
    p->BevelOuter = bvNone;
    p->SetCaption(String());
    if (Alinhamento == alTop || Alinhamento == alBottom) p->SetHeight(Tamanho);
    else if (Tamanho) p->SetWidth(Tamanho);
    p->SetAlign(Alinhamento);
    return p;
}

// Makes an 80×24 button at Left, 2 px from the panel top. Resultado becomes the modal result a
// click sets.
TOxBitBtn* botao(classes::TComponent* Dono, TWinControl* Pai, const char* Nome, const char* Legenda, int Left,
                 int Resultado) {
    auto* b = cria<TOxBitBtn>(Dono, Pai, Nome);
    b->SetCaption(QString::fromUtf8(Legenda));
    b->SetBounds(Left, 2, 80, 24);
    b->SetModalResult(Resultado);
    b->SetTabStop(true);
    return b;
}
}  // namespace

TFormOrvexManutencao::TFormOrvexManutencao(classes::TComponent* AOwner) : TFormORVEX(AOwner) {
    SetName(QStringLiteral("FormOrvexManutencao"));
    SetClientSize(370, 231);

    // Bottom-aligned panels stack upwards in creation order: status bar lowest.
    StatusBar1 = cria<TStatusBar>(this, this, "StatusBar1");
    StatusBar1->SetHeight(19);
    StatusBar1->SetAlign(alBottom);
    Pn_SpaceBottom = painel(this, this, "Pn_SpaceBottom", alBottom, 4);
    Pn_SpaceBottom->SetVisible(false);
    Pn_ToolBar = painel(this, this, "Pn_ToolBar", alBottom, 27);
    Pn_ToolBar->SetColor(clMenuBar);
    // Top-aligned on the form but hidden until a subclass shows it.
    Pn_ToolBarEdicao = painel(this, this, "Pn_ToolBarEdicao", alTop, 25);
    Pn_ToolBarEdicao->SetVisible(false);

    Pn_Base_Fechar = painel(this, Pn_ToolBar, "Pn_Base_Fechar", alRight, 86);
    Pn_Base_Fechar->SetVisible(false);
    // Fechar has no modal result of its own, so closing is left to Bo_FecharClick.
    Bo_Fechar = botao(this, Pn_Base_Fechar, "Bo_Fechar", "&Fechar", 2, mrNone);
    Bo_Fechar->OnClick = [this](classes::TObject* s) { Bo_FecharClick(s); };
    Pn_BaseBotoesAux = painel(this, Pn_ToolBar, "Pn_BaseBotoesAux", alRight, 170);
    Bo_OK = botao(this, Pn_BaseBotoesAux, "Bo_OK", "&OK", 4, mrOk);
    Bo_OK->OnClick = [this](classes::TObject* s) { Bo_OKClick(s); };
    Bo_Cancela = botao(this, Pn_BaseBotoesAux, "Bo_Cancela", "&Cancela", 86, mrCancel);
    Bo_Cancela->OnClick = [this](classes::TObject* s) { Bo_CancelaClick(s); };

    Pn_Base = painel(this, this, "Pn_Base", alClient, 0);
    Pn_Base->BorderWidth = 3;
    PageControl1 = cria<TPageControl>(this, Pn_Base, "PageControl1");
    PageControl1->SetAlign(alClient);
    // Created without a parent; SetPageControl places it in PageControl1.
    Ts_Geral = cria<TTabSheet>(this, nullptr, "Ts_Geral");
    Ts_Geral->SetPageControl(PageControl1);
    Ts_Geral->SetCaption(QStringLiteral("Geral"));

    Mn_FormInform = cria<ToxPopupMenu>(this, nullptr, "Mn_FormInform");
    // Adds an item with its caption, name and optional shortcut. The action ignores the sender.
    auto item = [this](const char* Nome, const char* Legenda, const char* Atalho, std::function<void()> Acao) {
        TMenuItem* i = Mn_FormInform->AddItem(QString::fromUtf8(Legenda), 0, [Acao](classes::TObject*) { Acao(); });
        i->SetName(QString::fromLatin1(Nome));
        if (Atalho) i->ShortCut = QKeySequence(QString::fromLatin1(Atalho));
        return i;
    };
    mi_InformacoesJanela = item("mi_InformacoesJanela", "Informações desta Janela", nullptr,
                                [this] { mi_InformacoesJanelaClick(mi_InformacoesJanela); });
    mi_AjudaProcesso = item("mi_AjudaProcesso", "Ajuda de Processo", "F1", [this] { FormHelp(AjudaConteudo, 0); });
    mi_AjudaTela = item("mi_AjudaTela", "Ajuda de Tela", "Ctrl+F1", [this] { ExibeAjudaTela(); });
    mi_HistoricoModificacoes = item("mi_HistoricoModificacoes", "Histórico de Modificações", "Shift+F1",
                                    [this] { ExibeHistoricoAlteracoes(); });
}

void TFormOrvexManutencao::FormCreate(classes::TObject* Sender) {
    TFormORVEX::FormCreate(Sender);
    // The base creation runs first; Geral is then made the page shown.
    PageControl1->SetActivePage(Ts_Geral);
}

void TFormOrvexManutencao::FormShow(classes::TObject* Sender) {
    TFormORVEX::FormShow(Sender);
    // The popup is wired only once, and only after the status bar has a native handle. Later shows
    // return here.
    if (popupLigado_ || !StatusBar1->HandleAllocated()) return;
    popupLigado_ = true;
    QWidget* barra = StatusBar1->Handle();
    barra->setContextMenuPolicy(Qt::CustomContextMenu);
    // The status bar is the connection's context, so the link lasts as long as it does. The menu
    // opens at the click point converted to screen coordinates.
    QObject::connect(barra, &QWidget::customContextMenuRequested, barra, [this, barra](const QPoint& p) {
        const QPoint tela = barra->mapToGlobal(p);
        RunGuarded(this, [&] { Mn_FormInform->Popup(tela.x(), tela.y()); });
    });
}

void TFormOrvexManutencao::FormClose(classes::TObject* Sender, TCloseAction& Action) {
    TFormORVEX::FormClose(Sender, Action);
    // Every close frees the dialog, whatever the base chose.
    Action = caFree;
}

void TFormOrvexManutencao::Bo_OKClick(classes::TObject*) { SetModalResult(mrOk); }

void TFormOrvexManutencao::Bo_CancelaClick(classes::TObject*) {
    // Cancela sets the result and closes. OK only sets the result, which ends a modal window by
    // itself.
    SetModalResult(mrCancel);
    Close();
}

void TFormOrvexManutencao::Bo_FecharClick(classes::TObject*) {
    if (TWinControl* ativo = ControleAtivo()) {
        // Leaving the editor makes it write its value into the record.
        if (QWidget* foco = QApplication::focusWidget()) foco->clearFocus();
        // The control gets the focus back, if it can take it, after losing it made it write its
        // value.
        if (ativo->CanFocus()) ativo->SetFocus();
    }
    SetModalResult(mrNone);
    Close();
    // Closing a modal window turns "no result" into Cancel; the caller is to see neither.
    SetModalResult(mrNone);
}

void TFormOrvexManutencao::FormKeyDown(classes::TObject* Sender, uint16_t& Key, TShiftState Shift) {
    TFormORVEX::FormKeyDown(Sender, Key, Shift);
    // Only Enter with exactly Ctrl reacts. With Ctrl+Shift nothing happens here.
    if (Key != VK_RETURN || Shift != ssCtrl) return;
    // Ctrl+Enter is never an Enter for the next-control move.
    Key = 0;
    TWinControl* ativo = ControleAtivo();
    // Confirms when OK is enabled, its panel is visible and OK is not already active. Otherwise
    // Fechar is used when it is enabled, not active and focusable.
    if (Bo_OK->Enabled() && Pn_BaseBotoesAux->Visible() && ativo != Bo_OK) {
        data::TDataSet* dados = nullptr;
        if (ativo) {
            classes::TObject* fonte = nullptr;
            // The dataset is taken from the active control's DataSource property, when it has one.
            if (GetPropObjeto(ativo, QStringLiteral("DataSource"), fonte))
                if (auto* ds = dynamic_cast<data::TDataSource*>(fonte)) dados = ds->DataSet();
        }
        // Leaving the control first: the number edit writes what was typed only
        // when it is left, and would otherwise leave its value out of the post.
        // A control that refuses to be left (a code that does not exist) keeps
        // the focus: then nothing is posted and the dialog stays open.
        if (Bo_OK->CanFocus()) {
            Bo_OK->SetFocus();
            if (!Bo_OK->Focused()) return;
        }
        // Posts only a dataset in edit or insert state.
        if (dados && (dados->State() == data::dsEdit || dados->State() == data::dsInsert)) dados->Post();
        Bo_OKClick(Bo_OK);
    } else if (Bo_Fechar->Enabled() && ativo != Bo_Fechar && Bo_Fechar->CanFocus()) {
        Bo_FecharClick(Bo_Fechar);
    }
}

void TFormOrvexManutencao::FormKeyPress(classes::TObject* Sender, QChar& Key) {
    TFormORVEX::FormKeyPress(Sender, Key);
    if (Key != QChar(13)) return;
    // Enter in the search field jumps to the field found instead of moving on.
    if (Ed_Pesq_Campo->HandleAllocated() && QApplication::focusWidget() == Ed_Pesq_Campo->Handle()) {
        FocaCampoEncontrado();
        return;
    }
    // The key is swallowed so no control gets the Enter. Focus moves only while the form is
    // visible.
    Key = QChar();
    if (Visible()) FocaProximoControle();
}

void TFormOrvexManutencao::ExibeCampoPesquisa() {
    TFormORVEX::ExibeCampoPesquisa();
    MostraPesquisa();
}

void TFormOrvexManutencao::mi_InformacoesJanelaClick(classes::TObject*) {
    Variant info;
    GetInformacoesJanela(info);
    const String cr(QLatin1Char('\r'));
    // The server answer is read by index: 0 is the description, 2 the system, 1 the system number.
    // The lines are joined by carriage returns.
    const String texto = QStringLiteral("Nome: ") + Name() + cr + QStringLiteral("Nº: ") + String::number(FormID) + cr +
                         QStringLiteral("Descrição: ") + info[0].AsString() + cr + QStringLiteral("Classe: ") +
                         ClassName() + cr + QStringLiteral("Sistema: ") + info[2].AsString() + cr +
                         QStringLiteral("Sistema Nº: ") + info[1].AsString();
    MensagemDlg(texto, tmInformacao, {bmOK});
}
