/*
 * Base form of the framework's screens. The constructor builds a hidden field-search panel, a
 * printer popup and two in-memory datasets, and it wires the form events. FormCreate copies the
 * caller globals (Modulo, Sistema, FormID), fits the size limits to the screen and reopens the
 * search datasets empty. CreatePeer attaches filters that send window activation to FormActivate
 * and keys to ChildKey, FormKeyDown and FormKeyUp. AtualizaCaption builds the title bar from
 * TextoPeriodo, the dataset and the script state. PesquisaCampo fills the search datasets, and
 * NavegaCampoEncontrado walks them, switching tab pages and recoloring the matches. Many virtual
 * hooks are empty here and are meant to be overridden.
 */
#include "framework/forms/uFormORVEX.h"
#include "ui/Menus.h"

#include "FiltroTeclas.h"
#include "framework/controls/cDBNumEdit.h"
#include "framework/controls/cOxDBEditConsulta.h"
#include "framework/controls/cOxDataControls.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxFastScriptAbs.h"
#include "framework/services/cUtil.h"
#include "framework/services_ui/cUtilDialogos.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilPropriedades.h"
#include "classes/Packages.h"
#include "rtl/Clock.h"
#include "ui/Dialogs.h"
#include "ui/MoreStdCtrls.h"
#include "ui/Printers.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

using rtl::Variant;
using namespace ui;

// Toggled by Ctrl+F10 in FormKeyUp and read by FormActivate, so a change takes effect at the next
// activation of a form.
bool MostraInfoControles = false;
// Made by InicializaFormORVEX and freed by FinalizaFormORVEX; FormCreate only clears it, and only
// when it exists.
rtl::TStringList* ListaHintsInfo = nullptr;
// Called by Ctrl+Alt+F5 and Ctrl+Alt+F8 in FormKeyUp; while null, those keys do nothing.
TProcTeclaCtrlAltF5 ProcTeclaCtrlAltF5 = nullptr;
TProcTeclaCtrlAltF8 ProcTeclaCtrlAltF8 = nullptr;
bool UsaScripts = false;
bool ScriptsHabilitados = true;
// Ctrl+F11 opens the script editor only when this flag is set and the form is in development mode
// and not in design mode.
bool EditorScriptHabilitado = false;

namespace {

// Set at every form creation; the first caption with a script that does not
// compile tells the user once.
bool primeiraCaption = false;

// Key codes that FormKeyUp compares Key against.
constexpr int VK_F5 = 0x74, VK_F8 = 0x77, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B;
// The help command that FormHelp answers by opening online help topic 0; F1 and the help key event
// both pass it.
constexpr int AjudaConteudo = 3;
const char* const TextoCredito = "Orvex Sistemas - desenvolvimento do framework";

// The two kinds of control that field search can mark with a background color.
bool ehRotulo(const classes::TComponent* c) { return dynamic_cast<const TLabel*>(c) != nullptr; }
bool ehCaixa(const classes::TComponent* c) {
    return dynamic_cast<const TCustomCheckBox*>(c) || dynamic_cast<const TcxCheckBox*>(c);
}

// Visible with every parent up to the form; a tab sheet counts by its tab.
bool visivelNoForm(const TControl* c, const TCustomForm* form) {
    // Walks the parent chain up to the form. For a tab sheet its TabVisible is checked instead of
    // Visible, so a label on a hidden tab counts as not visible. A control outside the form is
    // followed to the top and counts as visible if every parent is.
    for (const TControl* p = c; p && p != form; p = p->Parent()) {
        if (auto* t = dynamic_cast<const TTabSheet*>(p)) {
            if (!t->TabVisible) return false;
        } else if (!p->Visible()) {
            return false;
        }
    }
    return true;
}

// Position among the shown tabs only. Example: pages A (shown), B (hidden), C; for C it gives 1.
// With no page control it gives 0.
int indiceAba(const TTabSheet* t) {
    int n = 0;
    if (TPageControl* pc = t->PageControl())
        for (int i = 0; i < pc->PageCount() && pc->Pages(i) != t; ++i)
            if (pc->Pages(i)->TabVisible) ++n;
    return n;
}

// A transparent label would not show a background, so marking makes it opaque first.
void marca(TControl* c, TColor cor) {
    if (auto* l = dynamic_cast<TLabel*>(c)) l->Transparent = false;
    c->SetColor(cor);
}

// Every label is set back to transparent, whatever it was before marking, and the color returns to
// the parent's.
void restaura(TControl* c) {
    if (auto* l = dynamic_cast<TLabel*>(c)) l->Transparent = true;
    c->SetParentColor(true);
}

// Depth-first over ownership (Components), not over the parent chain. Non-control components are
// still descended into, but only controls are passed to f.
template <class F>
void paraCadaControle(classes::TComponent* dono, F&& f) {
    for (int i = 0; i < dono->ComponentCount(); ++i) {
        classes::TComponent* c = dono->Components(i);
        if (auto* controle = dynamic_cast<TControl*>(c)) f(controle);
        paraCadaControle(c, f);
    }
}

// One line per detail, separated by '\r'. The first line, "Name: <name>:<class>", is what
// AtualizaHintsInfo(true) looks for when it removes these hints.
String identidade(TControl* c) {
    String texto = QStringLiteral("Name: ") + c->Name() + QLatin1Char(':') + c->ClassName();
    String valor;
    if (GetPropString(c, QStringLiteral("DataField"), valor)) texto += QStringLiteral("\rField: ") + valor;
    if (GetPropString(c, QStringLiteral("DisplayField"), valor)) texto += QStringLiteral("\rField: ") + valor;
    classes::TObject* fonte = nullptr;
    if (GetPropObjeto(c, QStringLiteral("DataSource"), fonte) && fonte) {
        auto* ds = dynamic_cast<data::TDataSource*>(fonte);
        if (ds) texto += QStringLiteral("\rDataSource: ") + ds->Name();
        if (auto* cds = ds ? dynamic_cast<TOxClientDataSet*>(ds->DataSet()) : nullptr)
            texto += QStringLiteral("\rDataSet: ") + cds->Name() + QStringLiteral("\rTableOwner: ") + cds->TableOwner +
                     QStringLiteral("\rTableName: ") + cds->TableName + QStringLiteral("\rTitulo: ") + cds->Titulo;
    }
    texto += QStringLiteral("\rTop: ") + QString::number(c->Top()) + QStringLiteral("\rLeft: ") + QString::number(c->Left());
    return texto;
}

// A size of 0 makes an integer field; any other size makes a string field of that length.
void criaCampos(TOxClientDataSet* d, std::initializer_list<std::pair<const char*, int>> campos) {
    for (const auto& [nome, tamanho] : campos)
        d->FieldDefs().Add(QString::fromLatin1(nome), tamanho ? data::ftString : data::ftInteger, tamanho);
}

// Rebuilds the dataset from its field definitions and opens it, so it ends up empty and ready for
// Append.
void recria(TOxClientDataSet* d) {
    d->Close();
    d->CreateDataSet();
    d->Open();
}

}  // namespace

