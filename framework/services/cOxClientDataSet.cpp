/*
 * Adds the framework's rules to the platform client dataset. Providers are asked from the remote
 * server with opcode requests (9 get, 10 release, 56 register SQL). Each server operation (field
 * definitions, fetch, move, data request, apply, execute) runs inside noServidor, which
 * reconnects, lets the failure classifier decide on another try and may renew a provider the
 * server rejected. The flags repetindo_, reabreAposBusca_ and provedorSemCursor_ link that loop to
 * the reopens of fetches and moves. Parameters and new-record keys come from masters and the
 * padrão. Access bits gate each edit, packets can be cached on disk, and proportional values are
 * kept totalled against a master's base value.
 */
#include "framework/services/cOxClientDataSet.h"

#include "framework/services/cOxAppServer.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxGravacaoIncerta.h"
#include "framework/services/cUtil.h"
#include "classes/Published.h"
#include "remoting/Exceptions.h"
#include "framework/services/cOxJanelas.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <mutex>

using data::TField;
using rtl::Variant;

// Process-wide settings: UsaCache and PastaCache enable the on-disk packet cache and give its
// folder, and TamanhoPacote is the packet size set on datasets that have no master.
bool UsaCache = false;
String PastaCache;
uint16_t TamanhoPacote = 100;

namespace {

using Trava = std::lock_guard<std::recursive_mutex>;

using Restaura = RestauraFlag;


// Empty pieces are dropped before trimming, so a blank piece stays as an empty name: "A; ;B" gives
// ["A", "", "B"].
QStringList lista(const String& texto) {
    QStringList r;
    for (const String& s : texto.split(QLatin1Char(';'), Qt::SkipEmptyParts)) r << s.trimmed();
    return r;
}

bool contemSemCaixa(const String& texto, const char* trecho) {
    return texto.contains(QLatin1String(trecho), Qt::CaseInsensitive);
}

// Rounds to four decimals, e.g. 1.23456 becomes 1.2346. Totals are kept at this precision so that
// repeated sums do not drift.
double moeda(double v) { return std::round(v * 10000.0) / 10000.0; }

// The types for which GeraChaves will generate a key.
bool numerico(data::TFieldType t) {
    switch (t) {
    case data::ftSmallint: case data::ftInteger: case data::ftWord: case data::ftLargeint: case data::ftAutoInc:
    case data::ftFloat: case data::ftCurrency: case data::ftBCD: case data::ftFMTBcd:
        return true;
    default: return false;
    }
}

// Strings and dates keep their type in the parameter; every other type is sent as a float.
void atribuiParametro(data::TParam& p, TField* f) {
    switch (f->DataType()) {
    case data::ftString: case data::ftFixedChar: case data::ftWideString: case data::ftFixedWideChar:
        p.SetAsString(f->AsString());
        break;
    case data::ftDate: case data::ftTime: case data::ftDateTime: case data::ftTimeStamp:
        p.SetAsDateTime(f->AsDateTime());
        break;
    default: p.SetAsFloat(f->AsFloat()); break;
    }
}

// A null dataset counts as not editing.
bool emEdicao(data::TDataSet* ds) {
    return ds && (ds->State() == data::dsEdit || ds->State() == data::dsInsert || ds->State() == data::dsSetKey);
}

// The SQL-wait cursor while a packet is fetched.
class EsperaSQL {
public:
    // Restores the previous cursor in the destructor, so a fetch that raises still puts it back.
    EsperaSQL() : antes_(Janelas().MostraEsperaSQL()) {}
    ~EsperaSQL() { Janelas().RestauraCursor(antes_); }

private:
    int antes_;
};

}  // namespace

// One of the two links on the master's base value and nature.
class TOxClientDataSet::LinkMestre : public data::TFieldDataLink {
public:
    // Called when the master record changes as a whole (nullptr field) or when the linked field
    // changes, and only while Ligado is set.
    std::function<void()> Alterado;
    // The record hooks clear this while a record is being started or edited, so the master's
    // changes do not recalculate totals half-way.
    bool Ligado = true;

protected:
    void RecordChanged(TField* field) override {
        data::TFieldDataLink::RecordChanged(field);
        if (Ligado && Alterado && (field == nullptr || field == Field())) Alterado();
    }
};

// ================================================================ construction

TOxClientDataSet::TOxClientDataSet(classes::TComponent* AOwner) : data::TClientDataSet(AOwner) {
    // Registration happens once per process, so calling it for every instance costs only the first
    // time.
    RegistraClassesOxClientDataSet();  // also for a dataset made before the start-up
    // DadoProtegido reports nothing as protected while Marcador is "DEBUG".
    Marcador = QStringLiteral("DEBUG");
    OnReconcileError = ErroAtualizacao;
    sql_ = std::make_unique<rtl::TStringList>();
    // Every change to the SQL lines, by assignment or by editing, goes through sqlAlterado.
    sql_->OnChange = [this](rtl::TStringList&) { sqlAlterado(); };
    controlType_ = std::make_unique<rtl::TStringList>();
    linkValor_ = std::make_unique<LinkMestre>();
    linkValor_->Alterado = [this] { ValorBaseAlterado(); };
    linkNatureza_ = std::make_unique<LinkMestre>();
    linkNatureza_->Alterado = [this] { NaturezaBaseAlterada(); };
    // Bits 1 read, 2 insert, 4 edit and 8 delete, as the checks in InternalInitFieldDefs and the
    // Before hooks read them: 15 grants all four.
    acesso_ = 15;
    ValidateWithMask = true;
    LimpaParametros = true;
    // -1: no search line chosen yet.
    LinhaPesquisa = -1;
}

// An open session gets the table provider back (opcode 10); a failure is ignored because the
// dataset is going away.
TOxClientDataSet::~TOxClientDataSet() {
    if (servidor_ && servidor_->Connected() && ProviderName().contains(QLatin1String(ProviderTabela))) {
        try {
            ChamaServidor(servidor_, {OpcodeRequisicao(10), Variant(ProviderName())});
        } catch (...) {
            // The provider dies with the session anyway.
        }
    }
    // Links, server and master source are detached before Close, so closing cannot reach
    // components this dataset no longer follows.
    linkValor_->SetDataSource(nullptr);
    linkNatureza_->SetDataSource(nullptr);
    SetServidorRemoto(nullptr);
    SetOxMasterSource(nullptr);
    if (Active()) Close();
}

// Forgets any freed component it points to. The app server it built for a freed server goes too,
// so no call reaches a dead connection.
void TOxClientDataSet::Notification(classes::TComponent* AComponent, classes::TOperation Operation) {
    data::TClientDataSet::Notification(AComponent, Operation);
    if (Operation != classes::opRemove) return;
    if (AComponent == oxMasterSource_) oxMasterSource_ = nullptr;
    if (AComponent == servidor_) {
        servidor_ = nullptr;
        if (appServerDoServidor_) SetAppServer(nullptr);
        appServerDoServidor_.reset();
    }
    if (AComponent == FonteLookup) FonteLookup = nullptr;
}

// The app server built for the old server is dropped here; conecta builds a new one for the new
// server on its next use.
void TOxClientDataSet::SetServidorRemoto(TOxRemoteServer* Servidor) {
    if (Servidor == servidor_) return;
    if (servidor_) servidor_->RemoveFreeNotification(this);
    if (appServerDoServidor_) SetAppServer(nullptr);
    appServerDoServidor_.reset();
    servidor_ = Servidor;
    if (Servidor) Servidor->FreeNotification(this);
}

void TOxClientDataSet::SetOxMasterSource(TOxDataSource* Fonte) {
    if (Fonte == oxMasterSource_) return;
    if (oxMasterSource_) oxMasterSource_->RemoveFreeNotification(this);
    oxMasterSource_ = Fonte;
    if (Fonte) Fonte->FreeNotification(this);
}

// Drops one trailing ';': "A;B;" becomes "A;B".
void TOxClientDataSet::SetPkFields(const String& Valor) {
    pkFields_ = Valor.endsWith(QLatin1Char(';')) ? Valor.left(Valor.size() - 1) : Valor;
}

// The trailing ';' matters here: AplicaPadrao and PreencheChavesMestre count the parts, so "X;Y;"
// would read as three parts instead of two.
void TOxClientDataSet::SetFieldPadrao(const String& Valor) {
    fieldPadrao_ = Valor.endsWith(QLatin1Char(';')) ? Valor.left(Valor.size() - 1) : Valor;
}

