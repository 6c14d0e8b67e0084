/*
 * Builds and runs the general data module: the constructor makes three remote servers, the query
 * dataset on Rs_Orvex2000, the catalogue and the formula rules, then fires the creation handler
 * that sets the folder, today's period and the script data. Server calls go through Rs_Orvex2000
 * as numbered requests, and every connection of that server re-runs the version check. Period
 * setters clear each client dataset's padrão and notify the windows that implement
 * IOxJanelaPeriodo. The unit's start-up keeps one instance in DM_Geral and makes its server the
 * default; the destructor clears both globals.
 */
#include "framework/forms/uDataModuleGeral.h"

#include "framework/forms/uDataModuleGeralCatalogo.h"
#include "framework/forms/uDataModuleGeralScripts.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilErros.h"
#include "ui/Forms.h"
#include "ui/MsgCtrls.h"
#include "ui/Screen.h"

#include <QDir>
#include <QFileInfo>

using rtl::Variant;

// Set by InicializaDataModuleGeral and cleared by the destructor of the module it points to.
TDM_Geral* DM_Geral = nullptr;

namespace {

// Visits each open screen form that implements IOxJanelaPeriodo, passing the form and its
// interface.
template <class F>
void paraCadaFormulario(F&& f) {
    for (int i = 0; i < ui::Screen->FormCount(); ++i)
        if (auto* j = dynamic_cast<IOxJanelaPeriodo*>(ui::Screen->Forms(i))) f(ui::Screen->Forms(i), j);
}

// nullptr when there is no application or its main form does not implement the interface.
IOxJanelaPeriodo* janelaPrincipal() {
    return ui::Application ? dynamic_cast<IOxJanelaPeriodo*>(ui::Application->MainForm()) : nullptr;
}

// Only components owned directly by Dono are reached.
void limpaPadroesDe(classes::TComponent* Dono) {
    for (int i = 0; i < Dono->ComponentCount(); ++i)
        if (auto* ds = dynamic_cast<TOxClientDataSet*>(Dono->Components(i))) ds->SetPadraoCache(0);
}

}  // namespace

TDM_Geral::TDM_Geral(classes::TComponent* AOwner) : TDataModule(AOwner) {
    SetName(QStringLiteral("DM_Geral"));
    // Each server is owned by the module and goes with it.
    auto servidor = [this](const char* Nome, const char* Servidor) {
        auto* s = new TOxRemoteServer(this);
        s->SetName(QString::fromLatin1(Nome));
        s->ServerName = QString::fromLatin1(Servidor);
        return s;
    };
    Rs_Orvex2000 = servidor("Rs_Orvex2000", "SrvOx2000.DM_Orvex2000_Server");
    Rs_Usuario = servidor("Rs_Usuario", "SrvOx2000.DM_Usuario_Server");
    Rs_Crystal = servidor("Rs_Crystal", "SrvOx2000Crystal.DM_Crystal_Server");
    // A reconnect is checked as well, so a server that changes version between connections is
    // still caught.
    Rs_Orvex2000->AfterConnect = [this](TOxRemoteServer*) { VerificaVersao(); };

    Cl_Query = new TOxClientDataSet(this);
    Cl_Query->SetName(QStringLiteral("Cl_Query"));
    Cl_Query->SetServidorRemoto(Rs_Orvex2000);
    Cl_Query->SetProviderName(QStringLiteral("RDM_Pr_Temp"));

    CriaCatalogo(this);
    LigaRegrasFormulas(this);

    // The handlers are installed before DoCreate, so DM_GeralCreate runs inside the constructor,
    // after the servers, Cl_Query and the catalogue it relies on exist.
    OnCreate = [this](classes::TObject* s) { DM_GeralCreate(s); };
    OnDestroy = [this](classes::TObject* s) { DM_GeralDestroy(s); };
    DoCreate();
}

TDM_Geral::~TDM_Geral() {
    // The handler runs while this class's members still exist.
    const auto destroi = std::move(OnDestroy);
    // OnDestroy is emptied before the call, so it cannot run a second time through this member.
    OnDestroy = nullptr;
    if (destroi) destroi(this);
    // Globals are cleared only when they point at this instance.
    if (DM_Geral == this) DM_Geral = nullptr;
    if (ServidorPadrao == Rs_Orvex2000) ServidorPadrao = nullptr;
}