// ------------------------------------------------------------ construction

TFormORVEX::TFormORVEX(classes::TComponent* AOwner) : TFormORVEXPrim(AOwner) {
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetHeight(-11);
    SetColor(clWindow);
    Position = poScreenCenter;
    SetShowHint(true);
    SetClientSize(279, 164);

    // MaxWidth and MaxHeight are replaced in FormCreate by the size of the primary screen.
    MinMax = new ToxMinMax(this);
    MinMax->SetName(QStringLiteral("MinMax"));
    MinMax->MinWidth = 200;
    MinMax->MinHeight = 100;
    MinMax->MaxWidth = 1024;
    MinMax->MaxHeight = 768;

    Pn_BasePesquisa = new ToxPanel(this);
    Pn_BasePesquisa->SetName(QStringLiteral("Pn_BasePesquisa"));
    Pn_BasePesquisa->SetParent(this);
    // Anchored to the right edge of the 279-wide client area, so at construction its left is 279 -
    // 171 = 108. Its 171 pixels hold the edit (1..79), the counter (80..127) and the button panel
    // (127..171). It stays hidden until MostraPesquisa.
    Pn_BasePesquisa->SetBounds(ClientWidth() - 171, 2, 171, 23);
    Pn_BasePesquisa->SetColor(clMenuBar);
    Pn_BasePesquisa->BevelOuter = bvNone;
    Pn_BasePesquisa->SetVisible(false);

    Ed_Pesq_Campo = new ToxEdit(this);
    Ed_Pesq_Campo->SetName(QStringLiteral("Ed_Pesq_Campo"));
    Ed_Pesq_Campo->SetParent(Pn_BasePesquisa);
    Ed_Pesq_Campo->SetBounds(1, 1, 78, 21);
    Ed_Pesq_Campo->SetColor(CorContadorPesquisa);
    Ed_Pesq_Campo->SetHelpContext(782366);
    Ed_Pesq_Campo->SetTabStop(true);
    Ed_Pesq_Campo->OnChange = [this](classes::TObject* s) { Ed_Pesq_CampoChange(s); };

    Ed_Qtdd = new ToxEdit(this);
    Ed_Qtdd->SetName(QStringLiteral("Ed_Qtdd"));
    Ed_Qtdd->SetParent(Pn_BasePesquisa);
    Ed_Qtdd->SetBounds(80, 1, 47, 21);
    Ed_Qtdd->SetEnabled(false);
    Ed_Qtdd->SetTabStop(false);

    Pn_BaseBotoesPesquisa = new ToxPanel(this);
    Pn_BaseBotoesPesquisa->SetName(QStringLiteral("Pn_BaseBotoesPesquisa"));
    Pn_BaseBotoesPesquisa->SetParent(Pn_BasePesquisa);
    Pn_BaseBotoesPesquisa->SetBounds(127, 0, 44, 23);
    Pn_BaseBotoesPesquisa->BevelOuter = bvNone;
    // The tag becomes the NavegaCampoEncontrado mode: 1 moves to the previous match and 0 to the
    // next.
    auto botao = [this](const char* nome, int left, int tag, const char* legenda) {
        auto* b = new TOxSpeedButton(this);
        b->SetName(QString::fromLatin1(nome));
        b->SetParent(Pn_BaseBotoesPesquisa);
        b->SetBounds(left, 5, 14, 13);
        b->SetFlat(true);
        b->SetCanBeFocused(false);
        b->SetTag(tag);
        b->SetCaption(QString::fromUtf8(legenda));
        return b;
    };
    Bt_Pesq_Anterior = botao("Bt_Pesq_Anterior", 1, 1, "‹");
    Bt_Pesq_Proximo = botao("Bt_Pesq_Proximo", 15, 0, "›");
    Bt_FechaPesquisa = botao("Bt_FechaPesquisa", 29, 0, "×");
    Bt_Pesq_Anterior->OnClick = [this](classes::TObject* s) {
        NavegaCampoEncontrado(static_cast<classes::TComponent*>(s)->Tag());
    };
    // One shared handler; the sender's Tag tells the two buttons apart.
    Bt_Pesq_Proximo->OnClick = Bt_Pesq_Anterior->OnClick;
    Bt_FechaPesquisa->OnClick = [this](classes::TObject*) { FechaPesquisa(); };

    // Placed over the disabled Ed_Qtdd; AtualizaContador writes the "n de m" counter here.
    Lb_Qtdd = new TOxStaticText(this);
    Lb_Qtdd->SetName(QStringLiteral("Lb_Qtdd"));
    Lb_Qtdd->SetParent(Pn_BasePesquisa);
    Lb_Qtdd->SetBounds(81, 4, 45, 15);
    Lb_Qtdd->SetAlignment(taCenter);
    Lb_Qtdd->SetAutoSize(false);
    Lb_Qtdd->SetColor(CorContadorPesquisa);
    Lb_Qtdd->SetCaption(String());

    oxPopupImpressao = new ToxPopupMenu(this);
    oxPopupImpressao->SetName(QStringLiteral("oxPopupImpressao"));
    oxPopupImpressao->OnPopup = [this](classes::TObject* s) { oxPopupImpressaoPopup(s); };

    // One row per match: its name, class, position and the PageIndex of its outermost tab sheet.
    CL_CampoEncontrado_ = new TOxClientDataSet(this);
    CL_CampoEncontrado_->SetName(QStringLiteral("CL_CampoEncontrado_"));
    criaCampos(CL_CampoEncontrado_, {{"COMPONENT_NAME", 100}, {"COMPONENT_TYPE", 100}, {"COMPONENT_TOP", 0},
                                     {"PAGE_INDEX_PAI", 0}, {"COMPONENT_LEFT", 0}});
    // One row per tab sheet that encloses a match, which is what navigation needs to bring the
    // match into view.
    CL_HerancaDoCampoEncontrado_ = new TOxClientDataSet(this);
    CL_HerancaDoCampoEncontrado_->SetName(QStringLiteral("CL_HerancaDoCampoEncontrado_"));
    criaCampos(CL_HerancaDoCampoEncontrado_,
               {{"PAGE_CONTROL_NAME", 100}, {"PAGE_INDEX", 0}, {"TAB_INDEX", 0}, {"COMPONENT_NAME", 100}});

    OnCreate = [this](classes::TObject* s) { FormCreate(s); };
    OnShow = [this](classes::TObject* s) { FormShow(s); };
    OnClose = [this](classes::TObject* s, TCloseAction& a) { FormClose(s, a); };
    // FormKeyUp is reached through OnKeyUp here and also through the key filter installed in
    // CreatePeer.
    OnKeyUp = [this](classes::TObject* s, uint16_t& k, TShiftState sh) { FormKeyUp(s, k, sh); };
}