// Unchanged text keeps the dataset open; a real change closes it before the lines are replaced.
void TOxClientDataSet::SetSQL(const rtl::TStrings& Linhas) {
    if (Linhas.Text() == sql_->Text()) return;
    Close();
    sql_->Assign(Linhas);  // the change handler does the rest
}

// SolicitaProvider turns LimpaParametros off around its SQL change, so the parameters it relies on
// survive.
void TOxClientDataSet::sqlAlterado() {
    Close();
    CommandText = sql_->Text();
    if (LimpaParametros) Params().Clear();
}

const classes::TClassInfo* TOxClientDataSet::GetFieldClass(data::TFieldType Tipo) const {
    return RetornaClasseCampoOx(this, Tipo);
}

// ================================================================ server

void TOxClientDataSet::conecta() {
    // Does nothing at design time. An app server set from elsewhere is kept; only a dataset
    // without one gets a provider over servidor_.
    if (!servidor_ || HasState(classes::csDesigning)) return;
    servidor_->SetConnected(true);
    if (!HasAppServer()) {
        appServerDoServidor_ = std::make_shared<TOxProvedorRemoto>(servidor_);
        SetAppServer(appServerDoServidor_.get());
    }
}

// Used after a failure, so an error while disconnecting must not replace that failure.
void TOxClientDataSet::desconecta() {
    if (!servidor_) return;
    try {
        servidor_->SetConnected(false);
    } catch (...) {
        // The failure being handled is the one that matters.
    }
}

namespace {

// A lookup's provider request that only reads: "E", "P", "L", "M" and "SQLAtual".
bool comandoDeLeitura(const Variant& Dados) {
    // Looks only at the array's first element, compared without case.
    if (!Dados.IsArray() || Dados.Count() == 0) return false;
    const String c = rtl::VarToStr(Dados[Dados.LowBound()]).toUpper();
    return c == QLatin1String("E") || c == QLatin1String("P") || c == QLatin1String("L") || c == QLatin1String("M") ||
           c == QLatin1String("SQLATUAL");
}

}  // namespace

// Runs corpo and, when it raises, decides whether to run it again. tentativas and renovar belong
// to this one outer call, so the classifier sees every failure of one request together and the
// provider is renewed at most once. corpo receives true once the provider should be renewed before
// it runs again.
template <class Corpo>
auto TOxClientDataSet::noServidor(const Regra& R, Corpo corpo) -> decltype(corpo(false)) {
    // Only the outermost loop judges a failure: a fetch made inside an open
    // or a move leaves it to that operation, so no failure is counted twice.
    if (repetindo_) {
        conecta();
        return corpo(false);
    }
    // Restores repetindo_ on every exit, so an operation started after this one judges its own
    // failures again.
    RestauraFlag dentro(repetindo_);
    repetindo_ = true;
    // The classifier's count for this request; it grows only inside RepeteAposFalhaServidor.
    int tentativas = 0;
    bool renovar = false;
    while (true) {
        try {
            conecta();
            return corpo(renovar);
        } catch (const rtl::Exception& e) {
            // A failure known only by its text may have followed a save the
            // server kept: the user is asked before it goes again.
            if (R.PerguntaAntesDeRepetir && tentativas == 0) tentativas = 1;
            // What reaches here with a lost reply only read: it may be sent again.
            const bool leitura = remoting::RequestMayHaveRun(e);
            const EOxNaoExecutado repetivel(e.Message);
            // A request the classifier ended is a failure, never an empty success.
            if (RepeteAposFalhaServidor(servidor_, leitura ? static_cast<const rtl::Exception&>(repetivel) : e,
                                        tentativas)) {
                if (R.AoReconectar) R.AoReconectar();
                continue;
            }
            // A failure that names a provider gets one more pass with a new provider, and only
            // when the rule allows it.
            if (R.RenovaProvider && !renovar && erroProvider(e)) {
                renovar = true;
                continue;
            }
            // Rethrows the original failure, not the EOxNaoExecutado built for the classifier.
            throw;
        }
    }
}

// Only a dataset that asked for a base provider can renew one; the message must mention the query
// provider or the table provider.
bool TOxClientDataSet::erroProvider(const rtl::Exception& E) const {
    return !BaseProvider.isEmpty() && (contemSemCaixa(E.Message, "RDM_PR_CONSULTA") || contemSemCaixa(E.Message, ProviderTabela));
}

// Only a closed dataset with no provider, no held data and a known owner and table gets one. It
// asks opcode 9 with the base, owner and table, falling back to ServidorPadrao when no server is
// set.
void TOxClientDataSet::providerTabela() {
    if (!ProviderName().isEmpty() || HoldsData() || TableOwner.isEmpty() || TableName.isEmpty()) return;
    if (!servidor_) SetServidorRemoto(ServidorPadrao);
    if (!servidor_) throw EOxError(QStringLiteral("Nenhum servidor definido para o dataset ") + Name());
    BaseProvider = QLatin1String(ProviderTabela);
    const Variant r = ChamaServidor(servidor_, {OpcodeRequisicao(9), Variant(BaseProvider), Variant(TableOwner), Variant(TableName)});
    SetProviderName(rtl::VarToStr(r));
}

// Igualdade chooses an exact match of the table provider over a substring match. Returns true when
// an open dataset got a new name through ReplaceProvider, so its rows need reading again, and
// false when a closed dataset was simply given a provider.
bool TOxClientDataSet::renovaProvider(bool Igualdade) {
    const bool tabela = Igualdade ? BaseProvider == QLatin1String(ProviderTabela)
                                  : BaseProvider.contains(QLatin1String(ProviderTabela));
    if (Active()) {
        // Open, it may hold changes the user has not saved: only the name changes.
        if (!servidor_) SetServidorRemoto(ServidorPadrao);
        if (!servidor_) throw EOxError(QStringLiteral("Nenhum servidor definido para o dataset ") + Name());
        const Variant r = tabela ? ChamaServidor(servidor_, {OpcodeRequisicao(9), Variant(BaseProvider), Variant(TableOwner), Variant(TableName)})
                                 : ChamaServidor(servidor_, {OpcodeRequisicao(9), Variant(BaseProvider)});
        // A non-table answer must be an array [name, SQL]; while open only the name is used, so
        // the SQL in use stays.
        if (!tabela && (!r.IsArray() || r.Count() < 2))
            throw EOxError(QStringLiteral("Resposta inválida ao pedir o provider ") + BaseProvider);
        ReplaceProvider(rtl::VarToStr(tabela ? r : r[r.LowBound()]));
        return true;
    }
    // Closed: the name is cleared first because providerTabela only asks when there is none.
    if (tabela) {
        SetProviderName(String());
        providerTabela();
    } else {
        SolicitaProvider(BaseProvider);
    }
    return false;
}

// Only a table provider whose name is found whole in a "not found" message counts as forgotten,
// and only when there is a server and a known owner and table.
bool TOxClientDataSet::ProviderEsquecido(const rtl::Exception& E) const {
    const String nome = ProviderName();
    if (nome.isEmpty() || !servidor_ || TableOwner.isEmpty() || TableName.isEmpty() ||
        !nome.toUpper().startsWith(QLatin1String(ProviderTabela)) ||
        (!E.Message.contains(QLatin1String("not found"), Qt::CaseInsensitive) &&
         !E.Message.contains(QStringLiteral("não encontrado"), Qt::CaseInsensitive)))
        return false;
    // The name whole: PR_OXFASTSCRIPT_1 is not forgotten when PR_OXFASTSCRIPT_12 is.
    for (qsizetype i = E.Message.indexOf(nome, 0, Qt::CaseInsensitive); i >= 0;
         i = E.Message.indexOf(nome, i + 1, Qt::CaseInsensitive)) {
        const qsizetype fim = i + nome.size();
        if (fim == E.Message.size() || !(E.Message[fim].isLetterOrNumber() || E.Message[fim] == QLatin1Char('_'))) return true;
    }
    return false;
}