void TDM_Geral::DM_GeralCreate(classes::TObject*) {
    // "DEBUG" is among VersoesIsentas, so while this version stands a mismatch never ends the
    // program.
    SetVersao(QStringLiteral("DEBUG"));
    const String pasta = rtl::ApplicationFolder();
    QDir::setCurrent(pasta);  // a failure leaves the current folder as it was
    // This platform's separator closes the folder name.
    DiretorioExe = pasta.endsWith(QLatin1Char('/')) ? pasta : pasta + QLatin1Char('/');
    AvisaPeriodo = true;
    // Ano and Mes start at 0, so both setters see a change; FimPeriodo is computed only by SetMes,
    // since after SetAno Mes is still 0.
    int a = 0, m = 0, d = 0;
    rtl::DecodeDate(rtl::Now(), a, m, d);
    SetAno(static_cast<uint16_t>(a));
    SetMes(static_cast<uint16_t>(m));
    if (ui::Application && ui::Application->MainForm())
        ui::PostFormMessage(ui::Application->MainForm(), WM_PERIODOALTERADO, 0, 0);
    auxiliar_ = std::make_unique<rtl::TStringList>();
    // No server is contacted at creation.
    Rs_Orvex2000->SetConnected(false);
    SistemaFormulas2 = -1;
    SistemaFormulas3 = -1;
    DadosScript = new ToxDadosFS(this);
    DadosScript->SetName(QStringLiteral("DadosScript"));
    DadosScript->OnGetDados = [this](ToxDadosFS* Dados) { PreencheDadosScript(Dados); };
    // Only the file name is tested, upper-cased, so the word matches in any letter case.
    ExecutavelMarcado = QFileInfo(rtl::ApplicationExeName()).fileName().toUpper().contains(QLatin1String(MarcaExecutavel));
    RecriaFormsCache();
}

void TDM_Geral::DM_GeralDestroy(classes::TObject*) { auxiliar_.reset(); }

// ------------------------------------------------------------ server

void TDM_Geral::ConectaServidor() {
    try {
        if (!Rs_Orvex2000->Connected()) Rs_Orvex2000->SetConnected(true);
        VerificaVersao();
    } catch (const rtl::EAbort&) {
        throw;  // the version check already ended the program
    } catch (const rtl::Exception& e) {
        throw EOxError(QStringLiteral("Erro ao Conectar com o SERVIDOR DE APLICAÇÕES.\r") + e.Message);
    } catch (const std::exception& e) {
        throw EOxError(QStringLiteral("Erro ao Conectar com o SERVIDOR DE APLICAÇÕES.\r") + QString::fromUtf8(e.what()));
    }
}

void TDM_Geral::VerificaVersao() {
    // Skipped while disconnected (AfterConnect calls it again on connecting) or when SistemaVersao
    // is 343.
    if (!Rs_Orvex2000->Connected() || SistemaVersao == SistemaSemVersao) return;
    const String servidor = ChamaServidor(Rs_Orvex2000, {Variant(46)}).AsString();
    if (servidor == VersaoClient) return;
    const String isentas = QString::fromLatin1(VersoesIsentas);
    // A substring test on the upper-cased value: "debug" becomes "DEBUG" and is found in the list.
    auto isenta = [&isentas](const String& v) { return !v.isEmpty() && isentas.contains(v.toUpper()); };
    if (isenta(servidor) || isenta(VersaoClient)) return;
    // The server's text is split at its first '_': "7.2_15" gives "7.2" and "15"; without '_' the
    // third part is empty.
    const int p = servidor.indexOf(QLatin1Char('_'));
    const EOxIncompativel e = p < 0 ? EOxIncompativel::CreateVersao(VersaoClient, servidor, String())
                                    : EOxIncompativel::CreateVersao(VersaoClient, servidor.left(p), servidor.mid(p + 1));
    // Shown, the end asked for with a failure status; nothing more runs on this server.
    VerificaIncompatibilidade(e);
    // An empty EAbort is the silent abort that ConectaServidor rethrows as it is.
    throw rtl::EAbort(String());
}

// Unlike the date requests, this one does not call ConectaServidor first.
int TDM_Geral::ProximoCodigo(int Tabela) { return ChamaServidor(Rs_Orvex2000, {Variant(2), Variant(Tabela)}).AsInteger(); }

rtl::TDateTime TDM_Geral::DataHoraServidor() {
    ConectaServidor();
    return ChamaServidor(Rs_Orvex2000, {Variant(16)}).AsDate();
}

rtl::TDateTime TDM_Geral::DataLoginServidor() {
    ConectaServidor();
    return ChamaServidor(Rs_Orvex2000, {Variant(54)}).AsDate();
}

// ------------------------------------------------------------ period

void TDM_Geral::SetAno(uint16_t Valor) {
    if (Valor != Ano) {
        Ano = Valor;
        AnoPeriodo = Valor;
        paraCadaFormulario([Valor](ui::TCustomForm*, IOxJanelaPeriodo* j) {
            // For 2024 the captions are "2025" (next) and "2023" (previous).
            if (j->JanelaModulo()) j->LegendasAno(QString::number(Valor + 1), QString::number(int(Valor) - 1));
        });
        LimpaPadroes();
        avisaJanelas(true);
    }
    CalculaFimPeriodo();
}

