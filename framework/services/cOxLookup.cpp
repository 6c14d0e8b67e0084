// The lookup definition: private copies of the source's definition that fetch
// only the rows a question needs, through the provider commands.
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxAppServer.h"
#include "framework/services/cOxConfig.h"
#include "framework/services/cOxConsulta.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxFields.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilPropriedades.h"

#include <algorithm>
#include <cmath>

using data::TField;
using rtl::Variant;

// Filled by AbreConsulta just before the search window is shown; the window reads its dataset and
// options from here.
TOxDadosConsulta DadosConsulta;

namespace {

// Null until SetJanelaConsulta installs a window; while null, AbreConsulta returns false without
// showing anything.
IOxJanelaConsulta* janela_ = nullptr;


QStringList lista(const String& texto) {
    QStringList r;
    // Empty parts are dropped and each part trimmed, so "A; B;;" gives ["A", "B"].
    for (const String& s : texto.split(QLatin1Char(';'), Qt::SkipEmptyParts)) r << s.trimmed();
    return r;
}

String semPontoEVirgulaFinal(String v) {
    // Only one trailing ';' goes: "A;B;" becomes "A;B".
    if (v.endsWith(QLatin1Char(';'))) v.chop(1);
    return v;
}

String pkDe(data::TDataSet* ds) {
    String pk;
    // Read through the property, so a dataset without PkFields gives an empty string.
    GetPropString(ds, QStringLiteral("PkFields"), pk);
    return pk;
}

bool temCampo(data::TDataSet* ds, const String& nome) {
    // A field definition counts too, so a closed dataset can still answer.
    return !nome.isEmpty() && (ds->FindField(nome) || ds->FieldDefs().IndexOf(nome) >= 0);
}

String colunaChave(TField* Campo) {
    // A TOxCampo's FieldNameFK, when set, names the column in the lookup's table.
    if (auto* c = dynamic_cast<TOxCampo*>(Campo); c && !c->FieldNameFK.isEmpty()) return c->FieldNameFK;
    return Campo->FieldName();
}

// The source's index as the copies take it.
void copiaIndice(TOxClientDataSet* De, TOxClientDataSet* Para) {
    const String nome = De->IndexName();
    // An index named "GridIndex" (in any case) is not carried over; the copy takes the source's
    // index field names instead.
    if (!nome.isEmpty() && nome.compare(QLatin1String("GridIndex"), Qt::CaseInsensitive) != 0) {
        Para->SetIndexFieldNames(String());
        Para->SetIndexName(nome);
    } else {
        Para->SetIndexName(String());
        Para->SetIndexFieldNames(De->IndexFieldNames());
    }
}

// A failing locate counts as not found.
bool localiza(data::TDataSet* ds, const String& campo, const Variant& valor) {
    try {
        return ds->Locate(campo, valor);
    } catch (const rtl::Exception&) {
        return false;
    }
}

void limpaIndiceEMestre(TOxClientDataSet* ds) {
    // Leaves the copy unsorted and unlinked to any master before a request by key or sequence.
    ds->SetIndexName(String());
    ds->SetIndexFieldNames(String());
    ds->SetMasterFields(String());
}

}  // namespace

IOxJanelaConsulta* JanelaConsulta() { return janela_; }
void SetJanelaConsulta(IOxJanelaConsulta* Janela) { janela_ = Janela; }

// ================================================================ life

TOxCLookup::TOxCLookup(classes::TComponent* AOwner) : classes::TComponent(AOwner) {
    // The selection list is always made; the copies are not made at design time.
    selected_ = std::make_unique<rtl::TStringList>();
    if (AOwner && AOwner->HasState(classes::csDesigning)) return;
    // Owned by AOwner when given, so free notifications let Notification clear these pointers when
    // that owner frees the copies first.
    classes::TComponent* dono = AOwner ? AOwner : this;
    atual_ = new TOxClientDataSet(dono);
    completo_ = new TOxClientDataSet(dono);
    fonteAtual_ = new TOxDataSource(dono);
    for (classes::TComponent* c : std::initializer_list<classes::TComponent*>{atual_, completo_, fonteAtual_})
        if (dono != this) c->FreeNotification(this);
}

TOxCLookup::~TOxCLookup() {
    // Stops watching the source before the copies and the provider go.
    SetLookupSource(nullptr);
    try {
        liberaProvider();
    } catch (...) {
        // Releasing is a courtesy to the server.
    }
    // Copies already freed by their owner were nulled in Notification, so these deletes do nothing
    // for them.
    delete fonteAtual_;
    delete atual_;
    delete completo_;
}

