/*
 * Base class for module windows. Its constructor builds the ribbon, main menu, month and year
 * popups, toolbar and a dataset of per-component access rows. CarregaPermissoes loads those rows
 * for the current system, user and branch, caching by key so repeated calls reuse them.
 * AplicaPermissoesForm and AplicaPermissoesDataSets use the rows to hide form components and set
 * dataset access bits, or to undo both, and AtualizaOrganizacao swaps them when the user changes.
 * FormCreate creates or adopts the shared query, progress and hint windows. The destructor and
 * Notification clear those globals when their owner goes away. Showing and closing a module report
 * to the server through ChamaServidor.
 */
#include "framework/forms/uFormModulo.h"

#include "framework/forms/uFormMensagem.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxFields.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilProcessos.h"
#include "framework/services_ui/cUtilJanelas.h"
#include "classes/DataModule.h"
#include "rtl/SysUtils.h"
#include "ui/Screen.h"

#include <map>

using rtl::Variant;
using namespace ui;

ui::TForm* FormCxConsultaGlobal = nullptr;
TOxHint* HintGlobal = nullptr;

namespace {

// The key of the rights loaded last, shared by every module window.
struct ChavePermissoes {
    // Together these identify one load of access rows. The defaulted operator== compares all five
    // members.
    int Sistema = 0, Linha = 0, Usuario = 0, Filial = 0;
    String Adicionais;
    bool operator==(const ChavePermissoes&) const = default;
};
// The key of the rows loaded most recently by any module window.
ChavePermissoes chaveCarregada;

// The key of the rows a module window's dataset holds.
std::map<const TFormModulo*, ChavePermissoes> chavesJanelas;

const char* const kMeses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                              "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// Returns 0 when the general data module, the current-organisation dataset, its rows or the branch
// field are missing.
int filialAtual() {
    if (!DM_Geral) return 0;
    TOxClientDataSet* org = DM_Geral->DataSet(QStringLiteral("CL_Org_Atual_"));
    if (!org || !org->Active() || org->IsEmpty()) return 0;
    data::TField* f = org->FindField(QStringLiteral("FIL_IN_CODIGO"));
    return f ? f->AsInteger() : 0;
}

int usuarioAtual() { return DM_Geral ? DM_Geral->Usuario : 0; }

// Shows or hides one named component of a form, by its kind.
void mostra(classes::TComponent* c, bool Visivel) {
    // The specific kinds are tested before the generic TControl branch, so a component matching
    // several takes the first matching branch.
    if (auto* aba = dynamic_cast<TTabSheet*>(c)) {
        aba->TabVisible = Visivel;
        if (TPageControl* pc = aba->PageControl()) {
            // Hiding the active tab would leave a hidden page showing, so the first visible page
            // becomes active instead.
            if (!Visivel && pc->ActivePage() == aba) {
                for (int i = 0; i < pc->PageCount(); ++i)
                    if (pc->Pages(i)->TabVisible) {
                        pc->SetActivePage(pc->Pages(i));
                        break;
                    }
            }
            pc->Invalidate();
        }
    } else if (auto* aba = dynamic_cast<TdxRibbonTab*>(c)) {
        aba->Visible = Visivel;
    } else if (auto* item = dynamic_cast<TdxBarItem*>(c)) {
        // Bar items take their visibility as ivAlways or ivNever rather than a bool.
        item->Visible = Visivel ? ivAlways : ivNever;
    } else if (auto* barra = dynamic_cast<TdxBar*>(c)) {
        barra->Visible = Visivel;
    } else if (auto* mi = dynamic_cast<TMenuItem*>(c)) {
        mi->Visible = Visivel;
    } else if (auto* acao = dynamic_cast<TAction*>(c)) {
        acao->Visible = Visivel;
    } else if (auto* controle = dynamic_cast<TControl*>(c)) {
        controle->SetVisible(Visivel);
    }
}

// What each kind of row may name; others are left alone.
bool aceitaTipo(const String& Tipo, classes::TComponent* c) {
    // "TS" rows may name only tabs, and "BO" rows only controls or bar edit items. Any other row
    // type may name only menu, action and bar kinds.
    if (Tipo == QLatin1String("TS")) return dynamic_cast<TTabSheet*>(c) || dynamic_cast<TdxRibbonTab*>(c);
    if (Tipo == QLatin1String("BO")) return dynamic_cast<TcxBarEditItem*>(c) || dynamic_cast<TControl*>(c);
    return dynamic_cast<TMenuItem*>(c) || dynamic_cast<TAction*>(c) || dynamic_cast<TdxBar*>(c) ||
           dynamic_cast<TdxBarButton*>(c) || dynamic_cast<TdxBarSubItem*>(c);
}

String somenteLetrasMaiusculas(const String& s) {
    String r = s;
    for (QChar& ch : r)
        if (ch.unicode() < 128) ch = ch.toUpper();
    return r;
}

}  // namespace

