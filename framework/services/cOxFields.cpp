/*
 * Builds the framework's field classes by mixing TOxCampo into the data library's string, integer,
 * float, date/time and memo fields, publishes their properties, and runs the validation these
 * fields share. AssumeValidacao wraps a field's OnValidate so that ValidaCampo runs first and the
 * user's handler runs only while InEdicao is set. ValidaCampo notifies the active window, keeps a
 * value field and a percentage field of the dataset in proportion, checks the value against the
 * display lookup, and ends with the protection event. Three global flags steer it:
 * AtualizandoCampos, ValidacaoDesligada and ReaplicaProtecao.
 */
#include "framework/services/cOxFields.h"

#include "framework/services/cDbUtil.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cUtil.h"
#include "classes/Published.h"
#include "framework/services/cOxJanelas.h"

#include <cmath>
#include <mutex>

using data::TField;
using rtl::Variant;

// While true, ValidaCampo neither notifies nor recomputes, so writing the paired field from inside
// validation does not start another round.
bool AtualizandoCampos = false;
bool ValidacaoDesligada = false;
bool ReaplicaProtecao = false;

namespace {

using Restaura = RestauraFlag;

// Sends WM_REGISTROALTERADO through Janelas() to the active window and passes ModoSemInterface
// along.
void avisaForm() { Janelas().AvisaJanelaAtiva(WM_REGISTROALTERADO, ModoSemInterface); }

}  // namespace

// ================================================================ TOxCampo

TOxCampo::TOxCampo(TField* Campo, bool ComItens, bool ComProtecao) : campo_(Campo), temProtecao_(ComProtecao) {
    // Only classes built with ComItens get a list; on the others SetDisplayItems does nothing and
    // DisplayItems() has no list.
    if (ComItens) displayItems_ = std::make_unique<rtl::TStringList>();
}

void TOxCampo::SetDisplayLookup(TOxCLookup* Lookup) {
    // When the lookup changes, the old free notification is removed before the new one is added,
    // so CampoRemovido clears the pointer if the lookup is freed.
    if (Lookup == displayLookup_) return;
    if (displayLookup_) displayLookup_->RemoveFreeNotification(campo_);
    displayLookup_ = Lookup;
    if (Lookup) Lookup->FreeNotification(campo_);
}

void TOxCampo::SetDisplayItems(const rtl::TStrings& Itens) {
    if (displayItems_) displayItems_->Assign(Itens);
}

void TOxCampo::CampoRemovido(classes::TComponent* AComponent) {
    if (AComponent == displayLookup_) displayLookup_ = nullptr;
}

// The previous OnValidate is kept in OnValidateUsuario. If ValidaCampo throws, the user's handler
// is skipped and InEdicao stays set.
void TOxCampo::AssumeValidacao() {
    OnValidateUsuario = campo_->OnValidate;
    campo_->OnValidate = [this](TField* f) {
        ValidaCampo(f);
        if (InEdicao && OnValidateUsuario) OnValidateUsuario(f);
        InEdicao = false;
    };
    // ImpExpLabel defaults to the display label only when it is still empty.
    if (ImpExpLabel.isEmpty()) ImpExpLabel = campo_->DisplayLabel();
    InEdicao = false;
}

// The field's own handler runs first, then the windows reapply protection, but only while the
// global ReaplicaProtecao is on.
void TOxCampo::DoProtegeCampo(data::TDataSet* DataSet, const Variant& Valor) {
    if (OnProtegeCampo) OnProtegeCampo(DataSet, Valor);
    if (ReaplicaProtecao) Janelas().ReaplicaProtecao();
}

// ================================================================ classes

#define OX_CAMPO_CTOR(Classe, Base, Itens, Protecao)                                    \
    Classe::Classe(classes::TComponent* AOwner) : Base(AOwner), TOxCampo(this, Itens, Protecao) { \
        Habilitado = true;                                                              \
        FilterVisible = true;                                                           \
    }

// The two flags say whether the class has a display-items list and protection. String, integer and
// float have both, smallint and date-time have neither, and every class starts Habilitado and
// FilterVisible.
OX_CAMPO_CTOR(TOxStringField, data::TStringField, true, true)
OX_CAMPO_CTOR(TOxSmallIntField, data::TSmallintField, false, false)
OX_CAMPO_CTOR(TOxIntegerField, data::TIntegerField, true, true)
OX_CAMPO_CTOR(TOxFloatField, data::TFloatField, true, true)
OX_CAMPO_CTOR(TOxDateTimeField, data::TDateTimeField, false, false)