void TOxCLookup::SetLookupSource(data::TDataSource* Fonte) {
    if (Fonte == lookupSource_) return;
    if (lookupSource_) lookupSource_->RemoveFreeNotification(this);
    lookupSource_ = Fonte;
    // Watched, so lookupSource_ is cleared if the source is freed first.
    if (Fonte) Fonte->FreeNotification(this);
}

void TOxCLookup::Notification(classes::TComponent* AComponent, classes::TOperation Operation) {
    classes::TComponent::Notification(AComponent, Operation);
    // Only removals matter: each pointer to the freed component is cleared.
    if (Operation != classes::opRemove) return;
    if (AComponent == lookupSource_) lookupSource_ = nullptr;
    if (AComponent == atual_) atual_ = nullptr;
    if (AComponent == completo_) completo_ = nullptr;
    if (AComponent == fonteAtual_) fonteAtual_ = nullptr;
}

void TOxCLookup::SetPkFields(const String& Valor) { pkFields_ = semPontoEVirgulaFinal(Valor); }
void TOxCLookup::SetPkFieldsMax(const String& Valor) { pkFieldsMax_ = semPontoEVirgulaFinal(Valor); }
void TOxCLookup::SetPrioridade(const String& Valor) { prioridade_ = semPontoEVirgulaFinal(Valor); }

// ================================================================ helpers

TOxClientDataSet* TOxCLookup::fonteOx() const {
    // nullptr when there is no source or its dataset is not a TOxClientDataSet.
    return lookupSource_ ? dynamic_cast<TOxClientDataSet*>(lookupSource_->DataSet()) : nullptr;
}

bool TOxCLookup::semServidor() const {
    TOxClientDataSet* src = fonteOx();
    // A source with no remote server and no ServidorPadrao is answered from its own rows
    // (existeLocal, maxLocal), without a request.
    return src && !src->ServidorRemoto() && !ServidorPadrao;
}

bool TOxCLookup::comCache() const {
    TOxClientDataSet* src = fonteOx();
    // The cache path needs UsaCache, a source with a NomeCache, and the full copy.
    return UsaCache && src && !src->NomeCache.isEmpty() && completo_;
}

void TOxCLookup::antesDeAbrir() {
    // Both hooks run on the copy by hand, OnBeforeOpen first, because rows come from DataRequest
    // and SetData, not from Open.
    if (atual_->OnBeforeOpen) atual_->OnBeforeOpen(atual_);
    if (atual_->BeforeOpen) atual_->BeforeOpen(atual_);
}

Variant TOxCLookup::DataRequest(const std::vector<Variant>& Valores) {
    // The values become a variant array indexed 0 to n-1.
    Variant pedido = Variant::CreateArray(0, static_cast<int>(Valores.size()) - 1);
    for (size_t i = 0; i < Valores.size(); ++i) pedido[static_cast<int>(i)] = Valores[i];
    try {
        return atual_->DataRequest(pedido);
    } catch (const rtl::Exception& e) {
        // The server restarted and no longer knows the provider: the request
        // never ran. The copy takes one of its own and sends it once more.
        if (!atual_->ProviderEsquecido(e)) throw;
    }
    // Sent again once only; a second failure propagates to the caller.
    pedeProvider();
    return atual_->DataRequest(pedido);
}

void TOxCLookup::pedeProvider() {
    // Falls back to ServidorPadrao when the copy has no server of its own.
    if (!atual_->ServidorRemoto()) atual_->SetServidorRemoto(ServidorPadrao);
    if (!atual_->ServidorRemoto()) throw EOxError(QStringLiteral("Nenhum servidor definido para o Lookup ") + Name());
    atual_->BaseProvider = QLatin1String(ProviderTabela);
    // Opcode 9 with the table provider's name, owner, table and SQL; the reply is the new
    // provider's name, which liberaProvider releases later because providerProprio_ is set.
    const Variant r = ChamaServidor(atual_->ServidorRemoto(),
                                    {OpcodeRequisicao(9), Variant(QString::fromLatin1(ProviderTabela)), Variant(atual_->TableOwner),
                                     Variant(atual_->TableName), Variant(atual_->SQL().Text())});
    atual_->SetProviderName(rtl::VarToStr(r));
    providerProprio_ = true;
}