// ------------------------------------------------------------ construction

TFormModulo::TFormModulo(classes::TComponent* AOwner) : TFormORVEX(AOwner) {
    SetClientSize(608, 262);
    // KeyPreview lets the form see keys before its focused control.
    KeyPreview = true;

    OxBarManagerModulo = new TdxBarManager(this);
    OxBarManagerModulo->SetName(QStringLiteral("OxBarManagerModulo"));
    OxRibbonModulo = new TdxRibbon(this);
    OxRibbonModulo->SetName(QStringLiteral("OxRibbonModulo"));
    OxRibbonModulo->BarManager = OxBarManagerModulo;
    OxRibbonModulo->ColorSchemeName = QStringLiteral("Blue");
    OxRibbonModuloTab = new TdxRibbonTab(this);
    OxRibbonModuloTab->SetName(QStringLiteral("OxRibbonModuloTab"));
    OxRibbonModuloTab->Caption = QStringLiteral("Módulo");
    OxActionListModulo = new TActionList(this);
    OxActionListModulo->SetName(QStringLiteral("OxActionListModulo"));

    Mn_Modulo = new TMainMenu(this);
    Mn_Modulo->SetName(QStringLiteral("Mn_Modulo"));
    for (const char* legenda : {"&Cadastros", "&Movimentações", "&Utilidades", "&Relatórios", "&Ajuda"}) {
        auto* mi = new TMenuItem(this);
        mi->Caption = QString::fromUtf8(legenda);
        Mn_Modulo->Items()->Add(mi);
    }
    Mn_Modulo->Attach(this);

    Pm_Meses = new TPopupMenu(this);
    Pm_Meses->SetName(QStringLiteral("Pm_Meses"));
    for (int i = 0; i < 12; ++i) {
        // Each month item's tag is its month number, 1 to 12, which MesClick passes on. Radio
        // items in group 1 keep a single mark.
        TMenuItem* mi = Pm_Meses->AddItem(QString::fromUtf8(kMeses[i]), i + 1,
                                          [this](classes::TObject* s) { MesClick(s); });
        mi->RadioItem = true;
        mi->GroupIndex = 1;
    }
    Pm_Meses->AddItem(QStringLiteral("-"), 0, nullptr);
    // The separator and "Cancelar" have no handler, so choosing them only closes the popup.
    Pm_Meses->AddItem(QStringLiteral("&Cancelar"), 0, nullptr);

    Pm_Anos = new TPopupMenu(this);
    Pm_Anos->SetName(QStringLiteral("Pm_Anos"));
    mi_ProxAno = Pm_Anos->AddItem(String(), 0, [this](classes::TObject* s) { AnoClick(s); });
    mi_ProxAno->SetName(QStringLiteral("mi_ProxAno"));
    mi_PrevAno = Pm_Anos->AddItem(String(), 0, [this](classes::TObject* s) { AnoClick(s); });
    mi_PrevAno->SetName(QStringLiteral("mi_PrevAno"));
    Pm_Anos->AddItem(QStringLiteral("-"), 0, nullptr);
    mi_Cancelar = Pm_Anos->AddItem(QStringLiteral("&Cancelar"), 0, nullptr);
    mi_Cancelar->SetName(QStringLiteral("mi_Cancelar"));
    mi_Cancelar->Default = true;
    // The year items are captioned with the years around the current one, for example 2025 and
    // 2023 for 2024. AnoClick reads the year back from the caption.
    if (DM_Geral && DM_Geral->Ano != 0)
        LegendasAno(QString::number(DM_Geral->Ano + 1), QString::number(int(DM_Geral->Ano) - 1));

    Pm_Rels = new TPopupMenu(this);
    Pm_Rels->SetName(QStringLiteral("Pm_Rels"));

    Dk_Top = new ToxDock97(this);
    Dk_Top->SetName(QStringLiteral("Dk_Top"));
    Dk_Top->SetParent(this);
    Dk_Top->SetAlign(alTop);
    Dk_Top->SetHeight(26);
    Tb_Top = new ToxToolBar97(this);
    Tb_Top->SetName(QStringLiteral("Tb_Top"));
    Tb_Top->SetParent(Dk_Top);
    Tb_Top->SetCaption(QStringLiteral("Utilidades"));
    Tb_Top->SetBounds(0, 0, 300, 24);
    int esquerda = 0;
    // Buttons are laid out left to right, and each advances the next one's left edge by its width.
    // The zero-width hidden buttons take no room.
    auto botao = [this, &esquerda](const char* nome, const char* legenda, const char* dica, int largura) {
        auto* b = new TOxSpeedButton(this);
        b->SetName(QString::fromLatin1(nome));
        b->SetParent(Tb_Top);
        b->SetBounds(esquerda, 0, largura, 22);
        esquerda += largura;
        b->SetCanBeFocused(false);
        b->SetCaption(QString::fromUtf8(legenda));
        b->SetHint(QString::fromUtf8(dica));
        return b;
    };
    Bo_Mes = botao("Bo_Mes", "Janeiro", "Mês Corrente", 80);
    Bo_Mes->SetDropDownMenu(Pm_Meses);
    Bo_Ano = botao("Bo_Ano", "2001", "", 50);
    Bo_Ano->SetDropDownMenu(Pm_Anos);
    Bo_Relatorios = botao("Bo_Relatorios", "Relatórios", "", 80);
    Bo_Relatorios->SetDropDownMenu(Pm_Rels);
    Bo_Relatorios->SetDropdownCombo(true);
    Sb_Cursors = botao("Sb_Cursors", "", "Colar", 23);
    Bo_Recortar = botao("Bo_Recortar", "", "Recortar", 0);
    Bo_Copiar = botao("Bo_Copiar", "", "Copiar", 0);
    Bo_Colar = botao("Bo_Colar", "", "Colar", 0);
    for (TOxSpeedButton* b : {Bo_Recortar, Bo_Copiar, Bo_Colar}) b->SetVisible(false);

    Lb_OpenFiles = new ToxListBox(this);
    Lb_OpenFiles->SetName(QStringLiteral("Lb_OpenFiles"));
    Lb_OpenFiles->SetParent(this);
    Lb_OpenFiles->SetAlign(alClient);
    Lb_OpenFiles->SetVisible(false);

    CL_Comp_Usuario_ = new TOxClientDataSet(this);
    CL_Comp_Usuario_->SetName(QStringLiteral("CL_Comp_Usuario_"));
    CL_Comp_Usuario_->SetProviderName(QStringLiteral("Pr_Comp_Usuario_"));
    CL_Comp_Usuario_->TableOwner = QStringLiteral("OXGLO");
    CL_Comp_Usuario_->TableName = QStringLiteral("GLO_COMP_NIVELACESSO");
    // The key fields identify one access row per profile, system, form and component name.
    CL_Comp_Usuario_->SetPkFields(QStringLiteral("PER_IN_CODIGO;SIS_IN_CODIGO;FORM_IN_CODIGO;COM_ST_COMPNAME"));
    CL_Comp_Usuario_->Titulo = QStringLiteral("Nivel de Acesso por Componente");
    // The rights read as "Sim"/"Não" wherever the rows are shown.
    CL_Comp_Usuario_->OnAfterOpen = [](data::TDataSet* D) {
        const std::pair<const char*, const char*> direitos[] = {
            {"CAC_BO_VISIBLE", "Visivel na tela"},  {"CAC_BO_INSERIR", "Permite Inserir"},
            {"CAC_BO_APAGAR", "Permite Apagar"},    {"CAC_BO_EDITAR", "Permite Editar"},
            {"CAC_BO_CONSULTAR", "Permite Consultar"}};
        rtl::TStringList itens;
        itens.Add(QStringLiteral("Sim\tS"));
        itens.Add(QStringLiteral("Não\tN"));
        for (const auto& [nome, rotulo] : direitos) {
            data::TField* f = D->FindField(QString::fromLatin1(nome));
            if (!f) continue;
            f->SetDisplayLabel(QString::fromLatin1(rotulo));
            // Only fields that already carry display items get the Sim/Não mapping, shown for the
            // stored S/N values.
            if (auto* c = dynamic_cast<TOxCampo*>(f); c && c->DisplayItems()) {
                c->MapList = true;
                c->SetDisplayItems(itens);
            }
        }
    };
    Ds_Comp_Usuario_ = new TOxDataSource(this);
    Ds_Comp_Usuario_->SetName(QStringLiteral("Ds_Comp_Usuario_"));
    Ds_Comp_Usuario_->SetDataSet(CL_Comp_Usuario_);

    OnCloseQuery = [this](classes::TObject* s, bool& pode) { FormCloseQuery(s, pode); };
}