// The memo field has no constructor of its own: no defaults.
TOxMemoField::TOxMemoField(classes::TComponent* AOwner) : data::TMemoField(AOwner), TOxCampo(this, false, true) {}

// Narrows a date-time field to ftDate with size 4, and Convert drops the time part.
TOxDateField::TOxDateField(classes::TComponent* AOwner) : TOxDateTimeField(AOwner) {
    SetDataType(data::ftDate);
    SetSize(4);
}

Variant TOxDateField::Convert(const Variant& v) const {
    const Variant d = TOxDateTimeField::Convert(v);
    // floor keeps the whole day: 45000.75 becomes 45000, midnight of that day.
    return Variant::FromDate(std::floor(d.AsDouble()));
}

String TOxDateField::DefaultFormat() const { return rtl::FormatSettings().ShortDateFormat; }

TOxTimeField::TOxTimeField(classes::TComponent* AOwner) : TOxDateTimeField(AOwner) {
    SetDataType(data::ftTime);
    SetSize(4);
}

String TOxTimeField::DefaultFormat() const { return rtl::FormatSettings().LongTimeFormat; }

// ================================================================ routines

const classes::TClassInfo* RetornaClasseCampoOx(const data::TDataSet* Base, data::TFieldType Tipo) {
    // Types of 128 and above fold onto 0..127, so 130 is classed like 2.
    const auto t = static_cast<data::TFieldType>(static_cast<int>(Tipo) % 128);
    switch (t) {
    case data::ftString: case data::ftFixedChar: return TOxStringField::StaticClassInfo();
    case data::ftSmallint: return TOxSmallIntField::StaticClassInfo();
    case data::ftInteger: return TOxIntegerField::StaticClassInfo();
    case data::ftFloat: return TOxFloatField::StaticClassInfo();
    case data::ftDate: return TOxDateField::StaticClassInfo();
    case data::ftTime: return TOxTimeField::StaticClassInfo();
    case data::ftDateTime: return TOxDateTimeField::StaticClassInfo();
    case data::ftMemo: case data::ftOraClob: return TOxMemoField::StaticClassInfo();
    // Interval columns get the plain string field, not the framework one; ftUnknown and ftCursor
    // get no class.
    case data::ftOraInterval: return data::TStringField::StaticClassInfo();
    case data::ftUnknown: case data::ftCursor: return nullptr;
    // The qualified call skips any GetFieldClass override in Base's class; with no Base the answer
    // is null.
    default: return Base ? Base->data::TDataSet::GetFieldClass(t) : nullptr;
    }
}