void TOxCLookup::envia(const std::vector<Variant>& Valores) {
    // For table providers, OnAfterOpen is held off while SetData loads the reply, and it is put
    // back on every way out.
    const bool guarda = atual_->ProviderName().contains(QLatin1String(ProviderTabela));
    const data::TDataSetNotifyEvent depois = atual_->OnAfterOpen;
    if (guarda) atual_->OnAfterOpen = nullptr;
    try {
        const Variant resposta = DataRequest(Valores);
        atual_->SetData(resposta);
    } catch (...) {
        if (guarda) atual_->OnAfterOpen = depois;
        throw;
    }
    if (guarda) atual_->OnAfterOpen = depois;
}

void TOxCLookup::liberaProvider() {
    if (!atual_) return;
    // A provider the copy renewed on its own while opening is its own too.
    TOxClientDataSet* src = fonteOx();
    // A provider shared with the source is not released unless the lookup asked for it.
    if (!providerProprio_ && (!src || atual_->ProviderName() == src->ProviderName())) return;
    providerProprio_ = false;
    const String nome = atual_->ProviderName();
    // Only providers made from the table provider are released.
    if (!nome.contains(QLatin1String(ProviderTabela))) return;
    if (atual_->ServidorRemoto()) {
        try {
            // Opcode 10 releases the provider by name.
            ChamaServidor(atual_->ServidorRemoto(), {OpcodeRequisicao(10), Variant(nome)});
        } catch (...) {
            // The provider dies with the session anyway.
        }
    }
    // The copy stays open with its rows for the controls.
    atual_->SetProviderName(String());
    atual_->BaseProvider.clear();
}

namespace {
// Releases the copy's provider on every way out.
template <class F>
struct AoSair {
    F f;
    // Runs the stored callable when the guard leaves scope, on a normal return or a throw.
    ~AoSair() { f(); }
};
template <class F>
AoSair(F) -> AoSair<F>;
}  // namespace

// ================================================================ copies