TFormModulo::~TFormModulo() {
    // Drops this window's cached key, so a later window at the same address cannot inherit it.
    chavesJanelas.erase(this);
    // The shared windows die with this window; nobody may reach them afterwards.
    if (FormCxConsultaGlobal && FormCxConsultaGlobal->Owner() == this) FormCxConsultaGlobal = nullptr;
    if (FormMensagemGlobal && FormMensagemGlobal->Owner() == this) FormMensagemGlobal = nullptr;
    if (HintGlobal && HintGlobal->Owner() == this) HintGlobal = nullptr;
}

void TFormModulo::Notification(classes::TComponent* AComponent, classes::TOperation Operation) {
    TFormORVEX::Notification(AComponent, Operation);
    if (Operation != classes::opRemove) return;
    // Clears a shared global that another owner freed. This works with the FreeNotification calls
    // made in FormCreate.
    if (AComponent == FormCxConsultaGlobal) FormCxConsultaGlobal = nullptr;
    if (AComponent == FormMensagemGlobal) FormMensagemGlobal = nullptr;
    if (AComponent == HintGlobal) HintGlobal = nullptr;
}

void TFormModulo::FormCreate(classes::TObject* Sender) {
    TFormORVEX::FormCreate(Sender);
    Position = poScreenCenter;
    UltimoUsuario = 0;
    CodigoModulo = 0;

    for (int i = 0; i < classes::DataModuleCount(); ++i) {
        classes::TDataModule* dm = classes::DataModuleAt(i);
        // The data module named "DM_Seguranca" is matched without regard to case. Its
        // "Rs_Seguranca" server, when present, becomes the access dataset's server, and the search
        // stops at the first such module.
        if (dm->Name().compare(QLatin1String("DM_Seguranca"), Qt::CaseInsensitive) != 0) continue;
        if (auto* rs = dynamic_cast<TOxRemoteServer*>(dm->FindComponent(QStringLiteral("Rs_Seguranca"))))
            CL_Comp_Usuario_->SetServidorRemoto(rs);
        break;
    }

    // The query window is made by class name, only if that class is registered and only once
    // across windows. An object that turns out not to be a form is deleted.
    if (!FormCxConsultaGlobal && classes::GetClass(QStringLiteral("TFormCxConsulta"))) {
        classes::TComponent* c = classes::CreateComponent(QStringLiteral("TFormCxConsulta"), this);
        FormCxConsultaGlobal = dynamic_cast<ui::TForm*>(c);
        if (!FormCxConsultaGlobal) delete c;
    }
    if (!FormMensagemGlobal) FormMensagemGlobal = new TFormMensagem(this);
    // Another owner's shared windows may go before this window does.
    if (FormCxConsultaGlobal && FormCxConsultaGlobal->Owner() != this) FormCxConsultaGlobal->FreeNotification(this);
    if (FormMensagemGlobal->Owner() != this) FormMensagemGlobal->FreeNotification(this);

    // Each module window's creation points HintGlobal at a new hint owned by that window.
    HintGlobal = new TOxHint(this);
    HintGlobal->OnShowHint = [this](classes::TObject* s, String& h, bool& pode, THintInfo& info) {
        MostraHint(s, h, pode, info);
    };
    HintGlobal->MostraHintControles = MostraInfoControles;
}