namespace {

// The flags pick the property groups for class C. The pointers name TOxCampo members, which each C
// inherits. The class is registered only after its properties.
template <class C>
void publica(bool chaves, bool campoRel, bool mapList, bool funcao, bool lookup, bool itens, bool protege) {
    using namespace classes::published;
    const auto* cls = C::StaticClassInfo();
    const auto reg = [cls](classes::TPropInfo p) { classes::RegisterProperty(cls, std::move(p)); };
    const auto booleano = [&reg](const char* nome, bool TOxCampo::*m) {
        reg(Bool<C>(QString::fromLatin1(nome), m));
    };
    const auto texto = [&reg](const char* nome, String TOxCampo::*m) {
        reg(Str<C>(QString::fromLatin1(nome), m));
    };
    if (chaves) {
        booleano("PrimaryKey", &TOxCampo::PrimaryKey);
        booleano("ForeingKey", &TOxCampo::ForeingKey);
        booleano("UniqueKeyComposta", &TOxCampo::UniqueKeyComposta);
        booleano("UKInValida", &TOxCampo::UKInValida);
        booleano("Habilitado", &TOxCampo::Habilitado);
        texto("Hint", &TOxCampo::Hint);
        texto("TableSource", &TOxCampo::TableSource);
        texto("FieldNameFK", &TOxCampo::FieldNameFK);
    }
    booleano("InEdicao", &TOxCampo::InEdicao);
    booleano("Protegido", &TOxCampo::Protegido);
    texto("ImpExpLabel", &TOxCampo::ImpExpLabel);
    booleano("ImpExpVisible", &TOxCampo::ImpExpVisible);
    booleano("FilterVisible", &TOxCampo::FilterVisible);
    if (campoRel) texto("UniqueKeyCampoRel", &TOxCampo::UniqueKeyCampoRel);
    if (mapList) booleano("MapList", &TOxCampo::MapList);
    if (funcao) booleano("Funcao", &TOxCampo::Funcao);
    if (lookup)
        reg(Object<C>(QStringLiteral("DisplayLookup"), QStringLiteral("TOxCLookup"), &C::DisplayLookup,
                      &C::SetDisplayLookup));
    // Published as one string typed "TStrings", read and written as the list's whole text. The
    // getter dereferences DisplayItems(), so this flag must match the constructor's ComItens:
    // string, integer and float.
    if (itens) {
        classes::TPropInfo p = Str<C>(QStringLiteral("DisplayItems"), [](const C& c) { return c.DisplayItems()->Text(); },
                                      [](C& c, const String& v) { c.DisplayItems()->SetText(v); });
        p.TypeName = QStringLiteral("TStrings");
        reg(std::move(p));
    }
    // The flag matches the constructor's protection: string, integer, float and memo.
    if (protege)
        reg(Event<C>(QStringLiteral("OnProtegeCampo"), QStringLiteral("TProtegeCampoNotify"), &C::OnProtegeCampo));
    reg(Event<C>(QStringLiteral("OnAfterChange"), QStringLiteral("TFieldNotifyEvent"), &C::OnAfterChange));
    classes::RegisterComponentClass<C>();
}

// Lookup properties; Selected is exposed as its text, with const_cast because Selected() is not
// const.
void publicaLookup() {
    using namespace classes::published;
    using C = TOxCLookup;
    const auto* cls = C::StaticClassInfo();
    const auto reg = [cls](classes::TPropInfo p) { classes::RegisterProperty(cls, std::move(p)); };
    reg(Object<C>(QStringLiteral("LookupSource"), QStringLiteral("TDataSource"), &C::LookupSource,
                  &C::SetLookupSource));
    reg(Int<C>(QStringLiteral("LookupFormID"), &C::LookupFormID));
    reg(Str<C>(QStringLiteral("LookupCrystal"), &C::LookupCrystal));
    reg(Bool<C>(QStringLiteral("PesquisaEmBranco"), &C::PesquisaEmBranco));
    reg(Str<C>(QStringLiteral("PkFields"), &C::PkFields, &C::SetPkFields));
    reg(Str<C>(QStringLiteral("PkFieldsMax"), &C::PkFieldsMax, &C::SetPkFieldsMax));
    reg(Str<C>(QStringLiteral("Prioridade"), &C::Prioridade, &C::SetPrioridade));
    reg(Str<C>(QStringLiteral("SequenceName"), &C::SequenceName));
    classes::TPropInfo selecionados = Str<C>(
        QStringLiteral("Selected"), [](const C& c) { return const_cast<C&>(c).Selected().Text(); },
        [](C& c, const String& v) { c.Selected().SetText(v); });
    selecionados.TypeName = QStringLiteral("TStrings");
    reg(std::move(selecionados));
    reg(Bool<C>(QStringLiteral("GridLookupCompartilhado"), &C::GridLookupCompartilhado));
    reg(Event<C>(QStringLiteral("OnCalcCellColors"), QStringLiteral("ToxCalcCellColorsEvent"), &C::OnCalcCellColors));
    reg(Event<C>(QStringLiteral("OnBeforeDrawField"), QStringLiteral("ToxBeforeDrawField"), &C::OnBeforeDrawField));
    reg(Event<C>(QStringLiteral("OnCxCustomDrawCell"), QStringLiteral("ToxCxGridTableDataCellCustomDrawEvent"),
                 &C::OnCxCustomDrawCell));
}

}  // namespace

// Runs once. Date and time fields publish nothing of their own here, and the RetornaClasseCampo
// hook is set last.
void RegistraClassesCampos() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        //                      chaves campoRel mapList funcao lookup itens protege
        publica<TOxStringField>(true, true, true, false, true, true, true);
        publica<TOxSmallIntField>(true, true, false, false, true, false, false);
        publica<TOxIntegerField>(true, false, true, false, true, true, true);
        publica<TOxFloatField>(true, true, true, true, true, true, true);
        publica<TOxDateTimeField>(true, true, false, false, true, false, false);
        publica<TOxMemoField>(false, false, false, false, false, false, true);
        classes::RegisterComponentClass<TOxDateField>();
        classes::RegisterComponentClass<TOxTimeField>();
        classes::RegisterComponentClass<TOxDataSource>();
        publicaLookup();
        classes::RegisterComponentClass<TOxCLookup>();
        // Copies of fields made by the dataset routines take the same classes.
        RetornaClasseCampo = [](data::TDataSet* Destino, data::TFieldType Tipo) {
            return RetornaClasseCampoOx(Destino, Tipo);
        };
    });
}