bool TOxCLookup::PreparaDataSetAtual(bool CopiaFiltro, bool UsaLookupDoMaster) {
    if (!atual_) return false;
    // The copy is closed, then given a name unique in its owner: "CL_Atual_X", then "CL_Atual_X1",
    // "CL_Atual_X2" and so on, until the name is free or already the copy's.
    atual_->Close();
    classes::TComponent* dono = atual_->Owner();
    const String base = QStringLiteral("CL_Atual_") + Name();
    String nome = base;
    for (int i = 1; dono; ++i) {
        classes::TComponent* outro = dono->FindComponent(nome);
        if (!outro || outro == atual_) break;
        nome = base + QString::number(i);
    }
    atual_->SetName(nome);

    // Shows a message and returns false; callers then give up the question.
    if (!lookupSource_ || !lookupSource_->DataSet()) {
        MensagemDlg(QStringLiteral("LookupSource ou DataSet não informado no Lookup %1 !!!").arg(Name()), tmAtencao, {bmOK});
        return false;
    }
    TOxClientDataSet* src = fonteOx();
    if (!src) {
        MensagemDlg(QStringLiteral("DataSet Inválido p/ o Lookup %1 !!!").arg(lookupSource_->Name()), tmAtencao, {bmOK});
        return false;
    }

    // A closed source without packets takes its parameters from its master.
    data::TDataSource* ms = src->MasterSource() ? src->MasterSource() : src->OxMasterSource();
    data::TDataSet* m = ms ? ms->DataSet() : nullptr;
    // Master field i is paired with index field i, up to the shorter list. Values are typed by the
    // master field: strings, dates, otherwise float. Example: "COD" with "CODCLI" gives
    // [["CODCLI", 12.0]]. Nothing is set when there are no pairs.
    if (!src->Active() && src->PacketRecords == 0 && m && !m->IsEmpty() && m->State() != data::dsInsert) {
        const QStringList mestres = lista(src->MasterFields());
        const QStringList nomes = lista(src->IndexFieldNames());
        std::vector<Variant> pares;
        for (int i = 0; i < mestres.size() && i < nomes.size(); ++i) {
            TField* f = m->FieldByName(mestres[i]);
            Variant v;
            switch (f->DataType()) {
            case data::ftString: case data::ftFixedChar: case data::ftWideString: case data::ftFixedWideChar:
            case data::ftMemo: case data::ftWideMemo:
                v = Variant(f->AsString());
                break;
            case data::ftDate: case data::ftTime: case data::ftDateTime: case data::ftTimeStamp:
                v = Variant::FromDate(f->AsDateTime());
                break;
            default: v = Variant(f->AsFloat()); break;
            }
            pares.push_back(Variant::Of({Variant(nomes[i]), v}));
        }
        Variant arr = Variant::CreateArray(0, static_cast<int>(pares.size()) - 1);
        for (size_t i = 0; i < pares.size(); ++i) arr[static_cast<int>(i)] = pares[i];
        if (!pares.empty()) src->SetParametros(arr);
    }

    // A source with blank SQL leaves the copy's SQL as it was.
    if (!src->SQL().Text().trimmed().isEmpty()) atual_->SetSQL(src->SQL());
    for (int i = 0; i < src->Params().Count(); ++i)
        ParametroPorNome(atual_, src->Params()[i].Name).SetValue(src->Params()[i].Value());
    atual_->TableName = src->TableName;
    atual_->TableOwner = src->TableOwner;
    atual_->CaptionFields = src->CaptionFields;
    atual_->Titulo = src->Titulo;
    atual_->SetFieldPadrao(src->FieldPadrao());
    atual_->SetPkFields(src->PkFields());
    atual_->KeyFields = src->KeyFields;
    if (src->IndexDefs().Count() > 0) atual_->IndexDefs() = src->IndexDefs();
    copiaIndice(src, atual_);
    // With UsaLookupDoMaster, a master that has its own lookup copy (FonteLookup) is replaced by
    // that copy, so the copy follows the copy of the master.
    auto mestre = [&](data::TDataSource* fonte) -> data::TDataSource* {
        if (UsaLookupDoMaster && fonte && fonte->DataSet())
            if (auto* mo = dynamic_cast<TOxClientDataSet*>(fonte->DataSet()); mo && mo->FonteLookup) return mo->FonteLookup;
        return fonte;
    };
    atual_->SetMasterSource(mestre(src->MasterSource()));
    atual_->SetOxMasterSource(dynamic_cast<TOxDataSource*>(mestre(src->OxMasterSource())));
    // Master fields are kept only when a master source remains.
    atual_->SetMasterFields(atual_->MasterSource() || atual_->OxMasterSource() ? src->MasterFields() : String());
    if (CopiaFiltro) {
        atual_->SetFilter(src->Filter());
        atual_->SetFiltered(src->Filtered());
    }
    atual_->SetReadOnly(src->ReadOnly());
    atual_->PacketRecords = src->PacketRecords;
    atual_->SetServidorRemoto(src->ServidorRemoto());
    atual_->SetProviderName(src->ProviderName());
    // How the source's provider was asked: the copy asks for a new one the
    // same way when the server has forgotten it.
    atual_->BaseProvider = src->BaseProvider;
    atual_->BeforeOpen = src->BeforeOpen;
    atual_->OnCalcFields = src->OnCalcFields;
    atual_->OnBeforeOpen = src->OnBeforeOpen;
    atual_->OnAfterOpen = src->OnAfterOpen;

    // No provider, but a known table: the copy asks for one of its own.
    if (atual_->ProviderName().isEmpty() && !atual_->TableOwner.isEmpty() && !atual_->TableName.isEmpty()) pedeProvider();

    // The copy's fields are freed; with CopiaFiltro the source's fields are copied in.
    LiberaCampos(atual_);
    if (CopiaFiltro) CopiaCampos(src, atual_, false);
    fonteAtual_->SetDataSet(atual_);
    // The source points at this copy only when UsaLookupDoMaster; otherwise the link is cleared.
    src->FonteLookup = UsaLookupDoMaster ? fonteAtual_ : nullptr;
    return true;
}

void TOxCLookup::AbreDataSet() {
    TOxClientDataSet* src = fonteOx();
    // With a cache, the copy opens from the source's cache name without being prepared.
    if (comCache()) {
        atual_->NomeCache = src->NomeCache;
        atual_->Open();
        return;
    }
    if (PreparaDataSetAtual(true, true)) atual_->Open();
}