void TFormModulo::MostraHint(classes::TObject*, String& HintStr, bool&, THintInfo&) {
    if (!MostraInfoControles || !ListaHintsInfo) return;
    // Collects each distinct hint that carries a "Name: " line into ListaHintsInfo.
    if (HintStr.contains(QLatin1String("Name: ")) && ListaHintsInfo->IndexOf(HintStr) < 0) ListaHintsInfo->Add(HintStr);
}

// ------------------------------------------------------------ rights

void TFormModulo::SetParametroModulo(const String& Texto) { ParametroModulo = Texto; }

void TFormModulo::CarregaPermissoes() {
    const ChavePermissoes chave{SistemaModulo, LinhaSistema, usuarioAtual(), filialAtual(), ComponentesAdicionais};
    // The rows are kept while the dataset is open and either a lift is in progress, or the key
    // matches both the last load and this window's own load. For example, a change of user from 5
    // to 7 forces a reload.
    if (CL_Comp_Usuario_->Active() && (mantemPermissoes_ || (chave == chaveCarregada && chave == chavesJanelas[this])))
        return;
    CL_Comp_Usuario_->Close();
    // The dataset uses the security server when FormCreate found one, otherwise the default
    // server.
    if (!CL_Comp_Usuario_->ServidorRemoto()) CL_Comp_Usuario_->SetServidorRemoto(ServidorPadrao);
    auto par = [](const char* nome, const Variant& valor) { return Variant::Of({Variant(QString::fromLatin1(nome)), valor}); };
    // The system is passed as both the start and the end of the range, so only that one system's
    // rows come back.
    CL_Comp_Usuario_->SetParametros(Variant::Of({par("GRU_IN_CODIGO", chave.Usuario), par("ORG_IN_CODIGO", chave.Filial),
                                                 par("SIS_IN_CODIGOINI", chave.Sistema),
                                                 par("SIS_IN_CODIGOFIN", chave.Sistema),
                                                 par("LIN_IN_CODIGO", chave.Linha),
                                                 par("PCOMPADD", chave.Adicionais)}));
    CL_Comp_Usuario_->Open();
    chaveCarregada = chave;
    chavesJanelas[this] = chave;
}