TFormORVEX::~TFormORVEX() {
    // The handler runs while this class's members still exist.
    OnDestroy = nullptr;
    // FormDestroy sets destruido_, so a FormDestroy that has already run is not run again here.
    if (!destruido_) RunGuarded(this, [this] { FormDestroy(this); });
    // The global would otherwise keep pointing at this form's interpreter after the form is gone.
    if (InterpretadorAtual && InterpretadorAtual == Interpretador) InterpretadorAtual = nullptr;
}

// The flag is read after DoCreate, so an OnCreate chain that clears it after FormCreate stops the
// script from loading. ExecutaFormModal calls this explicitly after creating a form by class name.
void TFormORVEX::AfterConstruction() {
    DoCreate();
    if (CarregaScriptAoCriar) CarregaScript();
}

void TFormORVEX::FormCreate(classes::TObject*) {
    // Global reset: the script compile error dialog in AtualizaCaption appears once after each
    // form creation.
    primeiraCaption = true;
    TituloJanela.clear();
    NomeScript.clear();
    SetHint(String());
    // Until this exists, AtualizaCaption and UpdatePeer leave the title bar alone.
    BarraTitulo = new ToxMSOfficeCaption(this);

    QScreen* tela = QGuiApplication::primaryScreen();
    // Falls back to 1024x768 when there is no primary screen.
    const QSize tamanho = tela ? tela->geometry().size() : QSize(1024, 768);
    MinMax->MaxWidth = tamanho.width();
    MinMax->MaxHeight = tamanho.height();

    // Taken from the caller globals, so an opener must set them before it creates the form; the
    // form cannot see later changes.
    Modulo = ModuloChamador;
    Sistema = SistemaChamador;
    FormID = FormIDChamador;

    Niveis = std::make_unique<TNiveis>();
    // The level lookups forward to the DM_Geral that exists now. Without DM_Geral they stay empty.
    if (TDM_Geral* dm = DM_Geral) {
        Niveis->BuscaNivel1 = [dm](classes::TObject* s, data::TClientDataSet* d, int a, int b) { dm->BuscaNivel1(s, d, a, b); };
        Niveis->BuscaNivel2 = [dm](classes::TObject* s, data::TClientDataSet* d, const std::vector<Variant>& v) {
            dm->BuscaNivel2(s, d, v);
        };
        Niveis->BuscaNivel3 = [dm](classes::TObject* s, data::TClientDataSet* d, const std::vector<Variant>& v) {
            dm->BuscaNivel3(s, d, v);
        };
    }

    ScriptSuspenso = false;
    ModoDesenho = false;
    CarregaScriptAoCriar = true;
    // The key filter calls FormKeyDown and FormKeyUp only while this is true.
    KeyPreview = true;

    // Status bars are matched by class name, and each one gets the credit text as its hint.
    if (DM_Geral && DM_Geral->ExecutavelMarcado)
        paraCadaControle(this, [](TControl* c) {
            if (!c->InheritsFrom(QStringLiteral("TStatusBar"))) return;
            c->SetShowHint(true);
            c->SetHint(QString::fromUtf8(TextoCredito));
        });

    if (ListaHintsInfo) ListaHintsInfo->Clear();
    // The message and file dialogs here have one look only: nothing to switch.

    recria(CL_CampoEncontrado_);
    recria(CL_HerancaDoCampoEncontrado_);
    CL_CampoEncontrado_->SetIndexFieldNames(QStringLiteral("PAGE_INDEX_PAI;COMPONENT_TOP;COMPONENT_LEFT"));
}

// ------------------------------------------------------------ window events

QWidget* TFormORVEX::CreatePeer(QWidget* parentWidget) {
    QWidget* w = TFormORVEXPrim::CreatePeer(parentWidget);
    // Every window activation runs FormActivate, so the interpreter and the caption are refreshed
    // whenever the window comes to the front.
    new forms::FiltroEventoJanela(w, QEvent::WindowActivate, [this] { RunGuarded(this, [this] { FormActivate(this); }); });
    new forms::FiltroTeclas(w, this, [this](forms::TEventoTecla evento, int& tecla, TShiftState shift) {
        // FormHelp always returns true, so the help key is consumed.
        if (evento == forms::TEventoTecla::Ajuda) return FormHelp(AjudaConteudo, 0);
        auto k = static_cast<uint16_t>(tecla);
        if (evento == forms::TEventoTecla::Desce) {
            QWidget* foco = QApplication::focusWidget();
            // Only when a child widget of this window has focus. ChildKey returns true only when
            // Escape closes the search panel, which consumes the key; otherwise its hooks have run
            // and handling goes on to FormKeyDown.
            if (foco && foco != Handle() && foco->window() == Handle() && ChildKey(k, shift)) return true;
            if (!KeyPreview) return false;
            FormKeyDown(this, k, shift);
            // A handler that zeroes Key consumes it; returning false lets the focused widget get
            // the key.
            if (k == 0) return true;
            if (k == VK_RETURN) {
                // Enter is also passed to FormKeyPress as character 13. A handler that clears the
                // character consumes the key.
                QChar c(13);
                FormKeyPress(this, c);
                if (c.isNull()) return true;
            }
            return false;
        }
        if (!KeyPreview) return false;
        FormKeyUp(this, k, shift);
        // On key up, the key is consumed only when FormKeyUp zeroed it.
        return k == 0;
    });
    return w;
}