void TOxCLookup::AbreDataSetCompleto() {
    // Opened once and left open for later questions.
    if (!completo_ || completo_->Active()) return;
    if (!lookupSource_ || !lookupSource_->DataSet()) {
        MensagemDlg(QStringLiteral("LookupSource ou DataSet não informado no Lookup %1 !!!").arg(Name()), tmAtencao, {bmOK});
        return;
    }
    TOxClientDataSet* src = fonteOx();
    if (!src) {
        MensagemDlg(QStringLiteral("DataSet Inválido p/ o Lookup %1 !!!").arg(lookupSource_->Name()), tmAtencao, {bmOK});
        return;
    }
    completo_->TableName = src->TableName;
    completo_->TableOwner = src->TableOwner;
    completo_->CaptionFields = src->CaptionFields;
    completo_->Titulo = src->Titulo;
    completo_->SetFieldPadrao(src->FieldPadrao());
    completo_->SetPkFields(src->PkFields());
    copiaIndice(src, completo_);
    completo_->PacketRecords = src->PacketRecords;
    completo_->SetServidorRemoto(src->ServidorRemoto());
    completo_->SetProviderName(src->ProviderName());
    completo_->BeforeOpen = src->BeforeOpen;
    completo_->NomeCache = src->NomeCache;
    LiberaCampos(completo_);
    CopiaCampos(src, completo_, false);
    completo_->Open();
}

void TOxCLookup::CopiaRegistroLocalizado(bool Localizado) {
    atual_->Close();
    // The copy takes the full copy's fields only when it has none of its own.
    if (atual_->Fields().Count() == 0) CopiaCampos(completo_, atual_, false);
    // One row of a private copy: the framework's record hooks stay quiet.
    RestauraFlag r(AtualizandoCampos);
    AtualizandoCampos = true;
    // Required is switched off so the empty row of a miss can still be posted.
    for (int i = 0; i < atual_->Fields().Count(); ++i) atual_->Fields()[i]->Required = false;
    atual_->CreateDataSet();
    atual_->Append();
    // A miss leaves the single row empty; a hit copies values by field name.
    for (int i = 0; i < atual_->Fields().Count() && Localizado; ++i) {
        TField* f = atual_->Fields()[i];
        if (TField* o = completo_->FindField(f->FieldName())) f->SetValue(o->Value());
    }
    atual_->Post();
}

// ================================================================ questions

bool TOxCLookup::existeLocal(TField* Campo) {
    data::TDataSet* ds = lookupSource_->DataSet();
    if (!ds->Active()) ds->Open();
    // Opens the source if it is closed. An empty or null result means the key is absent.
    return !ds->Lookup(colunaChave(Campo), Campo->Value(), colunaChave(Campo)).IsEmptyOrNull();
}

Variant TOxCLookup::maxLocal(TField* Campo) {
    data::TDataSet* ds = lookupSource_->DataSet();
    if (!ds->Active()) ds->Open();
    data::TField* chave = ds->FieldByName(colunaChave(Campo));
    // Every row is scanned, starting from 0, so an empty table gives 1. Example: keys 7, 12.6 and
    // null give floor(12.6) + 1 = 13.
    double maior = 0;
    const data::TBookmark b = ds->GetBookmark();
    ds->DisableControls();
    try {
        for (ds->First(); !ds->Eof(); ds->Next())
            if (!chave->IsNull()) maior = std::max(maior, chave->AsFloat());
    } catch (...) {
        // The position and the controls are restored on both paths.
        if (ds->BookmarkValid(b)) ds->GotoBookmark(b);
        ds->EnableControls();
        throw;
    }
    if (ds->BookmarkValid(b)) ds->GotoBookmark(b);
    ds->EnableControls();
    // MAX + 1 read on the client: two users can be given the same key.
    return Variant(static_cast<int64_t>(std::floor(maior)) + 1);
}

bool TOxCLookup::ExisteValor(TField* Campo) {
    if (!Campo || !atual_) return false;
    if (semServidor()) return existeLocal(Campo);
    const String nome = colunaChave(Campo);
    // The copy's own provider is released on every way out.
    AoSair fim{[this] { liberaProvider(); }};
    if (!PreparaDataSetAtual(false, true)) return false;
    limpaIndiceEMestre(atual_);
    if (comCache()) {
        AbreDataSetCompleto();
        CopiaRegistroLocalizado(localiza(completo_, nome, Campo->Value()));
    } else {
        antesDeAbrir();
        atual_->AplicaPadrao();
        // The "E" request sends the parameters, the key column, the value and pkFields_; the
        // reply's first field is positive when the value exists.
        envia({Variant("E"), atual_->Params().Pack(), Variant(nome), Campo->Value(), Variant(pkFields_)});
    }
    const bool existe = atual_->Active() && atual_->Fields().Count() > 0 && !atual_->IsEmpty() &&
                        !atual_->Fields()[0]->IsNull() && atual_->Fields()[0]->AsInteger() > 0;
    atual_->Close();
    return existe;
}