template <class F>
void TFormModulo::percorre(const String& Filtro, F&& f) {
    TOxClientDataSet* d = CL_Comp_Usuario_;
    d->SetFilter(Filtro);
    d->SetFiltered(true);
    try {
        // The filter is always removed afterwards, also when f throws, so other code sees the rows
        // unfiltered.
        for (d->First(); !d->Eof(); d->Next()) f(d);
    } catch (...) {
        d->SetFiltered(false);
        d->SetFilter(String());
        throw;
    }
    d->SetFiltered(false);
    d->SetFilter(String());
}

void TFormModulo::AplicaPermissoesForm(ui::TForm* Form, bool Aplica) {
    CarregaPermissoes();
    int id = 0;
    // Forms that are not TFormORVEXPrim use form id 0.
    if (auto* prim = dynamic_cast<TFormORVEXPrim*>(Form)) id = prim->FormID;
    const auto q = [](const char* t) { return rtl::QuotedStr(QString::fromLatin1(t)); };
    const String um = QStringLiteral("(FORM_IN_CODIGO = %1) AND (COM_ST_TIPO = %2)");
    // The three passes are tabs, then buttons and controls, then menu items, actions and
    // sub-items. For id 12, the first filter reads (FORM_IN_CODIGO = 12) AND (COM_ST_TIPO = 'TS').
    const std::pair<String, String> passos[] = {
        {um.arg(id).arg(q("TS")), QStringLiteral("TS")},
        {um.arg(id).arg(q("BO")), QStringLiteral("BO")},
        {QStringLiteral("(FORM_IN_CODIGO = %1) AND ((COM_ST_TIPO = %2) OR (COM_ST_TIPO = %3) OR (COM_ST_TIPO = %4))")
             .arg(id)
             .arg(q("MI"), q("AC"), q("SI")),
         QStringLiteral("MI")},
    };
    for (const auto& [filtro, tipo] : passos)
        percorre(filtro, [&, tipo = tipo](TOxClientDataSet* d) {
            // When applying, only rows marked "N" act, and they hide their component. When
            // lifting, every row's component is shown again.
            if (Aplica && d->FieldByName(QStringLiteral("CAC_BO_VISIBLE"))->AsString() != QLatin1String("N")) return;
            classes::TComponent* c = Form->FindComponent(d->FieldByName(QStringLiteral("COM_ST_COMPNAME"))->AsString());
            if (c && aceitaTipo(tipo, c)) mostra(c, !Aplica);
        });
}