void TFormORVEX::UpdatePeer() {
    TFormORVEXPrim::UpdatePeer();
    if (BarraTitulo) BarraTitulo->Repaint();
}

void TFormORVEX::FormActivate(classes::TObject*) {
    // Script calls go to the interpreter of the form that is active now.
    if (Script) InterpretadorAtual = Interpretador;
    if (BarraTitulo) AtualizaCaption(nullptr, false);
    // While the script is suspended, identity hints are removed unless design mode is on;
    // otherwise they are added when MostraInfoControles is set.
    if (ScriptSuspenso) {
        if (!ModoDesenho) AtualizaHintsInfo(true);
    } else if (MostraInfoControles) {
        SetShowHint(true);
        AtualizaHintsInfo(false);
    }
}

void TFormORVEX::FormShow(classes::TObject*) {
    // Without a script nothing runs. With one, the native OnFormShow callback runs before the
    // script's OnFormShow.
    if (!Script) return;
    InterpretadorAtual = Interpretador;
    if (OnFormShow) OnFormShow(this);
    Variant r;
    ExecutaEventoScript(QStringLiteral("OnFormShow"), r);
}

void TFormORVEX::FormClose(classes::TObject*, TCloseAction& Action) {
    if (!Script) return;
    Variant r;
    ExecutaEventoScript(QStringLiteral("OnFormClose"), r);
    // Only a boolean false from the script cancels closing; any other result, or no result, leaves
    // Action as it is.
    if (r.VarType() == rtl::varBoolean && !r.AsBoolean()) Action = caNone;
}

void TFormORVEX::FormDestroy(classes::TObject*) {
    // Set first so the destructor does not run this again, even if the script event throws.
    destruido_ = true;
    if (Script) {
        if (OnFormDestroy) OnFormDestroy(this);
        Variant r;
        ExecutaEventoScript(QStringLiteral("OnFormDestroy"), r);
    }
    Niveis.reset();
    // Focus goes back to the main window when another form is being destroyed.
    if (Application && Application->MainForm() && Application->MainForm() != this &&
        Application->MainForm()->HandleAllocated())
        Application->MainForm()->Handle()->activateWindow();
}

// ------------------------------------------------------------ hooks

bool TFormORVEX::ExisteBPL(const String& Nome) { return classes::PackageExists(Nome + QStringLiteral(".BPL")); }

// Empty hooks for subclasses; with them, a plain form does nothing on these events.
void TFormORVEX::AbreFormID(ui::TForm*, QWidget*, int) {}
void TFormORVEX::ProcessaTecla(uint16_t, TShiftState) {}
void TFormORVEX::ExecutaAcaoTecla(uint8_t) {}
void TFormORVEX::ExibeCampoPesquisa() {}
void TFormORVEX::AtualizaOrganizacao() {}
void TFormORVEX::ImpressoraSelecionada(const String&, const String&) {}
void TFormORVEX::ExecutaRelatorio(classes::TComponent*, QChar, const String&, const String&, const String&,
                                  const String&, bool, int, const String&, int) {}
void TFormORVEX::AposCriarPorScript() {}
void TFormORVEX::AtivaModoDesenho() {}
void TFormORVEX::LayoutGridAlterado() {}
void TFormORVEX::AdicionaFuncoesScriptCustom(ToxFastScriptAbs*) {}
// Ctrl+Alt+F8 passes these values to ProcTeclaCtrlAltF8; here they are nullptr and 0.
std::vector<data::TDataSource*>* TFormORVEX::GetDataSources() { return nullptr; }
int TFormORVEX::GetDadosAuxiliares() { return 0; }

// An open form whose class is exactly Classe is reused; subclasses do not match. Otherwise one is
// made by class name with Owner as owner. A component that is not a form is deleted and 0 is
// returned.
int TFormORVEX::ExecutaFormModal(classes::TComponent* Owner, const classes::TClassInfo* Classe) {
    TCustomForm* form = nullptr;
    for (int i = 0; i < Screen->FormCount() && !form; ++i)
        if (Screen->Forms(i)->ClassInfo() == Classe) form = Screen->Forms(i);
    if (!form && Classe) {
        classes::TComponent* novo = classes::CreateComponent(QString::fromLatin1(Classe->Name), Owner);
        form = dynamic_cast<TCustomForm*>(novo);
        if (!form) {
            delete novo;
            return 0;
        }
        // A TFormORVEX made this way runs AfterConstruction here. If that throws, the form is
        // deleted and the exception goes on to the caller.
        if (auto* ox = dynamic_cast<TFormORVEX*>(form)) {
            try {
                ox->AfterConstruction();
            } catch (...) {
                delete ox;
                throw;
            }
        }
    }
    return form ? form->ShowModal() : 0;
}

// Without a main form, nothing happens.
void TFormORVEX::ExecutaFormID(int FormID) {
    TCustomForm* principal = Application ? Application->MainForm() : nullptr;
    if (!principal) return;
    // The module window is known by its class name.
    if (principal->InheritsFrom(QStringLiteral("TFormModulo"))) {
        // The module window checks the user's rights and may refuse the form with an exception.
        // Any other TFormORVEXPrim main form just opens the form ID, and main forms of other
        // classes do nothing.
        if (auto* modulo = dynamic_cast<IVerificaPermissaoForm*>(principal))
            modulo->VerificaPermissaoForm(this, Handle(), FormID);
    } else if (auto* prim = dynamic_cast<TFormORVEXPrim*>(principal)) {
        prim->AbreFormID(this, Handle(), FormID);
    }
}