bool TOxCLookup::ProcuraValor(const String& Texto, data::TDataSet* DataSet, const String& DisplayField,
                              const String& LookupFields, const String& DataFields) {
    TOxClientDataSet* src = fonteOx();
    QStringList busca = lista(prioridade_);
    if (!busca.isEmpty()) {
        // DisplayField moves to the front when it is a source field and not already first, with
        // duplicates removed: "COD;NOME" with NOME gives "NOME;COD".
        if (src && busca.first().compare(DisplayField, Qt::CaseInsensitive) != 0 && temCampo(src, DisplayField)) {
            busca.removeIf([&](const String& c) { return c.compare(DisplayField, Qt::CaseInsensitive) == 0; });
            busca.prepend(DisplayField);
        }
    } else {
        const QStringList pk = src ? lista(pkDe(src)) : QStringList();
        // Without a priority list, the search uses the last PK field, else DisplayField.
        busca = pk.isEmpty() ? QStringList{DisplayField} : QStringList{pk.last()};
    }

    AoSair fim{[this] { liberaProvider(); }};
    bool achou = true;
    // With empty text nothing is fetched, and the target fields are set to null below.
    if (!Texto.isEmpty()) {
        if (!PreparaDataSetAtual(false, true)) return false;
        const int pacote = atual_->PacketRecords;
        // The copy's PacketRecords is restored on every way out.
        AoSair volta{[this, pacote] {
            if (atual_) atual_->PacketRecords = pacote;
        }};
        // A copy linked to a master without FieldPadrao fetches every row (-1).
        if (atual_->MasterSource() && atual_->FieldPadrao().isEmpty()) atual_->PacketRecords = -1;
        antesDeAbrir();
        if (comCache()) {
            AbreDataSetCompleto();
            // Each priority field is tried in order on the full copy, and the first hit wins.
            const QStringList campos = prioridade_.isEmpty() ? QStringList{busca.last()} : lista(prioridade_);
            bool localizado = false;
            for (const String& c : campos)
                if ((localizado = localiza(completo_, c, Variant(Texto)))) break;
            CopiaRegistroLocalizado(localizado);
        } else {
            atual_->AplicaPadrao();
            // The "P" request sends the search fields joined by ';' and the text.
            envia({Variant("P"), atual_->Params().Pack(), Variant(busca.join(QLatin1Char(';'))), Variant(Texto)});
        }
        achou = atual_->Active() && !atual_->IsEmpty();
    }

    const QStringList alvos = lista(DataFields);
    const QStringList origens = lista(LookupFields);
    // A browsing dataset is put in edit so its fields can be written.
    if (DataSet && DataSet->State() == data::dsBrowse) DataSet->Edit();
    RestauraFlag r(AtualizandoCampos);
    AtualizandoCampos = true;
    const bool ativo = DataSet && DataSet->Active();
    if (achou && !Texto.isEmpty()) {
        // Targets pair with lookup fields by position, and extra targets get null: DataFields
        // "A;B;C" with LookupFields "X;Y" sets C to null.
        for (int i = 0; i < alvos.size() && ativo; ++i)
            DataSet->FieldByName(alvos[i])->SetValue(i < origens.size() ? atual_->FieldByName(origens[i])->Value()
                                                                        : Variant::Null());
        // The hooks stay quiet while writing; then each target is validated with them back on.
        AtualizandoCampos = false;
        for (int i = 0; i < alvos.size() && ativo; ++i) ValidaCampo(DataSet->FieldByName(alvos[i]));
    } else {
        for (int i = 0; i < alvos.size() && ativo; ++i) DataSet->FieldByName(alvos[i])->SetValue(Variant::Null());
    }
    // Every target's protection is applied again, found or not.
    for (int i = 0; i < alvos.size() && ativo; ++i) DisparaProtegeCampo(DataSet->FieldByName(alvos[i]));
    return achou;
}