// The new provider has no cursor and does not know the command, so it is flagged as cursorless and
// given the SQL again before the apply is repeated.
bool TOxClientDataSet::RenovaProviderEsquecido(const rtl::Exception& E) {
    if (!ProviderEsquecido(E)) return false;
    const Variant r = ChamaServidor(servidor_, {OpcodeRequisicao(9), Variant(QLatin1String(ProviderTabela)), Variant(TableOwner), Variant(TableName)});
    ReplaceProvider(rtl::VarToStr(r));
    provedorSemCursor_ = true;
    RegistraSQLProvider();
    return true;
}

// Asks for provider BaseProvider; Nome is used only when BaseProvider is still empty. The answer
// is [name, SQL]. The old table provider is released after the request, while its name is still
// current.
void TOxClientDataSet::SolicitaProvider(const String& Nome) {
    if (Active()) Close();
    Restaura r(LimpaParametros);
    // Setting the SQL below fires sqlAlterado, which would otherwise clear the parameters; the
    // flag is restored on exit.
    LimpaParametros = false;
    if (BaseProvider.isEmpty()) BaseProvider = Nome;
    if (!servidor_) SetServidorRemoto(ServidorPadrao);
    if (!servidor_) throw EOxError(QStringLiteral("Nenhum servidor definido para o dataset ") + Name());
    const Variant resposta = ChamaServidor(servidor_, {OpcodeRequisicao(9), Variant(BaseProvider)});
    if (ProviderName().contains(QLatin1String(ProviderTabela))) {
        try {
            ChamaServidor(servidor_, {OpcodeRequisicao(10), Variant(ProviderName())});
        } catch (...) {
            // Releasing is a courtesy to the server.
        }
    }
    if (!resposta.IsArray() || resposta.Count() < 2)
        throw EOxError(QStringLiteral("Resposta inválida ao pedir o provider ") + BaseProvider);
    const int lo = resposta.LowBound();
    SetProviderName(rtl::VarToStr(resposta[lo]));
    sql_->SetText(rtl::VarToStr(resposta[lo + 1]));
}

// Registers the current command with the table provider (opcode 56), so a provider asked for a
// table runs this dataset's SQL.
void TOxClientDataSet::RegistraSQLProvider() {
    if (!ProviderName().toUpper().contains(QLatin1String(ProviderTabela)) || !servidor_ || TableOwner.isEmpty() ||
        TableName.isEmpty())
        return;
    ChamaServidor(servidor_, {OpcodeRequisicao(56), Variant(ProviderName()), Variant(TableOwner), Variant(TableName), Variant(CommandText)});
}

// ================================================================ parameters