void TDM_Geral::SetMes(uint16_t Valor) {
    // 0 becomes January before the range check; 13 raises before any field changes.
    if (Valor == 0) Valor = 1;
    if (Valor > 12) throw EOxError(QStringLiteral("Mês inválido: %1").arg(Valor));
    if (Valor != Mes) {
        Mes = Valor;
        MesPeriodo = Valor;
        LimpaPadroes();
        avisaJanelas(false);
    }
    CalculaFimPeriodo();
}

// The main form is told only while AvisaPeriodo is set; only a month change clicks the month item.
void TDM_Geral::avisaJanelas(bool DoAno) {
    if (AvisaPeriodo)
        if (IOxJanelaPeriodo* p = janelaPrincipal()) p->PeriodoAlterado();
    const int mes = Mes;
    paraCadaFormulario([DoAno, mes](ui::TCustomForm*, IOxJanelaPeriodo* j) {
        if (!j->JanelaModulo()) return;
        j->AtualizaPeriodo();
        // Month 3 clicks the item at position 2.
        if (!DoAno) j->ClicaMes(mes - 1);
    });
}

void TDM_Geral::CalculaFimPeriodo() {
    // Nothing is computed until both Ano and Mes are non-zero.
    if (Ano != 0 && Mes != 0) FimPeriodo = rtl::EncodeDate(Ano, Mes, DiasNoMes(Ano, Mes));
}

void TDM_Geral::LimpaPadroes() {
    // Every data module and every form is reached, each through its directly owned components.
    for (int i = 0; i < classes::DataModuleCount(); ++i) limpaPadroesDe(classes::DataModuleAt(i));
    for (int i = 0; i < ui::Screen->FormCount(); ++i) limpaPadroesDe(ui::Screen->Forms(i));
}

// ------------------------------------------------------------ levels

void TDM_Geral::carregaNivel(data::TClientDataSet* DataSet, std::vector<Variant> Pedido) {
    // Closed first so the dataset reopens on the reply alone.
    DataSet->Close();
    DataSet->SetData(ChamaServidor(Rs_Orvex2000, Pedido));
}

void TDM_Geral::BuscaNivel1(classes::TObject*, data::TClientDataSet* DataSet, int A, int B) {
    carregaNivel(DataSet, {Variant(22), Variant(A), Variant(B)});
}

void TDM_Geral::BuscaNivel2(classes::TObject*, data::TClientDataSet* DataSet, const std::vector<Variant>& Valores) {
    // The opcode leads the values: Valores {5, 7} sends [23, 5, 7].
    std::vector<Variant> pedido{Variant(23)};
    pedido.insert(pedido.end(), Valores.begin(), Valores.end());
    carregaNivel(DataSet, std::move(pedido));
}

void TDM_Geral::BuscaNivel3(classes::TObject*, data::TClientDataSet* DataSet, const std::vector<Variant>& Valores) {
    std::vector<Variant> pedido{Variant(24)};
    pedido.insert(pedido.end(), Valores.begin(), Valores.end());
    carregaNivel(DataSet, std::move(pedido));
}

// ------------------------------------------------------------ scripts

void TDM_Geral::PreencheDadosScript(ToxDadosFS* Dados) {
    Dados->Mes = Mes;
    Dados->Ano = Ano;
    int org = 0, fil = 0;
    // Organization and branch stay 0 unless CL_Org_Atual_ exists here, is open, has a row and the
    // fields are present and not null.
    if (TOxClientDataSet* o = DataSet(QStringLiteral("CL_Org_Atual_")); o && o->Active() && !o->IsEmpty()) {
        if (data::TField* f = o->FindField(QStringLiteral("ORG_IN_CODIGO")); f && !f->IsNull()) org = f->AsInteger();
        if (data::TField* f = o->FindField(QStringLiteral("FIL_IN_CODIGO")); f && !f->IsNull()) fil = f->AsInteger();
    }
    Dados->Organizacao = org;
    Dados->Filial = fil;
    Dados->Usuario = Usuario;
    Dados->NomeUsuario = NomeUsuario;
    Dados->ComputadorAplicacao = GetNomeComputadorAplicacao();
}

// ------------------------------------------------------------ look-ups

TOxClientDataSet* TDM_Geral::DataSet(const String& Nome) const {
    // nullptr also when a component of that name exists under another type.
    return dynamic_cast<TOxClientDataSet*>(FindComponent(Nome));
}
TOxDataSource* TDM_Geral::DataSource(const String& Nome) const {
    return dynamic_cast<TOxDataSource*>(FindComponent(Nome));
}
TOxCLookup* TDM_Geral::Lookup(const String& Nome) const { return dynamic_cast<TOxCLookup*>(FindComponent(Nome)); }

// ------------------------------------------------------------ unit start-up

void InicializaDataModuleGeral() {
    // A second call keeps the first module and its default server.
    if (DM_Geral) return;
    DM_Geral = new TDM_Geral(ui::Application);
    ServidorPadrao = DM_Geral->Rs_Orvex2000;
}

void FinalizaDataModuleGeral() {
    delete DM_Geral;  // clears DM_Geral and ServidorPadrao
}