bool TOxCLookup::LocalizaChave(data::TDataSet* DataSet, const String& DataKeyFields, const String& DisplayKeyField) {
    TOxClientDataSet* src = fonteOx();
    QStringList chaves = lista(DataKeyFields);
    // Keys default to the source's PK. With none, and a source present, error 2 names the source
    // dataset.
    if (chaves.isEmpty() && src) chaves = lista(pkDe(src));
    if (chaves.isEmpty() && lookupSource_ && lookupSource_->DataSet())
        throw EOxError::CreateNumero(2, Variant::Of({Variant(lookupSource_->DataSet()->Name())}));
    AoSair fim{[this] { liberaProvider(); }};
    try {
        if (chaves.isEmpty() || !DataSet || !atual_) {
            PreparaDataSetAtual(false, true);  // says what is missing
            return false;
        }
        TField* ultima = DataSet->FieldByName(chaves.last());
        const String exibe = DisplayKeyField.isEmpty() ? chaves.last() : DisplayKeyField;
        if (ultima->IsNull()) {
            // No key: an empty copy of the definition, no rows fetched.
            if (PreparaDataSetAtual(true, true)) {
                if (atual_->Fields().Count() > 0) {
                    atual_->CreateDataSet();
                } else {
                    // A copy without fields opens with zero packet records to get its structure
                    // without rows.
                    atual_->PacketRecords = 0;
                    atual_->Open();
                }
            }
            return false;
        }
        if (comCache()) {
            if (!PreparaDataSetAtual(true, true)) return false;
            antesDeAbrir();
            AbreDataSetCompleto();
            CopiaRegistroLocalizado(localiza(completo_, exibe, ultima->Value()));
        } else {
            // No request is sent when the open copy already shows the same display value, compared
            // as strings.
            TField* atualExibe = atual_->Active() ? atual_->FindField(exibe) : nullptr;
            if (!atualExibe || atualExibe->AsString() != ultima->AsString()) {
                if (!PreparaDataSetAtual(false, true)) return false;
                antesDeAbrir();
                atual_->AplicaPadrao();
                Variant valores;
                // One key sends a single value; several send an array in key order.
                if (chaves.size() == 1) {
                    valores = ultima->Value();
                } else {
                    valores = Variant::CreateArray(0, static_cast<int>(chaves.size()) - 1);
                    for (int i = 0; i < chaves.size(); ++i) valores[i] = DataSet->FieldByName(chaves[i])->Value();
                }
                envia({Variant("L"), atual_->Params().Pack(), Variant(chaves.join(QLatin1Char(';'))), valores});
            }
        }
        // Found when the copy holds a row whose first field is not null.
        return atual_->Active() && atual_->Fields().Count() > 0 && !atual_->IsEmpty() && !atual_->Fields()[0]->IsNull();
    } catch (const EOxError& e) {
        // Error 3 passes through unchanged; anything else becomes error 3 with the lookup's name
        // and the message, so it is never wrapped twice.
        if (e.NumeroErro == 3) throw;
        throw EOxError::CreateNumero(3, Variant::Of({Variant(Name()), Variant(e.Message)}));
    } catch (const rtl::Exception& e) {
        throw EOxError::CreateNumero(3, Variant::Of({Variant(Name()), Variant(e.Message)}));
    }
}

void TOxCLookup::BuscaMaxPk(data::TDataSet* DataSet, Variant& Proxima) {
    Proxima = Variant::Null();  // "no key" until one is found
    // A dataset with FieldSequencial keeps Null: its key is not computed here.
    if (auto* d = dynamic_cast<TOxClientDataSet*>(DataSet); d && !d->FieldSequencial.isEmpty()) return;
    if (!atual_) return;
    AoSair fim{[this] { liberaProvider(); }};
    if (!PreparaDataSetAtual(false, false)) return;
    atual_->SetFiltered(false);
    if (!SequenceName.isEmpty()) {
        limpaIndiceEMestre(atual_);
        // The "S" request asks the server for the named sequence's value.
        envia({Variant("S"), Variant(SequenceName), Variant(String())});
        // Every caller gets its own sequence value, so value + 1 stays unique.
    } else {
        // The fields for MAX fall back to pkFields_, then the source's PK, and are kept in
        // pkFieldsMax_ for later calls.
        if (pkFieldsMax_.isEmpty()) pkFieldsMax_ = pkFields_;
        if (pkFieldsMax_.isEmpty()) pkFieldsMax_ = semPontoEVirgulaFinal(pkDe(fonteOx()));
        antesDeAbrir();
        atual_->AplicaPadrao();
        limpaIndiceEMestre(atual_);
        envia({Variant("M"), atual_->Params().Pack(), Variant(pkFieldsMax_), Variant(String())});
        // MAX + 1 read on the client: two users can be given the same key.
    }
    const TField* f = atual_->Fields().Count() > 0 && !atual_->IsEmpty() ? atual_->Fields()[0] : nullptr;
    // A reply of 41.0 gives 42; no row or a null gives 1.
    Proxima = (!f || f->IsNull()) ? Variant(int64_t(1)) : Variant(static_cast<int64_t>(std::floor(f->AsFloat())) + 1);
    atual_->Close();
}