void TFormModulo::AplicaPermissoesDataSets(bool Aplica) {
    CarregaPermissoes();
    percorre(QStringLiteral("COM_ST_TIPO = ") + rtl::QuotedStr(QStringLiteral("CL")), [Aplica](TOxClientDataSet* d) {
        const String nome = d->FieldByName(QStringLiteral("COM_ST_COMPNAME"))->AsString();
        const int ponto = nome.indexOf(QLatin1Char('.'));
        // Rows are named "DataModule.DataSet". A name without a dot is skipped.
        if (ponto < 0) return;
        const String modulo = somenteLetrasMaiusculas(nome.left(ponto));
        // The dataset part is everything after the first dot, up to 100 characters.
        const String conjunto = nome.mid(ponto + 1, 100);
        auto sim = [d](const char* campo) { return d->FieldByName(QString::fromLatin1(campo))->AsString() == QLatin1String("S"); };
        for (int i = 0; i < classes::DataModuleCount(); ++i) {
            classes::TDataModule* dm = classes::DataModuleAt(i);
            if (somenteLetrasMaiusculas(dm->Name()) != modulo) continue;
            auto* cds = dynamic_cast<TOxClientDataSet*>(dm->FindComponent(conjunto));
            if (!cds) continue;
            if (!Aplica) {
                // Lifting grants all four rights, 15.
                cds->SetAcesso(15);
            } else {
                // The rights add up as query 1, insert 2, edit 4 and delete 8. For example, S for
                // query and edit only gives 1 + 4 = 5.
                cds->SetAcesso(static_cast<uint8_t>((sim("CAC_BO_CONSULTAR") ? 1 : 0) + (sim("CAC_BO_INSERIR") ? 2 : 0) +
                                                    (sim("CAC_BO_EDITAR") ? 4 : 0) + (sim("CAC_BO_APAGAR") ? 8 : 0)));
            }
        }
    });
}

template <class F>
void TFormModulo::paraCadaFormDoSistema(F&& f) {
    // Only module-framework forms of this window's system are visited.
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* form = dynamic_cast<TFormORVEX*>(Screen->Forms(i)); form && form->Sistema == SistemaModulo) f(form);
}

void TFormModulo::AtualizaOrganizacao() {
    const int usuario = usuarioAtual();
    // Nothing happens while the user is unchanged. A user 0 at start, matching UltimoUsuario, is a
    // no-op as well.
    if (usuario == UltimoUsuario) return;
    // The lift undoes the rows applied last, so it must not reload them for the new user first.
    mantemPermissoes_ = true;
    try {
        paraCadaFormDoSistema([this](TFormORVEX* f) { AplicaPermissoesForm(f, false); });
        AplicaPermissoesDataSets(false);
    } catch (...) {
        mantemPermissoes_ = false;
        throw;
    }
    mantemPermissoes_ = false;
    // Only after the lift are the new user's rows loaded and applied, to datasets first and then
    // to forms.
    CarregaPermissoes();
    AplicaPermissoesDataSets(true);
    paraCadaFormDoSistema([this](TFormORVEX* f) { AplicaPermissoesForm(f, true); });
    // Recorded last, so a failure part way leaves the user marked as not yet applied.
    UltimoUsuario = usuario;
}

void TFormModulo::VerificaPermissaoForm(ui::TForm*, QWidget*, int FormID) {
    // Records the caller's form id even when access is refused below. When no rows are loaded, no
    // check is made.
    FormIDChamador = FormID;
    if (CL_Comp_Usuario_->Active()) {
        bool recusado = false;
        percorre(QStringLiteral("(FORM_IN_CODIGO = %1) AND (COM_ST_TIPO = %2)").arg(FormID).arg(rtl::QuotedStr(QStringLiteral("FM"))),
                 [&recusado](TOxClientDataSet* d) {
                     if (d->FieldByName(QStringLiteral("CAC_BO_VISIBLE"))->AsString() == QLatin1String("N")) recusado = true;
                 });
        // Any "FM" row for the form marked "N" refuses the form by throwing. The caller's module
        // and system are then not recorded.
        if (recusado) throw EOxError(QString::fromUtf8(MensagemNaoAutorizado));
    }
    ModuloChamador = Modulo;
    SistemaChamador = SistemaModulo;
}