int IndiceParametro(data::TClientDataSet* DataSet, const String& Nome) {
    // Matches names without case; -1 when no parameter has the name.
    for (int i = 0; i < DataSet->Params().Count(); ++i)
        if (DataSet->Params()[i].Name.compare(Nome, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A missing parameter is created as an input of unknown type, so callers can always set a value on
// the result.
data::TParam& ParametroPorNome(data::TClientDataSet* DataSet, const String& Nome) {
    const int i = IndiceParametro(DataSet, Nome);
    if (i >= 0) return DataSet->Params()[i];
    return DataSet->Params().CreateParam(data::ftUnknown, Nome, data::ptInput);
}

// Each element must itself be a pair [name, value], e.g. [["ID", 5], ["NOME", "X"]] sets ID to 5
// and NOME to "X". Elements that are not arrays of at least two are skipped.
void TOxClientDataSet::SetParametros(const Variant& Valores) {
    if (Valores.IsNull()) return;
    const Variant v = Valores.IsArray() ? Valores : Variant::Of({Valores});
    for (int i = v.LowBound(); i <= v.HighBound(); ++i) {
        const Variant& par = v[i];
        if (!par.IsArray() || par.Count() < 2) continue;
        ParametroPorNome(this, rtl::VarToStr(par[par.LowBound()])).SetValue(par[par.LowBound() + 1]);
    }
}

// FieldPadrao has two forms. "Campo;Texto" sets the parameter named "Padrao" from the text's
// padrão; "ParamCodigo;ParamPadrao;53" sets ParamCodigo to 53 and ParamPadrao to the padrão of
// table 53. The keys of both masters then fill parameters by position, under KeyFields when it is
// given.
void TOxClientDataSet::AplicaPadrao() {
    const QStringList partes = fieldPadrao_.split(QLatin1Char(';'));
    // An empty FieldPadrao splits into one part, so neither branch runs.
    if (!fieldPadrao_.isEmpty() && partes.size() == 2) {
        ParametroPorNome(this, QStringLiteral("Padrao")).SetAsInteger(RetornaPadraoTexto(this, partes[1]));
    } else if (partes.size() == 3) {
        const int codigo = partes[2].trimmed().toInt();
        ParametroPorNome(this, partes[0].trimmed()).SetAsInteger(codigo);
        ParametroPorNome(this, partes[1].trimmed()).SetAsInteger(RetornaPadrao(this, codigo));
    }
    if (oxMasterSource_ && oxMasterSource_->DataSet()) {
        data::TDataSet* m = oxMasterSource_->DataSet();
        if (!m->Active()) m->Open();
        String pk;
        GetPropString(m, QStringLiteral("PkFields"), pk);
        const QStringList origem = lista(pk);
        const QStringList nomes = KeyFields.isEmpty() ? origem : lista(KeyFields);
        for (int i = 0; i < origem.size() && i < nomes.size(); ++i)
            atribuiParametro(ParametroPorNome(this, nomes[i]), m->FieldByName(origem[i]));
    }
    if (MasterSource() && MasterSource()->DataSet()) {
        data::TDataSet* m = MasterSource()->DataSet();
        // A closed platform master is opened only when its server is connected and it is not the
        // query provider.
        if (!m->Active()) {
            auto* mo = dynamic_cast<TOxClientDataSet*>(m);
            auto* mc = dynamic_cast<data::TClientDataSet*>(m);
            const bool conectado = mo ? (mo->ServidorRemoto() && mo->ServidorRemoto()->Connected())
                                      : (mc && mc->RemoteServer() && mc->RemoteServer()->Connected());
            if (conectado && mc && !contemSemCaixa(mc->ProviderName(), "RDM_Pr_Consulta")) m->Open();
        }
        const QStringList origem = lista(MasterFields());
        const QStringList nomes = KeyFields.isEmpty() ? origem : lista(KeyFields);
        if (m->Active()) {
            for (int i = 0; i < origem.size() && i < nomes.size(); ++i)
                atribuiParametro(ParametroPorNome(this, nomes[i]), m->FieldByName(origem[i]));
        } else {
            // With the master still closed there is nothing to filter by, so every parameter is
            // cleared.
            Params().Clear();
        }
    }
}

// ================================================================ open, fetch, move

void TOxClientDataSet::SetActive(bool v) {
    // Forces inactive while streaming or loading, so a stored Active cannot open before its
    // properties are all read.
    if (HasState(classes::csReading) || HasState(classes::csLoading)) v = false;
    data::TClientDataSet::SetActive(v);
}

void TOxClientDataSet::InternalInitFieldDefs() {
    // Re-entry from the base class's own open path goes straight to the base.
    if (abrindo_) {
        data::TClientDataSet::InternalInitFieldDefs();
        return;
    }
    RestauraFlag a(abrindo_);
    abrindo_ = true;
    // Without the read bit, opening raises numbered error 9 with the title.
    if (!(acesso_ & 1)) throw EOxError::CreateNumero(9, Variant::Of({Variant(Titulo)}));
    // -2 asks for all rows (-1); any other non-zero size becomes TamanhoPacote (e.g. 50 becomes
    // 100 by default); 0 is kept.
    if (!MasterSource() && PacketRecords != 0 && !HoldsData()) PacketRecords = PacketRecords == -2 ? -1 : TamanhoPacote;
    Regra renova;
    renova.RenovaProvider = true;
    noServidor(renova, [this](bool renovar) {
        providerTabela();
        if (renovar) renovaProvider(false);
        data::TClientDataSet::InternalInitFieldDefs();
    });
}

void TOxClientDataSet::InternalClose() {
    provedorSemCursor_ = false;
    try {
        data::TClientDataSet::InternalClose();
    } catch (...) {
        desconecta();
    }
}

// Runs the base fetch inside the retry loop and records in reabreAposBusca_ whether the rows it
// brought belong to a new session or provider. InternalFetchMore and MoveBy read that flag.
Variant TOxClientDataSet::DoGetRecords(int Count, int& RecsOut, int Options, const String& Comando, Variant& Parametros) {
    reabreAposBusca_ = false;
    EsperaSQL espera;
    if (Options & (data::grMetaData | data::grReset)) provedorSemCursor_ = false;
    // A metadata request opens the dataset, so padrão and master parameters are applied before it
    // goes out.
    if (Options & data::grMetaData) AplicaPadrao();
    // Parameters go only when the caller passed an array or the dataset has some; otherwise an
    // empty Variant is sent.
    const bool comParametros = Parametros.IsArray() || Params().Count() > 0;
    Regra regra;
    regra.RenovaProvider = true;
    regra.AoReconectar = [this] { reabreAposBusca_ = true; };
    try {
        return noServidor(regra, [&](bool renovar) {
            // A new provider has no cursor where the old one stood.
            if (renovar && renovaProvider(true)) reabreAposBusca_ = true;
            RegistraSQLProvider();
            Variant p = comParametros ? Params().Pack() : Variant();
            Variant r = data::TClientDataSet::DoGetRecords(Count, RecsOut, Options, Comando, p);
            if (comParametros) Parametros = p;
            // Its rows began at the first: they are read anew.
            if (provedorSemCursor_) reabreAposBusca_ = true;
            provedorSemCursor_ = false;
            return r;
        });
    } catch (...) {
        // A failed fetch leaves nothing to reopen.
        reabreAposBusca_ = false;
        throw;
    }
}

// The base fetch runs first. When it came over a new session or provider, the dataset is reopened
// instead and true is returned; inside the retry loop the outer operation handles it.
bool TOxClientDataSet::InternalFetchMore() {
    const bool veio = data::TClientDataSet::InternalFetchMore();
    // A fetch of Last or Locate that went over a new session or a new
    // provider: what it brought may not follow the rows before it. A move
    // reopens by itself once its fetch is done.
    if (!reabreAposBusca_ || repetindo_) return veio;
    reabreAposBusca_ = false;
    Reopen();
    return true;
}

// Moves Distance rows. A new session or provider lost the cursor: the dataset is reopened at the
// starting mark and the move is made once more, and never more than once per pass.
int TOxClientDataSet::MoveBy(int Distance) {
    Regra regra;
    regra.RenovaProvider = true;
    // A fetch inside the move that went over a new session: its cursor is gone.
    bool reconectou = false;
    regra.AoReconectar = [&reconectou] { reconectou = true; };
    // Every reopen brings the cursor back to where the move began, and the
    // move is then made once on the new data: no row is met twice or skipped.
    if (Active()) CheckBrowseMode();
    const TMark inicio = CurrentMark();
    return noServidor(regra, [&](bool renovar) {
        if (renovar) {
            if (renovaProvider(true)) ReopenAt(PlaceOf(inicio), true);
            if (!Active()) Open();
        }
        for (int vez = 0;; ++vez) {
            const int r = data::TClientDataSet::MoveBy(Distance);
            const bool reabre = reabreAposBusca_ || reconectou;
            reabreAposBusca_ = reconectou = false;
            if (!reabre || vez > 0) return r;
            ReopenAt(PlaceOf(inicio), true);
        }
    });
}

// Data requests may be tried again, but one whose reply was lost is retried only when
// comandoDeLeitura shows it only read.
Variant TOxClientDataSet::DataRequest(const Variant& Data) {
    return noServidor(Regra{}, [&](bool) {
        try {
            return data::TClientDataSet::DataRequest(Data);
        } catch (const rtl::Exception& e) {
            // The lookup's commands read, except "S", which takes a sequence's
            // next value: that one is never taken twice.
            if (!PodeTerExecutado(e) || comandoDeLeitura(Data)) throw;
            // Drops the session and raises the uncertain-outcome error, which the retry loop never
            // sends again.
            AbandonaSessao(servidor_);
            throw EOxDesfechoIncerto(MensagemPedidoIncerto(e.Message));
        }
    });
}

// Applies the delta through the retry loop, asking the user before a repeat, and renews a
// forgotten provider at most once.
Variant TOxClientDataSet::DoApplyUpdates(const Variant& Delta, int MaxErrors, int& ErrorCount) {
    // Nothing is merged on a failure: the changes stay pending for the caller.
    Regra regra;
    regra.PerguntaAntesDeRepetir = true;
    bool renovado = false;
    return noServidor(regra, [&](bool) -> Variant {
        try {
            try {
                return data::TClientDataSet::DoApplyUpdates(Delta, MaxErrors, ErrorCount);
            } catch (const rtl::Exception& e) {
                // A provider the server no longer knows proves the apply never
                // ran: it goes once more through a new one.
                if (renovado || !RenovaProviderEsquecido(e)) throw;
                renovado = true;
                return data::TClientDataSet::DoApplyUpdates(Delta, MaxErrors, ErrorCount);
            }
        } catch (const rtl::Exception& e) {
            if (!PodeTerExecutado(e)) throw;
            // The save went out and its reply never came: it may have been
            // stored, or be stored later. Only what the server holds can say
            // it is done; it is never sent again.
            AbandonaSessao(servidor_);
            // Returns as an empty success only when ConfereGravacao finds the delta stored: a Null
            // result with ErrorCount 0 means no refused rows.
            if (ConfereGravacao(servidor_, {{this, Delta}}) != TDesfechoGravacao::Gravada)
                throw EOxDesfechoIncerto(MensagemGravacaoIncerta(e.Message));
            ErrorCount = 0;
            return Variant::Null();
        }
    });
}

// Empty SQL or a first line starting with SELECT (first six characters, any case) opens instead. A
// line such as "  SELECT" executes.
void TOxClientDataSet::ExecutaSQL() {
    const String primeira = sql_->Count() > 0 ? sql_->Get(0) : String();
    if (sql_->Count() == 0 || primeira.left(6).toUpper() == QLatin1String("SELECT")) {
        Open();
        return;
    }
    providerTabela();
    noServidor(Regra{}, [this](bool) {
        RegistraSQLProvider();
        try {
            Execute();
        } catch (const rtl::Exception& e) {
            // A command may have run although its reply never came.
            if (!PodeTerExecutado(e)) throw;
            AbandonaSessao(servidor_);
            throw EOxDesfechoIncerto(MensagemPedidoIncerto(e.Message));
        }
    });
}

// Holds the field lock and keeps AtualizandoCampos set during the lookup; it is restored
// afterwards, even on failure.
Variant TOxClientDataSet::Lookup(const String& Campos, const Variant& Valores, const String& Resultado) {
    Trava t(SecaoCriticaCampos);
    Restaura r(AtualizandoCampos);
    AtualizandoCampos = true;
    return data::TClientDataSet::Lookup(Campos, Valores, Resultado);
}

// ================================================================ cache, open, close

String TOxClientDataSet::arquivoCache() const { return PastaCache + QLatin1Char('/') + NomeArquivoCache + QStringLiteral(".DTA"); }

// Connects and keeps the session alive, loads a cached packet if there is one, then runs the
// hooks. A failure disconnects and the whole step is tried once more. The master links are bound
// after a successful open.
void TOxClientDataSet::DoBeforeOpen() {
    // LoadFromFile opens the dataset itself; the flag makes that nested open skip this work.
    if (carregandoCache_) return;
    for (int vez = 0;; ++vez) {
        try {
            if (servidor_ && !HasState(classes::csDesigning)) {
                conecta();
                EnviaKeepAlive(servidor_);
            }
            if (UsaCache && !NomeCache.isEmpty()) {
                NomeArquivoCache = NomeCache;
                if (!fieldPadrao_.isEmpty()) {
                    if (padrao_ == 0) AplicaPadrao();
                    // The cache file is kept per padrão: NomeCache "CLI" with padrão 3 reads
                    // PastaCache/CLI_3.DTA.
                    NomeArquivoCache = NomeCache + QLatin1Char('_') + QString::number(padrao_);
                }
                if (QFile::exists(arquivoCache())) {
                    Restaura r(carregandoCache_);
                    carregandoCache_ = true;
                    try {
                        LoadFromFile(arquivoCache());
                    } catch (...) {
                        // A damaged cache: the data comes from the server.
                    }
                }
            }
            if (UsaDadoProtegido && Fields().Count() > 0 && !Active()) criaCampoProtecao();
            if (OnBeforeOpen) OnBeforeOpen(this);
            data::TClientDataSet::DoBeforeOpen();
            break;
        } catch (const rtl::Exception&) {
            if (vez > 0) throw;
            desconecta();
        }
    }
    ligaLinksMestre();
}

// Scans every row with the filter off and controls disabled to find the highest sequence number.
// It fetches the rest when caching, then puts filter and controls back whether or not this raises.
void TOxClientDataSet::DoAfterOpen() {
    data::TClientDataSet::DoAfterOpen();
    ColunaProtecao.clear();
    const bool filtrado = Filtered();
    SetFiltered(false);
    DisableControls();
    try {
        IndiceOriginal = IndexFieldNames();
        UltimoSequencial = 0;
        if (TField* seq = FieldSequencial.isEmpty() ? nullptr : FindField(FieldSequencial)) {
            for (First(); !Eof(); Next())
                if (!seq->IsNull() && seq->AsInteger() > UltimoSequencial) UltimoSequencial = seq->AsInteger();
            First();
        }
        if (UsaCache && !NomeCache.isEmpty() && InternalHasMore()) FetchAll();
        CalculaTotais(false);
    } catch (...) {
        SetFiltered(filtrado);
        EnableControls();
        throw;
    }
    SetFiltered(filtrado);
    EnableControls();
    // A packet that came back exactly at LimiteRegistros rows raises numbered error 8, since more
    // rows may exist.
    if (LimiteRegistros > 0 && PacketRecords >= LimiteRegistros && RecordCount() == LimiteRegistros)
        throw EOxError::CreateNumero(8, Variant::Of({Variant(LimiteRegistros)}));
    bool algumVisivel = false;
    // With a title, fields whose label is just their field name are hidden. Without a title, or
    // with none left visible, the first field is shown.
    if (!Titulo.isEmpty())
        for (int i = 0; i < Fields().Count(); ++i) {
            TField* f = Fields()[i];
            if (f->DisplayLabel() == f->FieldName()) f->Visible = false;
            algumVisivel = algumVisivel || f->Visible;
        }
    if ((Titulo.isEmpty() || !algumVisivel) && Fields().Count() > 0) Fields()[0]->Visible = true;
    if (OnAfterOpen) OnAfterOpen(this);
}

void TOxClientDataSet::DoBeforeClose() {
    // The packet is saved before closing, while the data is still there.
    if (UsaCache && !NomeCache.isEmpty() && !NomeArquivoCache.isEmpty()) {
        try {
            SaveToFile(arquivoCache());
        } catch (...) {
            // The cache is an optimisation: a failure loses nothing.
        }
    }
    if (OnBeforeClose) OnBeforeClose(this);
    data::TClientDataSet::DoBeforeClose();
    // Undoes a grid sort appended by DefineIndiceGrid to a master-linked index, but only if the
    // index is still exactly that.
    if (!CampoOrdenado.isEmpty() && IndexFieldNames() == IndiceOriginal + QLatin1Char(';') + CampoOrdenado) {
        CampoOrdenado.clear();
        SetIndexFieldNames(IndiceOriginal);
    }
    FonteLookup = nullptr;
    if (IndexDefs().IndexOf(QStringLiteral("GridIndex")) >= 0) DeleteIndex(QStringLiteral("GridIndex"));
}

// Only the definition is stored; CreateFields builds the calculated field when the dataset makes
// default fields.
void TOxClientDataSet::AdicionaCampoCalculado(const String& Nome, data::TFieldType Tipo, int Tamanho) {
    data::TFieldDef d;
    d.Name = Nome;
    d.DataType = Tipo;
    d.Size = Tamanho;
    calculados_.push_back(d);
}

void TOxClientDataSet::CreateFields() {
    // Only when the base made the default fields: persistent fields stay as they were declared.
    const bool padrao = Fields().Count() == 0;
    data::TClientDataSet::CreateFields();
    // Copies the dictionary's "Habilitado" attribute onto framework fields; an empty or null value
    // leaves the field as it was.
    if (padrao)
        // A field the server's dictionary disables is disabled here too (searches,
        // captions and bound controls read "Habilitado").
        for (int i = 0; i < Fields().Count(); ++i)
            if (auto* campo = dynamic_cast<TOxCampo*>(Fields()[i]))
                for (const auto& [nome, valor] : Fields()[i]->Attributes)
                    if (nome.compare(QLatin1String("Habilitado"), Qt::CaseInsensitive) == 0 && !valor.IsEmptyOrNull())
                        campo->Habilitado = valor.AsBoolean();
    if (padrao)
        for (const data::TFieldDef& d : calculados_) {
            // A field of that name already present wins over the calculated definition.
            if (FindField(d.Name)) continue;
            data::TField* f = d.CreateField(this, this);
            f->SetFieldKind(data::fkCalculated);
            MarkDefaultField(f);
        }
    if (UsaDadoProtegido) criaCampoProtecao();
}

// Adds the hidden, read-only calculated CAMPO_PROTEGIDO, and only when some field's name contains
// "_BO_HASH".
void TOxClientDataSet::criaCampoProtecao() {
    if (FindField(QStringLiteral("CAMPO_PROTEGIDO"))) return;
    bool temHash = false;
    for (int i = 0; i < Fields().Count(); ++i)
        if (Fields()[i]->FieldName().toUpper().contains(QLatin1String("_BO_HASH"))) temHash = true;
    if (!temHash) return;
    auto* f = new TOxIntegerField(this);
    f->SetFieldName(QStringLiteral("CAMPO_PROTEGIDO"));
    f->SetFieldKind(data::fkCalculated);
    f->SetDisplayLabel(QStringLiteral(" "));
    f->SetDisplayWidth(3);
    f->ReadOnly = true;
    f->Visible = false;
    f->SetDataSet(this);
    MarkDefaultField(f);
}

// ================================================================ master links

void TOxClientDataSet::ligaLinksMestre() {
    // The platform master overrides the framework master. An empty field name leaves the link
    // unbound.
    auto liga = [this](LinkMestre& link, const String& campo) {
        data::TDataSource* fonte = nullptr;
        if (oxMasterSource_ && !campo.isEmpty()) fonte = oxMasterSource_;
        if (MasterSource() && !campo.isEmpty()) fonte = MasterSource();
        link.SetDataSource(fonte);
        link.SetFieldName(fonte ? campo : String());
    };
    liga(*linkValor_, FieldVlBase);
    liga(*linkNatureza_, FieldNatBase);
}

namespace {

// The master's field value: the framework's master first, the platform's overriding.
bool valorMestre(TOxDataSource* ox, data::TDataSource* ms, const String& campo, Variant& valor) {
    // Both masters are read in order, so a platform master holding the field overrides the
    // framework master's value.
    bool achou = false;
    for (data::TDataSource* s : {static_cast<data::TDataSource*>(ox), ms}) {
        if (!s || !s->DataSet() || campo.isEmpty() || !s->DataSet()->Active()) continue;
        if (TField* f = s->DataSet()->FindField(campo)) {
            valor = f->Value();
            achou = true;
        }
    }
    return achou;
}

}  // namespace

// Acts only while the master is being edited. The master's nature is inverted: "D…" gives 'C',
// anything else 'D', and empty gives 'D'.
void TOxClientDataSet::NaturezaBaseAlterada() {
    data::TDataSource* fonte = linkNatureza_->DataSource();
    if (!fonte || !emEdicao(fonte->DataSet())) return;
    Variant v;
    if (!valorMestre(oxMasterSource_, MasterSource(), FieldNatBase, v)) return;
    const String nat = rtl::VarToStr(v);
    Natureza = nat.isEmpty() ? QChar('D') : (nat.startsWith(QLatin1Char('D')) ? QChar('C') : QChar('D'));
    CalculaTotais(false);
}

// A browsing master recalculates the totals. An editing master also redistributes, but only when
// it is a framework dataset with its handlers on and its own base link bound.
void TOxClientDataSet::ValorBaseAlterado() {
    Variant v;
    if (!valorMestre(oxMasterSource_, MasterSource(), FieldVlBase, v)) return;
    ValorBase = v.IsEmptyOrNull() ? 0 : moeda(v.AsDouble());
    data::TDataSet* mestre = linkValor_->DataSource() ? linkValor_->DataSource()->DataSet() : nullptr;
    if (!mestre) return;
    if (mestre->State() == data::dsBrowse) {
        CalculaTotais(false);
    } else if (emEdicao(mestre)) {
        auto* m = dynamic_cast<TOxClientDataSet*>(mestre);
        CalculaTotais(m && m->handlersLigados_ && m->linkValor_->DataSource());
    }
}

// ================================================================ record hooks

void TOxClientDataSet::Post() {
    // Outside edit, insert or setkey the call does nothing. ValidandoPost makes DoBeforePost check
    // the required fields; Cancel clears it.
    if (State() != data::dsEdit && State() != data::dsInsert && State() != data::dsSetKey) return;
    ValidandoPost = true;
    PreencheChavesMestre();
    data::TClientDataSet::Post();
}

void TOxClientDataSet::Cancel() {
    ValidandoPost = false;
    data::TClientDataSet::Cancel();
}

void TOxClientDataSet::DoAfterClose() {
    data::TClientDataSet::DoAfterClose();
    if (OnAfterClose) OnAfterClose(this);
}
void TOxClientDataSet::DoAfterCancel() {
    data::TClientDataSet::DoAfterCancel();
    if (OnAfterCancel) OnAfterCancel(this);
}
void TOxClientDataSet::DoAfterRefresh() {
    data::TClientDataSet::DoAfterRefresh();
    if (OnAfterRefresh) OnAfterRefresh(this);
}
void TOxClientDataSet::DoAfterScroll() {
    data::TClientDataSet::DoAfterScroll();
    if (OnAfterScroll) OnAfterScroll(this);
}
void TOxClientDataSet::DoBeforeRefresh() {
    if (OnBeforeRefresh) OnBeforeRefresh(this);
    data::TClientDataSet::DoBeforeRefresh();
}
void TOxClientDataSet::DoBeforeScroll() {
    if (OnBeforeScroll) OnBeforeScroll(this);
    data::TClientDataSet::DoBeforeScroll();
}

void TOxClientDataSet::DoBeforeInsert() {
    // The user's event runs before the access check, so it runs even when insert is denied.
    if (OnBeforeInsert) OnBeforeInsert(this);
    if (!(acesso_ & 2)) throw EOxError::CreateNumero(5, Variant::Of({Variant(Titulo)}));
    data::TClientDataSet::DoBeforeInsert();
}

void TOxClientDataSet::DoAfterInsert() {
    data::TClientDataSet::DoAfterInsert();
    // Relinks the master handlers that DoOnNewRecord muted while the record was being filled.
    handlersLigados_ = linkValor_->Ligado = linkNatureza_->Ligado = true;
    if (OnAfterInsert) OnAfterInsert(this);
}

void TOxClientDataSet::DoBeforeEdit() {
    if (OnBeforeEdit) OnBeforeEdit(this);
    if (!(acesso_ & 4)) throw EOxError::CreateNumero(6, Variant::Of({Variant(Titulo)}));
    data::TClientDataSet::DoBeforeEdit();
    // Mutes the master links while the edit starts; DoAfterEdit turns them back on.
    handlersLigados_ = linkValor_->Ligado = linkNatureza_->Ligado = false;
}

void TOxClientDataSet::DoAfterEdit() {
    data::TClientDataSet::DoAfterEdit();
    handlersLigados_ = linkValor_->Ligado = linkNatureza_->Ligado = true;
    if (OnAfterEdit) OnAfterEdit(this);
}

void TOxClientDataSet::DoBeforeDelete() {
    if (OnBeforeDelete) OnBeforeDelete(this);
    if (!(acesso_ & 8)) throw EOxError::CreateNumero(7, Variant::Of({Variant(Titulo)}));
    data::TClientDataSet::DoBeforeDelete();
}

void TOxClientDataSet::DoAfterDelete() {
    data::TClientDataSet::DoAfterDelete();
    CalculaTotais(false);
    if (OnAfterDelete) OnAfterDelete(this);
}

void TOxClientDataSet::DoAfterPost() {
    data::TClientDataSet::DoAfterPost();
    CalculaTotais(false);
    if (OnAfterPost) OnAfterPost(this);
}

void TOxClientDataSet::DoBeforePost() {
    // Access is checked only for a modified record, so posting an untouched one is allowed.
    if (Modified()) {
        if (State() == data::dsInsert && !(acesso_ & 2)) throw EOxError::CreateNumero(5, Variant::Of({Variant(Titulo)}));
        if (State() == data::dsEdit && !(acesso_ & 4)) throw EOxError::CreateNumero(6, Variant::Of({Variant(Titulo)}));
    }
    if (OnBeforePost) OnBeforePost(this);
    data::TClientDataSet::DoBeforePost();
    // Required fields are checked only when the post came through Post, not through an implicit
    // post.
    if (Modified() && ValidandoPost) ValidaObrigatorios();
}

void TOxClientDataSet::DoBeforeCancel() {
    // Gives back the sequence number of a cancelled insert when it is the latest: UltimoSequencial
    // 7, and the new record holding 7, leaves 6.
    if (State() == data::dsInsert && !FieldSequencial.isEmpty())
        if (TField* f = FindField(FieldSequencial); f && !f->IsNull() && f->AsInteger() == UltimoSequencial)
            --UltimoSequencial;
    if (OnBeforeCancel) OnBeforeCancel(this);
    data::TClientDataSet::DoBeforeCancel();
}

void TOxClientDataSet::DoOnCalcFields() {
    data::TClientDataSet::DoOnCalcFields();
    if (OnCLCalcFields) OnCLCalcFields(this);
}

// Fills a new record under the field lock with the master links muted: master keys, generated
// keys, next sequence, proportional value and remaining percentage. The base value is first
// refreshed from the master.
void TOxClientDataSet::DoOnNewRecord() {
    {
        Trava t(SecaoCriticaCampos);
        Restaura r(AtualizandoCampos);
        handlersLigados_ = linkValor_->Ligado = linkNatureza_->Ligado = false;
        PreencheChavesMestre();
        // GeraChaves does nothing while AtualizandoCampos is set, so it is cleared only around
        // that call.
        AtualizandoCampos = false;
        GeraChaves();
        AtualizandoCampos = true;
        if (!FieldSequencial.isEmpty()) {
            ++UltimoSequencial;
            FieldByName(FieldSequencial)->SetAsInteger(UltimoSequencial);
        }
        Variant base;
        if (valorMestre(oxMasterSource_, MasterSource(), FieldVlBase, base))
            ValorBase = base.IsEmptyOrNull() ? 0 : moeda(base.AsDouble());
        if (!FieldVlProporcional.isEmpty()) {
            // The remainder of the base: base 100 with 70 used gives 30; an over-used base gives
            // 0.
            const double v = moeda(ValorBase - ValorUsado);
            FieldByName(FieldVlProporcional)->SetAsFloat(v < 0 ? 0 : v);
            if (!FieldNatureza.isEmpty() && !Natureza.isNull()) FieldByName(FieldNatureza)->SetAsString(String(Natureza));
        }
        if (!FieldPercentual.isEmpty()) {
            const double p = moeda(100.0 - PercentualUsado);
            FieldByName(FieldPercentual)->SetAsFloat(p < 0 ? 0 : p);
        }
    }
    data::TClientDataSet::DoOnNewRecord();
    if (OnCLNewRecord) OnCLNewRecord(this);
}

void TOxClientDataSet::DoProtegeCampos() {
    if (OnProtegeCampos) OnProtegeCampos(this);
}

// ================================================================ keys

void TOxClientDataSet::PreencheChavesMestre() {
    // Acts only on an open dataset that is inserting or editing. The framework master is copied
    // last, so it wins on shared key fields.
    if (HasState(classes::csDesigning) || !Active() || State() == data::dsBrowse) return;
    Trava t(SecaoCriticaCampos);
    auto copia = [this](data::TDataSet* m) {
        if (!m->Active()) m->Open();
        String pk;
        GetPropString(m, QStringLiteral("PkFields"), pk);
        const QStringList origem = lista(pk);
        if (origem.isEmpty()) return;
        Restaura r(AtualizandoCampos);
        AtualizandoCampos = true;
        const QStringList destino = KeyFields.isEmpty() ? origem : lista(KeyFields);
        for (int i = 0; i < origem.size() && i < destino.size(); ++i)
            FieldByName(destino[i])->SetValue(m->FieldByName(origem[i])->Value());
    };
    // The platform master is copied only when PacketRecords is not 0.
    if (MasterSource() && MasterSource()->DataSet() && PacketRecords != 0) copia(MasterSource()->DataSet());
    if (oxMasterSource_ && oxMasterSource_->DataSet()) copia(oxMasterSource_->DataSet());
    const QStringList partes = fieldPadrao_.split(QLatin1Char(';'));
    if (!fieldPadrao_.isEmpty() && partes.size() == 2) {
        // Unlike AplicaPadrao, the two-part form writes the padrão into the field named by the
        // first part.
        FieldByName(partes[0].trimmed())->SetAsInteger(RetornaPadraoTexto(this, partes[1]));
    } else if (partes.size() == 3) {
        const int codigo = partes[2].trimmed().toInt();
        FieldByName(partes[0].trimmed())->SetAsInteger(codigo);
        FieldByName(partes[1].trimmed())->SetAsInteger(RetornaPadrao(this, codigo));
    }
}

// Gives each numeric data field that has a DisplayLookup, is a primary key or not a foreign key,
// and is not the sequence field, the next key from BuscaMaxPk. The value is only ever raised, and
// AtualizandoCampos is cleared on every exit.
void TOxClientDataSet::GeraChaves() {
    if (AtualizandoCampos) return;
    Trava t(SecaoCriticaCampos);
    AtualizandoCampos = true;
    try {
        for (int i = 0; i < Fields().Count(); ++i) {
            TField* f = Fields()[i];
            if (!numerico(f->DataType()) || f->FieldKind() != data::fkData) continue;
            const bool pk = GetPropBoolean(f, QStringLiteral("PrimaryKey"));
            const bool fk = GetPropBoolean(f, QStringLiteral("ForeingKey"));
            if (fk && !pk) continue;
            auto* c = dynamic_cast<TOxCampo*>(f);
            if (!c || !c->DisplayLookup()) continue;
            if (f->FieldName().compare(FieldSequencial, Qt::CaseInsensitive) == 0) continue;
            Variant proxima;
            try {
                // The highest key plus 1, taken on the client: two users can collide.
                proxima = c->DisplayLookup()->BuscaMaxPk(f);
                if (proxima.IsEmptyOrNull()) continue;  // no key: the field is left as it is
                if (f->IsNull() || f->AsFloat() < proxima.AsDouble()) f->SetValue(proxima);
            } catch (const rtl::Exception& e) {
                // Framework errors pass unchanged; any other failure becomes numbered error 4 with
                // the field name and the key reached.
                if (dynamic_cast<const EOxError*>(&e)) throw;
                throw EOxError::CreateNumero(4, Variant::Of({Variant(f->FieldName()), proxima}));
            }
        }
    } catch (...) {
        AtualizandoCampos = false;
        throw;
    }
    AtualizandoCampos = false;
}

// ================================================================ totals

void TOxClientDataSet::CalculaTotais(bool Redistribui) {
    if (Recalculando || !Active()) return;
    Trava t(SecaoCriticaCampos);
    ValorUsado = PercentualUsado = 0;
    // The totals stay zero when the current record's first field is null.
    if (Fields().Count() == 0 || Fields()[0]->IsNull()) return;
    if (FieldVlProporcional.isEmpty() && FieldPercentual.isEmpty()) return;
    TField* fv = FieldVlProporcional.isEmpty() ? nullptr : FindField(FieldVlProporcional);
    TField* fp = FieldPercentual.isEmpty() ? nullptr : FindField(FieldPercentual);
    TField* fn = FieldNatureza.isEmpty() ? nullptr : FindField(FieldNatureza);
    Restaura r(AtualizandoCampos), rc(Recalculando);
    AtualizandoCampos = true;
    // The Edit and Post below end in DoAfterPost's CalculaTotais; Recalculando makes that call
    // return at once.
    Recalculando = true;
    if (!Redistribui) DisableControls();
    data::TBookmark marca = GetBookmark();
    auto volta = [&] {
        if (BookmarkValid(marca)) GotoBookmark(marca);
        FreeBookmark(marca);
        if (!Redistribui) EnableControls();
    };
    try {
        double debito = 0, credito = 0;
        for (First(); !Eof(); Next()) {
            if (fv) {
                if (Redistribui && fp) {
                    Edit();
                    // The value from its percentage: 25% of a base of 200 is round(5000)/100 = 50.
                    fv->SetAsFloat(std::round(fp->AsFloat() * ValorBase) / 100.0);
                    Post();
                }
                const double v = moeda(fv->AsFloat());
                ValorUsado = moeda(ValorUsado + v);
                if (fn) (fn->AsString() == QLatin1String("D") ? debito : credito) += v;
            }
            if (fp) PercentualUsado = moeda(PercentualUsado + fp->AsFloat());
        }
        if (fn) {
            // Balance on the dataset's own nature: 'D' with debits 120 and credits 20 gives 100.
            // With a base of 80 that is a Diferenca of 20, and NaturezaSaldo flips to 'C' because
            // the balance passed the base.
            const double saldo = moeda(Natureza == QLatin1Char('D') ? debito - credito : credito - debito);
            NaturezaSaldo = Natureza;
            if (saldo > 0) {
                Diferenca = moeda(std::fabs(saldo - ValorBase));
                if (saldo > ValorBase) NaturezaSaldo = Natureza == QLatin1Char('D') ? QChar('C') : QChar('D');
            } else {
                Diferenca = moeda(std::fabs(saldo + ValorBase));
            }
        } else {
            Diferenca = moeda(ValorBase - ValorUsado);
        }
        if (Redistribui && fp && fv && Diferenca != 0) {
            Last();
            Edit();
            fv->SetAsFloat(moeda(fv->AsFloat() + Diferenca));
            Post();
        }
        First();
    } catch (...) {
        volta();
        throw;
    }
    volta();
}

// ================================================================ checks and messages

void TOxClientDataSet::ValidaObrigatorios() {
    // A record with every field null passes. Otherwise a required field that is null, or holds an
    // empty string, raises numbered error 1 unless it is a primary key.
    if (!Active()) return;
    bool algum = false;
    for (int i = 0; i < Fields().Count() && !algum; ++i)
        if (!Fields()[i]->IsNull()) algum = true;
    if (!algum) return;
    for (int i = 0; i < Fields().Count(); ++i) {
        TField* f = Fields()[i];
        if (!f->Required) continue;
        const bool vazio = f->IsNull() || ((f->DataType() == data::ftString || f->DataType() == data::ftFixedChar ||
                                            f->DataType() == data::ftWideString) &&
                                           f->AsString().isEmpty());
        if (vazio && !GetPropBoolean(f, QStringLiteral("PrimaryKey")))
            throw EOxError::CreateNumero(1, Variant::Of({Variant(f->DisplayLabel()), Variant(Titulo)}));
    }
}

bool TOxClientDataSet::ConfirmaExclusao() {
    const int r = MensagemDlg(QStringLiteral("Confirma a Exclusão deste Registro?"), tmInformacao, {bmYes, bmNo});
    // The record is deleted only on Yes and when the dataset has rows.
    if (r == InfoBotaoMsg(bmYes).Resultado && !IsEmpty()) {
        Delete();
        return true;
    }
    return false;
}

bool TOxClientDataSet::DadoProtegido() {
    // ColunaProtecao caches the lookup per open (DoAfterOpen clears it). "NaoDefinido" marks a
    // table with no protection column. A record is protected when that column holds "S".
    if (!UsaDadoProtegido || ColunaProtecao == QLatin1String("NaoDefinido")) return false;
    if (ColunaProtecao.isEmpty()) {
        String coluna;
        ColunaHashProtecao(TableOwner, TableName, coluna);
        if (Marcador != QLatin1String("DEBUG") && !coluna.isEmpty() && FindField(coluna)) ColunaProtecao = coluna;
        else ColunaProtecao = QStringLiteral("NaoDefinido");
        if (ColunaProtecao == QLatin1String("NaoDefinido")) return false;
    }
    TField* f = FindField(ColunaProtecao);
    return f && f->AsString() == QLatin1String("S");
}

// ================================================================ routines

void ColunaHashProtecao(const String& Owner, const String& Tabela, String& Coluna) {
    Coluna.clear();
    if (Owner.isEmpty() || Tabela.isEmpty()) return;
    try {
        TOxClientDataSet ds;
        ds.TableOwner = QStringLiteral("SYS");
        ds.TableName = QStringLiteral("ALL_TAB_COLUMNS");
        ds.SQL().SetStringList({QStringLiteral("SELECT C.COLUMN_NAME"), QStringLiteral("  FROM ALL_TAB_COLUMNS C"),
                                QStringLiteral(" WHERE C.OWNER=:OWNER"), QStringLiteral("   AND C.TABLE_NAME=:TABLE_NAME"),
                                QStringLiteral("   AND C.COLUMN_NAME LIKE '%_BO_HASH'")});
        ParametroPorNome(&ds, QStringLiteral("OWNER")).SetAsString(Owner);
        ParametroPorNome(&ds, QStringLiteral("TABLE_NAME")).SetAsString(Tabela);
        ds.Open();
        if (!ds.IsEmpty()) Coluna = ds.FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
    } catch (...) {
        Coluna.clear();  // no protection column is the safe answer
    }
}

// Cuts from the first line containing "ORDER" (any case) to the end. ["SELECT *", "FROM T", "ORDER
// BY A"] leaves two lines and OrderBy "ORDER BY A"; the cut lines are joined with '\r'.
void RetiraOrderBy(TOxClientDataSet* DataSet, String& OrderBy) {
    OrderBy.clear();
    rtl::TStringList& sql = DataSet->SQL();
    int i = 0;
    while (i < sql.Count() && !sql.Get(i).toUpper().contains(QLatin1String("ORDER"))) ++i;
    if (i >= sql.Count()) return;
    QStringList cortadas;
    QStringList ficam;
    for (int k = 0; k < sql.Count(); ++k) (k < i ? ficam : cortadas) << sql.Get(k);
    OrderBy = cortadas.join(QLatin1Char('\r'));
    sql.SetStringList(ficam);
}

void DefineIndiceGrid(TOxClientDataSet* DataSet, const String& Campo, bool Ascendente) {
    const String indice = QStringLiteral("GridIndex");
    // Under a master the sort is appended to IndexFieldNames so the master ordering survives, and
    // Ascendente is not used there. Otherwise GridIndex is rebuilt on the one field.
    if (DataSet->MasterSource() || DataSet->OxMasterSource()) {
        if (!DataSet->IndiceOriginal.isEmpty()) {
            DataSet->SetIndexFieldNames(DataSet->IndiceOriginal + QLatin1Char(';') + Campo);
            DataSet->CampoOrdenado = Campo;
        } else {
            const QStringList atuais = lista(DataSet->IndexFieldNames());
            if (!atuais.contains(Campo, Qt::CaseInsensitive))
                DataSet->SetIndexFieldNames(atuais.isEmpty() ? Campo : DataSet->IndexFieldNames() + QLatin1Char(';') + Campo);
        }
        return;
    }
    if (DataSet->IndexDefs().IndexOf(indice) >= 0) DataSet->DeleteIndex(indice);
    DataSet->AddIndex(indice, Campo, data::ixCaseInsensitive | (Ascendente ? 0u : unsigned(data::ixDescending)));
    DataSet->SetIndexName(indice);
}

// Closes first so DoBeforeClose's save happens before the file is removed; the reopen then reads
// from the server.
void ApagaCacheReabre(TOxClientDataSet* DataSet) {
    DataSet->Close();
    if (UsaCache && !DataSet->NomeCache.isEmpty() && !DataSet->NomeArquivoCache.isEmpty())
        QFile::remove(PastaCache + QLatin1Char('/') + DataSet->NomeArquivoCache + QStringLiteral(".DTA"));
    DataSet->Open();
}

// ================================================================ published properties

void RegistraClassesOxClientDataSet() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        RegistraClassesCampos();
        using namespace classes::published;
        using C = TOxClientDataSet;
        const auto* cls = C::StaticClassInfo();
        const auto reg = [cls](classes::TPropInfo p) { classes::RegisterProperty(cls, std::move(p)); };
        reg(Str<C>(QStringLiteral("SQL"), [](const C& c) { return c.SQL().Text(); },
                   [](C& c, const String& v) { c.SQL().SetText(v); }));
        reg(Str<C>(QStringLiteral("ControlType"), [](const C& c) { return const_cast<C&>(c).ControlType().Text(); },
                   [](C& c, const String& v) { c.ControlType().SetText(v); }));
        reg(Str<C>(QStringLiteral("PkFields"), &C::PkFields, &C::SetPkFields));
        reg(Str<C>(QStringLiteral("FieldPadrao"), &C::FieldPadrao, &C::SetFieldPadrao));
        reg(Str<C>(QStringLiteral("KeyFields"), &C::KeyFields));
        reg(Str<C>(QStringLiteral("Titulo"), &C::Titulo));
        reg(Str<C>(QStringLiteral("TableName"), &C::TableName));
        reg(Str<C>(QStringLiteral("TableOwner"), &C::TableOwner));
        reg(Str<C>(QStringLiteral("FieldSequencial"), &C::FieldSequencial));
        reg(Str<C>(QStringLiteral("FieldPercentual"), &C::FieldPercentual));
        reg(Str<C>(QStringLiteral("FieldNatureza"), &C::FieldNatureza));
        reg(Str<C>(QStringLiteral("FieldUK"), &C::FieldUK));
        reg(Str<C>(QStringLiteral("FieldNatBase"), &C::FieldNatBase));
        reg(Str<C>(QStringLiteral("FieldVlBase"), &C::FieldVlBase));
        reg(Str<C>(QStringLiteral("FieldVlProporcional"), &C::FieldVlProporcional));
        reg(Str<C>(QStringLiteral("CaptionFields"), &C::CaptionFields));
        reg(Str<C>(QStringLiteral("NomeCache"), &C::NomeCache));
        reg(Int<C>(QStringLiteral("FormID"), &C::FormID));
        reg(Bool<C>(QStringLiteral("ValidateWithMask"), &C::ValidateWithMask));
        reg(Bool<C>(QStringLiteral("UsaDadoProtegido"), &C::UsaDadoProtegido));
        reg(Bool<C>(QStringLiteral("DadoProtegido"), [](const C& c) { return const_cast<C&>(c).DadoProtegido(); }, nullptr));
        reg(Object<C>(QStringLiteral("OxMasterSource"), QStringLiteral("TOxDataSource"), &C::OxMasterSource,
                      &C::SetOxMasterSource));
        reg(Object<C>(QStringLiteral("RemoteServer"), QStringLiteral("TOxRemoteServer"), &C::ServidorRemoto,
                      &C::SetServidorRemoto));
        const std::pair<const char*, data::TDataSetNotifyEvent C::*> eventos[] = {
            {"OnBeforeOpen", &C::OnBeforeOpen}, {"OnAfterOpen", &C::OnAfterOpen},
            {"OnBeforeClose", &C::OnBeforeClose}, {"OnAfterClose", &C::OnAfterClose},
            {"OnBeforeInsert", &C::OnBeforeInsert}, {"OnAfterInsert", &C::OnAfterInsert},
            {"OnBeforeEdit", &C::OnBeforeEdit}, {"OnAfterEdit", &C::OnAfterEdit},
            {"OnBeforePost", &C::OnBeforePost}, {"OnAfterPost", &C::OnAfterPost},
            {"OnBeforeCancel", &C::OnBeforeCancel}, {"OnAfterCancel", &C::OnAfterCancel},
            {"OnBeforeDelete", &C::OnBeforeDelete}, {"OnAfterDelete", &C::OnAfterDelete},
            {"OnBeforeRefresh", &C::OnBeforeRefresh}, {"OnAfterRefresh", &C::OnAfterRefresh},
            {"OnBeforeScroll", &C::OnBeforeScroll}, {"OnAfterScroll", &C::OnAfterScroll},
            {"OnCLNewRecord", &C::OnCLNewRecord}, {"OnCLCalcFields", &C::OnCLCalcFields},
            {"OnProtegeCampos", &C::OnProtegeCampos}};
        for (const auto& [nome, m] : eventos)
            reg(Event<C>(QString::fromLatin1(nome), QStringLiteral("TDataSetNotifyEvent"), m));
        classes::RegisterComponentClass<TOxClientDataSet>();
    });
}