void TFormORVEX::GetInformacoesJanela(Variant& Informacoes) {
    // Sends a request with this form's FormID to DM_Geral's server, or to the default server
    // without DM_Geral, and stores the reply in Informacoes.
    Informacoes = ChamaServidor(DM_Geral ? DM_Geral->Rs_Orvex2000 : ServidorPadrao, {Variant(508), Variant(FormID)});
}

// ------------------------------------------------------------ caption

String TFormORVEX::TextoPeriodo() const {
    if (!DM_Geral) return String();
    String empresa;
    // The company comes from the trade-name field of the current organization; for the form named
    // FORMPRINC a non-empty NomeFormPrincipal replaces it.
    if (TOxClientDataSet* org = DM_Geral->DataSet(QStringLiteral("CL_Org_Atual_")); org && org->Active() && !org->IsEmpty())
        if (data::TField* f = org->FindField(QStringLiteral("ORG_ST_FANTASIA"))) empresa = f->AsString();
    if (GetNomeForm() == QLatin1String("FORMPRINC") && !DM_Geral->NomeFormPrincipal.isEmpty())
        empresa = DM_Geral->NomeFormPrincipal;
    if (empresa.isEmpty()) return QStringLiteral("[Nenhuma empresa ativa]");
    const int mes = DM_Geral->Mes, ano = DM_Geral->Ano;
    // MesesCaption holds three characters per month. Example: company "X", Mes 3, Ano 5 gives "[X
    // - " + characters 6..8 + "/5]". A month outside 1..12 or a year of 0 gives "[X]".
    if (mes >= 1 && mes <= 12 && ano != 0)
        return QStringLiteral("[%1 - %2/%3]").arg(empresa, QString::fromLatin1(MesesCaption).mid((mes - 1) * 3, 3)).arg(ano);
    return QStringLiteral("[%1]").arg(empresa);
}

void TFormORVEX::AtualizaCaption(data::TDataSet* DataSet, bool Forcar) {
    // Skipped unless forced or this is the active form.
    if (!Forcar && Screen->ActiveForm() != this) return;
    if (!BarraTitulo) return;
    auto& empresa = BarraTitulo->CompanyText;
    if (DataSet) {
        // The dataset's Titulo becomes the company text, hidden when empty.
        String titulo;
        GetPropString(DataSet, QStringLiteral("Titulo"), titulo);
        empresa.Caption = titulo;
        empresa.Visible = !titulo.isEmpty();
        String campos;
        GetPropString(DataSet, QStringLiteral("CaptionFields"), campos);
        if (DataSet->Active() && !campos.isEmpty()) {
            String texto;
            // Example: CaptionFields "COD;NOME" with values 12 and "Caixa" gives " - 12 Caixa ".
            // Missing fields, fields whose Habilitado property is false and empty values are
            // skipped.
            for (const String& nome : campos.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                data::TField* f = DataSet->FindField(nome);
                if (!f) continue;
                if (ExistePropriedade(f, QStringLiteral("Habilitado")) && !GetPropBoolean(f, QStringLiteral("Habilitado")))
                    continue;
                const String valor = f->Text();
                if (!valor.isEmpty()) texto += valor + QLatin1Char(' ');
            }
            BarraTitulo->CaptionText.Caption = QStringLiteral(" - ") + texto;
            BarraTitulo->CaptionText.Visible = true;
        }
    }
    const String periodo = TextoPeriodo();
    // Module windows and calls without a dataset overwrite the company text with TituloJanela and
    // hide the record text. Other calls keep the dataset's title and show the period beside it.
    if (InheritsFrom(QStringLiteral("TFormModulo")) || !DataSet) {
        empresa.Caption = TituloJanela;
        empresa.Visible = true;
        BarraTitulo->AppNameText.Caption = periodo;
        BarraTitulo->CaptionText.Visible = false;
    } else {
        BarraTitulo->AppNameText.Caption = periodo;
        BarraTitulo->AppNameText.Visible = true;
    }
    if (Script) {
        TfsScript* fs = Script->Script();
        // The script is compiled on every caption update. A failure adds the "(CE) " prefix,
        // success adds "(C) ".
        if (fs && !fs->Compile()) {
            empresa.Caption = QStringLiteral("(CE) ") + empresa.Caption;
            // The dialog appears only the first time after a form creation, because
            // primeiraCaption is global and cleared here.
            if (primeiraCaption) {
                primeiraCaption = false;
                MensagemDlg(QStringLiteral("Problemas na customização desta tela:\n\r %1\n\rEntre em contato com o suporte Orvex.")
                                .arg(fs->ErrorMsg()),
                            tmInformacao, {bmOK}, 0, 0, 0, true);
            }
        } else {
            empresa.Caption = QStringLiteral("(C) ") + empresa.Caption;
        }
    }
    BarraTitulo->Repaint();
}

// ------------------------------------------------------------ identity hints

void TFormORVEX::AtualizaHintsInfo(bool Remove) {
    paraCadaControle(this, [Remove](TControl* c) {
        // Removing clears only hints that contain this control's identity line; other hints stay.
        if (Remove) {
            const String primeira = QStringLiteral("Name: ") + c->Name() + QLatin1Char(':') + c->ClassName();
            if (c->Hint().contains(primeira)) c->SetHint(String());
            return;
        }
        // Any hint without ';' is replaced, including an earlier identity hint, so adding again
        // rebuilds them.
        if (!c->Hint().contains(QLatin1Char(';'))) c->SetHint(identidade(c));
    });
}

// ------------------------------------------------------------ keys

bool TFormORVEX::ChildKey(uint16_t Key, TShiftState Shift) {
    // Ctrl is tested as one bit, so Ctrl+Shift+Enter also gives action 2.
    const bool ctrl = Shift & ssCtrl;
    uint8_t acao = 0;
    // Action codes for ExecutaAcaoTecla: Enter 1, Ctrl+Enter 2, Escape 3, Ctrl+Insert 5,
    // Ctrl+Delete 6.
    if (Key == VK_RETURN) acao = ctrl ? 2 : 1;
    else if (Key == VK_ESCAPE) acao = 3;
    else if (Key == VK_INSERT && ctrl) acao = 5;
    else if (Key == VK_DELETE && ctrl) acao = 6;
    // Closing the search panel takes Escape before any hook sees it, and returning true consumes
    // the key.
    if (Key == VK_ESCAPE && Pn_BasePesquisa->Visible()) {
        FechaPesquisa();
        return true;
    }
    if (acao) ExecutaAcaoTecla(acao);
    ProcessaTecla(Key, Shift);
    return false;
}