// Only TOxCampo fields built with protection fire the event; any other field returns quietly.
void DisparaProtegeCampo(TField* Campo) {
    auto* c = dynamic_cast<TOxCampo*>(Campo);
    if (!c || !c->TemProtecao()) return;
    c->DoProtegeCampo(Campo->DataSet(), Campo->Value());
}

// Skipped while validation is off or while the dataset is in key or filter state.
void ValidaCampo(TField* Campo) {
    if (!Campo || ValidacaoDesligada) return;
    data::TDataSet* ds = Campo->DataSet();
    if (ds && (ds->State() == data::dsSetKey || ds->State() == data::dsFilter)) return;
    // The mutex is recursive, so a nested call on the same thread can take it again.
    std::lock_guard<std::recursive_mutex> trava(SecaoCriticaCampos);
    const bool pk = GetPropBoolean(Campo, QStringLiteral("PrimaryKey"));
    const bool fk = GetPropBoolean(Campo, QStringLiteral("ForeingKey"));
    const bool composta = GetPropBoolean(Campo, QStringLiteral("UniqueKeyComposta"));
    // A field that is both primary and foreign key outside a composite key only notifies the
    // window. It skips this for internal-calc fields and while AtualizandoCampos is set, and it
    // skips the proportion, lookup and protection steps.
    if (pk && fk && !composta) {
        if (!AtualizandoCampos && Campo->FieldKind() != data::fkInternalCalc) avisaForm();
        return;
    }
    if (AtualizandoCampos) return;
    avisaForm();

    // The dataset names its value and percentage fields. The proportion is kept only for a
    // TOxClientDataSet with a non-zero ValorBase, which also keeps the division below off zero,
    // and names are compared without case.
    String campoValor, campoPercentual;
    GetPropString(ds, QStringLiteral("FieldVlProporcional"), campoValor);
    GetPropString(ds, QStringLiteral("FieldPercentual"), campoPercentual);
    auto* ox = dynamic_cast<TOxClientDataSet*>(ds);
    const double base = ox ? ox->ValorBase : 0;
    if (ox && base != 0) {
        const bool ehValor = !campoValor.isEmpty() && Campo->FieldName().compare(campoValor, Qt::CaseInsensitive) == 0;
        const bool ehPercentual =
            !campoPercentual.isEmpty() && Campo->FieldName().compare(campoPercentual, Qt::CaseInsensitive) == 0;
        if (ehValor && !campoPercentual.isEmpty()) {
            // Restaura puts AtualizandoCampos back on scope exit, even if SetAsFloat throws.
            Restaura r(AtualizandoCampos);
            AtualizandoCampos = true;
            // Percentage with four decimals: value 1, base 3 gives 333333.33, rounded to 333333,
            // divided to 33.3333.
            ds->FieldByName(campoPercentual)->SetAsFloat(std::round(Campo->AsFloat() / base * 1000000.0) / 10000.0);
        } else if (ehPercentual && !campoValor.isEmpty()) {
            Restaura r(AtualizandoCampos);
            AtualizandoCampos = true;
            // Value with two decimals: percentage 33.3333, base 3 gives 99.9999, rounded to 100,
            // divided to 1.00.
            ds->FieldByName(campoValor)->SetAsFloat(std::round(Campo->AsFloat() * base) / 100.0);
        }
    }

    auto* c = dynamic_cast<TOxCampo*>(Campo);
    TOxCLookup* lk = c ? c->DisplayLookup() : nullptr;
    // The lookup is checked only when it has a source with a dataset and the field's text is not
    // empty.
    if (lk && lk->LookupSource() && lk->LookupSource()->DataSet() && !Campo->Text().isEmpty()) {
        // For a foreign key that is not a primary key, message 14 is shown first, and error 15 is
        // raised when the lookup lacks the value. Otherwise error 16 is raised when the lookup
        // already has it.
        if (fk && !pk) {
            MostraErroNumeroParam(14, Variant::Of({Variant(Campo->Name())}));
            if (!lk->ExisteValor(Campo))
                throw EOxError::CreateNumero(15, Variant::Of({Variant(Campo->DisplayLabel()), Campo->Value()}));
        } else if (lk->ExisteValor(Campo)) {
            throw EOxError::CreateNumero(16, Variant::Of({Variant(Campo->DisplayLabel()), Campo->Value()}));
        }
    }
    // Protection fires last, only after no check above has raised.
    DisparaProtegeCampo(Campo);
}