void TFormModulo::FechaModulo(int) {}

// ------------------------------------------------------------ period

void TFormModulo::LegendasAno(const String& Proximo, const String& Anterior) {
    mi_ProxAno->Caption = Proximo;
    mi_PrevAno->Caption = Anterior;
}

void TFormModulo::ClicaMes(int Posicao) {
    // Clicking the item runs MesClick, so choosing a month in code behaves exactly like choosing
    // it from the menu. Indexes outside 0 to 11 are ignored.
    if (Posicao >= 0 && Posicao < 12) Pm_Meses->Items(Posicao)->Click();
}

void TFormModulo::MesClick(classes::TObject* Sender) {
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item) return;
    if (DM_Geral) DM_Geral->SetMes(static_cast<uint16_t>(item->Tag()));
    // Radio items of one group: one mark at a time.
    if (TMenuItem* pai = item->Parent())
        for (int i = 0; i < pai->Count(); ++i)
            if (pai->Items(i)->RadioItem && pai->Items(i)->GroupIndex == item->GroupIndex) pai->Items(i)->Checked = false;
    item->Checked = true;
}

void TFormModulo::AnoClick(classes::TObject* Sender) {
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item || !DM_Geral) return;
    bool ok = false;
    // The accelerator "&" is stripped before parsing. A caption that is not a number leaves the
    // year unchanged.
    const int ano = String(item->Caption).remove(QLatin1Char('&')).toInt(&ok);
    if (ok) DM_Geral->SetAno(static_cast<uint16_t>(ano));
}

// ------------------------------------------------------------ show and close

void TFormModulo::FormShow(classes::TObject* Sender) {
    TFormORVEX::FormShow(Sender);
    TOxLoadBalance* lb = OxLoadBalance();
    // The server is told only when the load balancer is connected and the module has a code.
    // Module 1 reports only while ContaJanelasPrincipais returns 0.
    if (!lb || !lb->Connected || CodigoModulo == 0) return;
    if (CodigoModulo == 1 && ContaJanelasPrincipais() != 0) return;
    ChamaServidor(DM_Geral ? DM_Geral->Rs_Orvex2000 : ServidorPadrao,
                  {Variant(68), Variant(CodigoModulo), Variant(true), Variant(SessaoRemota())});
}

void TFormModulo::FormCloseQuery(classes::TObject*, bool& CanClose) {
    CanClose = true;
    for (int i = Screen->FormCount() - 1; i >= 0; --i) {
        // Closing a form can free it and shrink the screen's list, so an index past the new end is
        // skipped.
        if (i >= Screen->FormCount()) continue;
        TCustomForm* f = Screen->Forms(i);
        // Only this window's own visible forms are closed. CanClose itself always stays true.
        if (f != this && f->Owner() == this && f->Visible()) f->Close();
    }
    FechaModulo(usuarioAtual());
    TOxLoadBalance* lb = OxLoadBalance();
    if (lb && lb->Connected && CodigoModulo != 1)
        ChamaServidor(DM_Geral ? DM_Geral->Rs_Orvex2000 : ServidorPadrao, {Variant(50), Variant(CodigoModulo)});
}

void TFormModulo::FormClose(classes::TObject* Sender, TCloseAction& Action) {
    TFormORVEX::FormClose(Sender, Action);
    // The main form is told which module closed, when it is a TFormORVEXPrim.
    if (auto* principal = Application ? dynamic_cast<TFormORVEXPrim*>(Application->MainForm()) : nullptr)
        principal->ModuloFechado(this);
}

void TFormModulo::TopicosAjuda(classes::TObject*) { FormHelp(3, 0); }

// Registering the class lets it be created by name, in the same way FormCreate creates
// TFormCxConsulta.
void RegistraFormModulo() { classes::RegisterComponentClass<TFormModulo>(); }