void TFormORVEX::FormKeyDown(classes::TObject*, uint16_t& Key, TShiftState Shift) {
    const bool temAchados = CL_CampoEncontrado_->Active() && !CL_CampoEncontrado_->IsEmpty();
    // Shift is compared exactly, so Ctrl+Shift+N does not match. Ctrl+N and Ctrl+P step forward
    // and back only while there are matches.
    if (Shift == ssCtrl && Key == 'N') {
        if (temAchados) NavegaCampoEncontrado(0);
    } else if (Shift == ssCtrl && Key == 'P') {
        if (temAchados) NavegaCampoEncontrado(1);
    } else if (Key == VK_F1 && Shift == 0) {
        FormHelp(AjudaConteudo, 0);
        // Zeroing Key makes the key filter consume it.
        Key = 0;
    } else if (Key == VK_F1 && Shift == ssCtrl) {
        ExibeAjudaTela();
        Key = 0;
    } else if (Shift == ssCtrl && Key == 'F') {
        ExibeCampoPesquisa();
    } else if (Key == VK_ESCAPE && Pn_BasePesquisa->Visible()) {
        FechaPesquisa();
    }
}

void TFormORVEX::FormKeyUp(classes::TObject*, uint16_t& Key, TShiftState Shift) {
    // Every shortcut here needs Ctrl.
    if (!(Shift & ssCtrl)) return;
    const bool alt = Shift & ssAlt;
    if (Key == VK_F8 && alt) {
        if (ProcTeclaCtrlAltF8) ProcTeclaCtrlAltF8(GetDataSources(), GetDadosAuxiliares(), this);
    } else if (Key == 'Q' && !alt) {
        TWinControl* controle = ControleAtivo();
        if (!controle) return;
        Variant valor;
        // Recalls the last value stored for this form class and control name. Nothing happens when
        // there is no focused control or the value is empty.
        LeUltimoValor(ClassName(), controle->Name(), valor);
        const String texto = valor.AsString();
        if (texto.isEmpty()) return;
        auto emEdicao = [](data::TDataSource* fonte) {
            // The dataset is put into edit before the text is set, so the new text goes into the
            // record.
            if (fonte && fonte->DataSet()) fonte->DataSet()->Edit();
        };
        // Date edits are tested first and do not go through Edit; their data link is marked
        // modified instead.
        if (auto* data = dynamic_cast<TOxDBDateEdit*>(controle)) {
            data->SetText(texto);
            data->DataLink().SetModified();
        } else if (auto* e = dynamic_cast<TOxDBEdit*>(controle)) {
            emEdicao(e->DataSource());
            e->SetText(texto);
        } else if (auto* cb = dynamic_cast<TOxDBComboBox*>(controle)) {
            emEdicao(cb->DataSource());
            cb->SetText(texto);
        } else if (auto* c = dynamic_cast<TOxDBEditConsulta*>(controle)) {
            emEdicao(c->DataSource());
            c->SetText(texto);
        } else if (auto* l = dynamic_cast<ToxDBLookupCombo*>(controle)) {
            emEdicao(l->DataSource());
            l->SetText(texto);
        } else if (auto* n = dynamic_cast<TOxDBNumEdit*>(controle)) {
            emEdicao(n->DataSource());
            n->SetText(texto);
        }
        // Focus moves on even when the focused control is none of the types above.
        FocaProximoControle();
    } else if (Key == VK_F5 && alt) {
        if (ProcTeclaCtrlAltF5) ProcTeclaCtrlAltF5(this);
    } else if (Key == VK_F12) {
        // Design mode starts only in development mode while the script is suspended.
        if (ModoDesenvolvimento && ScriptSuspenso) {
            ModoDesenho = true;
            AtivaModoDesenho();
            Key = 0;
        }
    } else if (Key == VK_F10) {
        MostraInfoControles = !MostraInfoControles;
    } else if (Key == VK_F11) {
        if (ModoDesenvolvimento && !ModoDesenho && EditorScriptHabilitado) editaScript();
    }
}

void TFormORVEX::FormKeyPress(classes::TObject*, QChar&) {}

TWinControl* TFormORVEX::ControleAtivo() const {
    QWidget* foco = QApplication::focusWidget();
    // Returns null when nothing has focus or the focused widget is not inside an owned control.
    if (!foco) return nullptr;
    TWinControl* achado = nullptr;
    paraCadaControle(const_cast<TFormORVEX*>(this), [&](TControl* c) {
        auto* w = dynamic_cast<TWinControl*>(c);
        // The innermost one: a panel holding the focused edit is not the active control.
        if (w && w->HandleAllocated() && (w->Handle() == foco || w->Handle()->isAncestorOf(foco)) &&
            (!achado || achado->Handle()->isAncestorOf(w->Handle())))
            achado = w;
    });
    return achado;
}