Variant TOxCLookup::BuscaMaxPk(TField* Campo) {
    if (!Campo) return Variant::Null();
    if (semServidor()) return maxLocal(Campo);
    Variant proxima;
    BuscaMaxPk(Campo->DataSet(), proxima);
    return proxima;
}

// ================================================================ search window

bool TOxCLookup::AbreConsulta(data::TDataSet* DataSet) {
    AoSair fim{[this] { liberaProvider(); }};
    // The target is the given dataset, opened if needed; else the full cached copy; else the
    // prepared copy.
    data::TDataSet* alvo = DataSet;
    if (alvo) {
        if (!alvo->Active()) alvo->Open();
    } else if (comCache()) {
        AbreDataSetCompleto();
        alvo = completo_;
    } else {
        if (!PreparaDataSetAtual(true, true)) return false;
        alvo = atual_;
    }

    // Reset on each call, so no options from an earlier search remain.
    DadosConsulta = TOxDadosConsulta{};
    DadosConsulta.DataSet = alvo;
    // The options need an array of at least five: a field, a value and three flags. The field is
    // dropped when the target lacks it, and empty or null flags count as false.
    if (OpcoesPesquisa.IsArray() && OpcoesPesquisa.Count() >= 5) {
        const int lo = OpcoesPesquisa.LowBound();
        DadosConsulta.CampoOpcao = rtl::VarToStr(OpcoesPesquisa[lo]);
        if (!temCampo(alvo, DadosConsulta.CampoOpcao)) DadosConsulta.CampoOpcao.clear();
        DadosConsulta.ValorOpcao = OpcoesPesquisa[lo + 1];
        auto flag = [](const Variant& v) { return !v.IsEmptyOrNull() && v.AsBoolean(); };
        DadosConsulta.Opcao1 = flag(OpcoesPesquisa[lo + 2]);
        DadosConsulta.Opcao2 = flag(OpcoesPesquisa[lo + 3]);
        DadosConsulta.Opcao3 = flag(OpcoesPesquisa[lo + 4]);
    }
    IOxJanelaConsulta* janela = JanelaConsulta();
    // No window installed: false, after DadosConsulta is already filled.
    if (!janela) return false;
    DadosConsulta.OnCalcCellColors = OnCalcCellColors;
    DadosConsulta.OnBeforeDrawField = OnBeforeDrawField;
    DadosConsulta.OnCxCustomDrawCell = OnCxCustomDrawCell;
    int formId = FormIDConsulta;
    // FormID comes from FormIDConsulta, else the target's "FormID" property, else a
    // TOxClientDataSet's FormID.
    if (formId == 0) GetPropInteger(alvo, QStringLiteral("FormID"), formId);
    if (formId == 0)
        if (auto* o = dynamic_cast<TOxClientDataSet*>(alvo)) formId = o->FormID;
    DadosConsulta.FormID = formId;
    const String config = ParametrosConfig.PesquisaEmBranco.toUpper();
    // "T" always searches blank; "E" does so only when the lookup's own flag is set; anything else
    // never does.
    DadosConsulta.PesquisaEmBranco =
        config == QLatin1String("T") || (config == QLatin1String("E") && PesquisaEmBranco);

    // Only a window result of 1 counts as a choice.
    const bool ok = janela->MostraConsulta(this) == 1;
    // With the cache, the chosen row, or an empty row when cancelled, is copied into the copy.
    if (comCache() && alvo == completo_) CopiaRegistroLocalizado(ok);

    TOxClientDataSet* src = fonteOx();
    if (ok && atual_ && atual_->Active() && src) {
        src->LinhaPesquisa = atual_->LinhaPesquisa;
        src->TextoPesquisa = atual_->TextoPesquisa;
        src->Pesquisado = atual_->Pesquisado;
        // The source's fields follow the order the user left in the window.
        std::vector<TField*> ordem;
        std::vector<TField*> resto;
        for (int i = 0; i < atual_->Fields().Count(); ++i)
            if (TField* f = src->FindField(atual_->Fields()[i]->FieldName())) ordem.push_back(f);
        for (int i = 0; i < src->Fields().Count(); ++i)
            if (std::find(ordem.begin(), ordem.end(), src->Fields()[i]) == ordem.end()) resto.push_back(src->Fields()[i]);
        if (!ordem.empty()) {
            src->Fields().Clear();
            for (TField* f : ordem) src->Fields().Add(f);
            for (TField* f : resto) src->Fields().Add(f);
        }
    }
    return ok;
}