void TFormORVEX::FocaProximoControle() {
    QWidget* foco = QApplication::focusWidget();
    if (!foco) return;
    // Follows Qt's focus chain and stops after one full turn. Widgets of other windows, widgets
    // without tab focus, and disabled or hidden widgets are skipped.
    for (QWidget* w = foco->nextInFocusChain(); w && w != foco; w = w->nextInFocusChain()) {
        if (w->window() == foco->window() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// ------------------------------------------------------------ help and listing

bool TFormORVEX::FormHelp(int Comando, int) {
    // Only the contents command opens help; true is returned for every command.
    if (Comando == AjudaConteudo) AbreAjudaOnline(0);
    return true;
}

// Example: HelpContext 150 opens topic 2000150 here and topic 1000150 for the change history.
void TFormORVEX::ExibeAjudaTela() { AbreAjudaOnline(HelpContext() + 2000000); }

void TFormORVEX::ExibeHistoricoAlteracoes() { AbreAjudaOnline(HelpContext() + 1000000); }

void TFormORVEX::ExecutaListagem(ui::TForm* Form, const String& NomeRelatorio, int Sistema, const String& Titulo) {
    // Reset first, so nothing from an earlier listing carries over.
    ParamGerador = TParamGerador{};
    ParamGerador.Form = Form;
    ParamGerador.NomeRelatorio = NomeRelatorio.toUpper();
    ParamGerador.Titulo = Titulo;
    ParamGerador.Modulo = Modulo;
    ParamGerador.Sistema = Sistema;
    // When the main form is not a TFormORVEXPrim, the parameters are set but no form opens.
    if (auto* principal = Application ? dynamic_cast<TFormORVEXPrim*>(Application->MainForm()) : nullptr)
        principal->AbreFormID(Form, Form ? Form->Handle() : nullptr, FormIDListagem);
}

// ------------------------------------------------------------ printers

void TFormORVEX::oxPopupImpressaoPopup(classes::TObject*) {
    // The items are rebuilt at every popup from the configured printers. Each item's caption is
    // looked up in Impressoras when it is clicked.
    oxPopupImpressao->ClearItems();
    const std::vector<TRegistroImpressora> lista = ServicoImpressao().Impressoras();
    for (size_t i = 0; i < lista.size(); ++i)
        oxPopupImpressao->AddItem(lista[i].Nome, static_cast<int>(i), [this](classes::TObject* s) {
            auto* item = static_cast<TMenuItem*>(s);
            auto it = Impressoras.find(item->Caption);
            ImpressoraSelecionada(item->Caption, it == Impressoras.end() ? String() : it->second);
        });
    // The message is shown, but the empty popup still opens.
    if (lista.empty()) ShowMessage(QStringLiteral("Nenhuma Impressora Configurada!"));
    Impressoras.clear();
    for (const TRegistroImpressora& r : lista)
        Impressoras[r.Nome] = r.Servidor.isEmpty() ? r.Porta : r.Servidor + QLatin1Char('\\') + r.Compartilhamento;
}

// ------------------------------------------------------------ field search

void TFormORVEX::RestauraCores() {
    // Every label and check box is restored, marked or not.
    paraCadaControle(this, [](TControl* c) {
        if (ehRotulo(c) || ehCaixa(c)) restaura(c);
    });
}

void TFormORVEX::Ed_Pesq_CampoChange(classes::TObject*) {
    // Each change of the search text clears the old marks and searches again.
    RestauraCores();
    PesquisaCampo();
}

void TFormORVEX::PesquisaCampo() {
    CL_CampoEncontrado_->EmptyDataSet();
    CL_HerancaDoCampoEncontrado_->EmptyDataSet();
    // The search is a case-insensitive substring match on captions, done by uppercasing both
    // sides.
    const String texto = Ed_Pesq_Campo->Text().toUpper();
    if (!texto.isEmpty()) {
        paraCadaControle(this, [&](TControl* c) {
            auto* aba = dynamic_cast<TTabSheet*>(c);
            const bool marcavel = ehRotulo(c) || ehCaixa(c);
            // Tab sheets can match and are recorded, but only labels and check boxes are colored.
            if (!marcavel && !aba) return;
            String legenda = c->Caption().toUpper();
            // The '&' of a tab's accelerator would otherwise break matches.
            if (aba) legenda.remove(QLatin1Char('&'));
            if (!legenda.contains(texto) || !visivelNoForm(c, this)) return;
            if (marcavel) marca(c, CorMarcaPesquisa);
            int top = 0, left = 0, paginaPai = 0;
            bool somando = true;
            // Top and Left are summed from the control up to and including its nearest tab sheet,
            // which gives the position inside that page. Example: label Top 10, panel Top 40,
            // sheet Top 4 gives 54. Each enclosing tab sheet adds an inheritance row, innermost
            // first. paginaPai ends as the outermost sheet's PageIndex, or 0 when there is none.
            for (TControl* p = c; p && p != this; p = p->Parent()) {
                if (somando) {
                    top += p->Top();
                    left += p->Left();
                }
                auto* t = dynamic_cast<TTabSheet*>(p);
                if (!t) continue;
                somando = false;
                CL_HerancaDoCampoEncontrado_->Append();
                CL_HerancaDoCampoEncontrado_->FieldByName(QStringLiteral("PAGE_CONTROL_NAME"))
                    ->SetAsString(t->PageControl() ? t->PageControl()->Name() : String());
                CL_HerancaDoCampoEncontrado_->FieldByName(QStringLiteral("PAGE_INDEX"))->SetAsInteger(t->PageIndex());
                CL_HerancaDoCampoEncontrado_->FieldByName(QStringLiteral("TAB_INDEX"))->SetAsInteger(indiceAba(t));
                CL_HerancaDoCampoEncontrado_->FieldByName(QStringLiteral("COMPONENT_NAME"))->SetAsString(c->Name());
                CL_HerancaDoCampoEncontrado_->Post();
                paginaPai = t->PageIndex();
            }
            CL_CampoEncontrado_->Append();
            CL_CampoEncontrado_->FieldByName(QStringLiteral("COMPONENT_NAME"))->SetAsString(c->Name());
            CL_CampoEncontrado_->FieldByName(QStringLiteral("COMPONENT_TYPE"))->SetAsString(c->ClassName());
            CL_CampoEncontrado_->FieldByName(QStringLiteral("COMPONENT_TOP"))->SetAsInteger(top);
            CL_CampoEncontrado_->FieldByName(QStringLiteral("PAGE_INDEX_PAI"))->SetAsInteger(paginaPai);
            CL_CampoEncontrado_->FieldByName(QStringLiteral("COMPONENT_LEFT"))->SetAsInteger(left);
            CL_CampoEncontrado_->Post();
        });
    }
    if (!CL_CampoEncontrado_->IsEmpty()) {
        CL_CampoEncontrado_->First();
        // A match on page index 0 is shown with mode 3, which leaves focus in the search edit;
        // otherwise mode 2 shows the first row. Both update the counter, hence the return.
        if (CL_CampoEncontrado_->Locate(QStringLiteral("PAGE_INDEX_PAI"), Variant(0), {}))
            NavegaCampoEncontrado(3);
        else
            NavegaCampoEncontrado(2);
        return;
    }
    // With no match, the counter shows "0 de 0" in the no-result color, or stays blank when the
    // text is empty.
    AtualizaContador();
}

void TFormORVEX::AtualizaContador() {
    if (!CL_CampoEncontrado_->IsEmpty()) {
        // Example: the second of five matches shows "2 de 5".
        Lb_Qtdd->SetCaption(QStringLiteral("%1 de %2").arg(CL_CampoEncontrado_->RecNo()).arg(CL_CampoEncontrado_->RecordCount()));
        Lb_Qtdd->SetColor(CorContadorPesquisa);
    } else if (!Ed_Pesq_Campo->Text().isEmpty()) {
        Lb_Qtdd->SetCaption(QStringLiteral("0 de 0"));
        Lb_Qtdd->SetColor(CorSemResultado);
    } else {
        Lb_Qtdd->SetCaption(String());
        Lb_Qtdd->SetColor(CorContadorPesquisa);
    }
}

void TFormORVEX::NavegaCampoEncontrado(int Modo) {
    TOxClientDataSet* achados = CL_CampoEncontrado_;
    if (!achados->Active() || achados->IsEmpty()) return;
    auto controleAtual = [this, achados]() {
        return dynamic_cast<TControl*>(FindComponent(achados->FieldByName(QStringLiteral("COMPONENT_NAME"))->AsString()));
    };
    // The control of the row being left goes back from the "current" color to the plain match
    // color.
    if (TControl* c = controleAtual(); c && (ehRotulo(c) || ehCaixa(c))) marca(c, CorMarcaPesquisa);
    switch (Modo) {
        case 0:
            // Next on the last row sets Eof and wraps to the first row; Prior wraps the other way.
            // With one row, both stay on it.
            achados->Next();
            if (achados->Eof()) achados->First();
            break;
        case 1:
            achados->Prior();
            if (achados->Bof()) achados->Last();
            break;
        case 2:
            achados->First();
            break;
        case 3:
            achados->First();
            achados->Locate(QStringLiteral("PAGE_INDEX_PAI"), Variant(0), {});
            break;
        // Any other mode stops after the re-marking above.
        default:
            return;
    }
    const String nome = achados->FieldByName(QStringLiteral("COMPONENT_NAME"))->AsString();
    // Its tab sheets from the outermost inwards (rows were added innermost first).
    std::vector<std::pair<String, int>> abas;
    TOxClientDataSet* heranca = CL_HerancaDoCampoEncontrado_;
    for (heranca->First(); !heranca->Eof(); heranca->Next())
        if (heranca->FieldByName(QStringLiteral("COMPONENT_NAME"))->AsString() == nome)
            abas.emplace_back(heranca->FieldByName(QStringLiteral("PAGE_CONTROL_NAME"))->AsString(),
                              heranca->FieldByName(QStringLiteral("PAGE_INDEX"))->AsInteger());
    // Outer page controls are switched first so that inner ones become reachable.
    for (auto it = abas.rbegin(); it != abas.rend(); ++it)
        if (auto* pc = dynamic_cast<TPageControl*>(FindComponent(it->first))) pc->SetActivePageIndex(it->second);
    TControl* c = controleAtual();
    if (c && (ehRotulo(c) || ehCaixa(c))) marca(c, CorAtualPesquisa);
    // Mode 3, the initial display, keeps focus in the search edit; the other modes move focus to
    // the label's linked control when it can take focus.
    if (Modo != 3)
        if (auto* l = dynamic_cast<ToxLabel*>(c); l && l->FocusControl() && l->FocusControl()->CanFocus())
            l->FocusControl()->SetFocus();
    AtualizaContador();
}

void TFormORVEX::FocaCampoEncontrado() {
    if (!CL_CampoEncontrado_->Active() || CL_CampoEncontrado_->IsEmpty()) return;
    auto* c = dynamic_cast<TControl*>(FindComponent(CL_CampoEncontrado_->FieldByName(QStringLiteral("COMPONENT_NAME"))->AsString()));
    TWinControl* alvo = nullptr;
    // A label gives its FocusControl; any other control is used only when it is windowed.
    if (auto* l = dynamic_cast<ToxLabel*>(c)) alvo = l->FocusControl();
    else alvo = dynamic_cast<TWinControl*>(c);
    if (alvo && alvo->CanFocus()) alvo->SetFocus();
}

void TFormORVEX::DeslizaPesquisa(int De, int Ate) {
    // Moves one pixel per step with a 10 ms pause, both ends included. Example: -30 to 2 takes 33
    // steps, about 330 ms, and blocks the UI meanwhile.
    const int passo = De < Ate ? 1 : -1;
    for (int top = De;; top += passo) {
        Pn_BasePesquisa->SetTop(top);
        Pn_BasePesquisa->Repaint();
        rtl::Sleep(10);
        if (top == Ate) break;
    }
}

void TFormORVEX::MostraPesquisa() {
    // Clearing the text runs the change handler, which removes old marks and empties the match
    // datasets.
    Ed_Pesq_Campo->SetText(String());
    if (!Pn_BasePesquisa->Visible()) {
        // The panel slides in only when hidden, starting above the client area; when already shown
        // it just gets focus back.
        Pn_BasePesquisa->SetTop(-30);
        // The form draws no border of its own inside the client area.
        Pn_BasePesquisa->SetLeft(ClientWidth() - Pn_BasePesquisa->Width());
        Pn_BasePesquisa->SetVisible(true);
        DeslizaPesquisa(-30, 2);
    }
    Ed_Pesq_Campo->SetFocus();
}

void TFormORVEX::FechaPesquisa() {
    // The match datasets are emptied after the panel is hidden, so Ctrl+N and Ctrl+P do nothing
    // afterwards.
    RestauraCores();
    DeslizaPesquisa(2, -30);
    Pn_BasePesquisa->SetVisible(false);
    CL_CampoEncontrado_->EmptyDataSet();
    CL_HerancaDoCampoEncontrado_->EmptyDataSet();
}

// ------------------------------------------------------------ unit

void InicializaFormORVEX() {
    // Calling it again keeps the existing list.
    if (!ListaHintsInfo) ListaHintsInfo = new rtl::TStringList();
}

void FinalizaFormORVEX() {
    // Reset to null so that FormCreate's check sees that the list is gone.
    delete ListaHintsInfo;
    ListaHintsInfo = nullptr;
}
