// The framework's field classes: the platform's fields with key, lookup,
// protection and export metadata read by name, and the shared validation
// hook that tells the active form of a change, keeps a proportional value and
// its percentage in step, and checks values against the field's lookup.
#pragma once

#include "data/DB.h"
#include "rtl/Classes.h"

#include <functional>
#include <memory>
#include <vector>

using rtl::String;

namespace ui {
class TCustomForm;
}

// ------------------------------------------------------ process-wide state

// Raised while the framework writes fields itself: validation stays quiet.
extern bool AtualizandoCampos;
// Turns field validation off entirely (nothing here sets it).
extern bool ValidacaoDesligada;
// Re-applies control protection to the active form after OnProtegeCampo.
extern bool ReaplicaProtecao;

// A bound value changed while editing; both parameters 0.
inline constexpr unsigned WM_REGISTROALTERADO = 0x8002;

// Puts a flag back as it was on every way out of a scope.
class RestauraFlag {
public:
    explicit RestauraFlag(bool& Flag) : flag_(Flag), valor_(Flag) {}
    ~RestauraFlag() { flag_ = valor_; }
    RestauraFlag(const RestauraFlag&) = delete;
    RestauraFlag& operator=(const RestauraFlag&) = delete;

private:
    bool& flag_;
    bool valor_;
};

// ------------------------------------------------------ data source, lookup

class TOxDataSource : public data::TDataSource {
    OX_OBJECT(TOxDataSource, data::TDataSource)
public:
    explicit TOxDataSource(classes::TComponent* AOwner = nullptr) : data::TDataSource(AOwner) {}
};

class TOxClientDataSet;
class TOxCLookup;

// The grid events of the search window, handed over by the lookup; the window
// defines what they receive.
using ToxCalcCellColorsEvent = std::function<void(classes::TObject* Sender)>;
using ToxBeforeDrawField = std::function<void(classes::TObject* Sender)>;
using ToxCxGridTableDataCellCustomDrawEvent = std::function<void(classes::TObject* Sender)>;

// Where the values of a code field come from. Works on private copies of the
// source's definition (the current copy; with the local cache also the full
// copy) that fetch only what is asked through the provider commands "E",
// "P", "L", "M" and "S"; never on the source's rows. A source that no server
// serves (no remote server, no default server) is answered from its own rows.
class TOxCLookup : public classes::TComponent {
    OX_OBJECT(TOxCLookup, classes::TComponent)
public:
    explicit TOxCLookup(classes::TComponent* AOwner = nullptr);
    ~TOxCLookup() override;

    data::TDataSource* LookupSource() const { return lookupSource_; }
    void SetLookupSource(data::TDataSource* Fonte);
    int LookupFormID = 0;
    String LookupCrystal;
    bool PesquisaEmBranco = false;
    // ";"-lists; a trailing ";" is dropped.
    String PkFields() const { return pkFields_; }
    void SetPkFields(const String& Valor);
    String PkFieldsMax() const { return pkFieldsMax_; }
    void SetPkFieldsMax(const String& Valor);
    String Prioridade() const { return prioridade_; }
    void SetPrioridade(const String& Valor);
    String SequenceName;
    rtl::TStringList& Selected() { return *selected_; }
    void SetSelected(const rtl::TStrings& Itens) { selected_->Assign(Itens); }
    ToxCalcCellColorsEvent OnCalcCellColors;
    ToxBeforeDrawField OnBeforeDrawField;
    ToxCxGridTableDataCellCustomDrawEvent OnCxCustomDrawCell;
    bool GridLookupCompartilhado = false;

    // Set by the lookup edit control: the search options (an array of five)
    // and a form number that replaces the dataset's (0: none).
    rtl::Variant OpcoesPesquisa;
    int FormIDConsulta = 0;

    // nullptr at design time.
    TOxClientDataSet* DataSetAtual() const { return atual_; }
    TOxClientDataSet* DataSetCompleto() const { return completo_; }
    TOxDataSource* FonteAtual() const { return fonteAtual_; }

    // False (after the plain message) without a usable source.
    bool PreparaDataSetAtual(bool CopiaFiltro, bool UsaLookupDoMaster);
    void AbreDataSet();
    void AbreDataSetCompleto();
    void CopiaRegistroLocalizado(bool Localizado);
    rtl::Variant DataRequest(const std::vector<rtl::Variant>& Valores);

    // The field's current value is a key of the source.
    virtual bool ExisteValor(data::TField* Campo);
    bool ProcuraValor(const String& Texto, data::TDataSet* DataSet, const String& DisplayField,
                      const String& LookupFields, const String& DataFields);
    bool LocalizaChave(data::TDataSet* DataSet, const String& DataKeyFields, const String& DisplayKeyField);
    // Null ("no key") when the dataset numbers itself (FieldSequencial).
    void BuscaMaxPk(data::TDataSet* DataSet, rtl::Variant& Proxima);
    // The next key for a new record of the field's dataset.
    virtual rtl::Variant BuscaMaxPk(data::TField* Campo);
    bool AbreConsulta(data::TDataSet* DataSet);

protected:
    void Notification(classes::TComponent* AComponent, classes::TOperation Operation) override;

private:
    TOxClientDataSet* fonteOx() const;
    bool semServidor() const;
    bool comCache() const;
    void antesDeAbrir();
    void envia(const std::vector<rtl::Variant>& Valores);
    void liberaProvider();
    // The copy's own table provider, asked with its SQL text.
    void pedeProvider();
    bool existeLocal(data::TField* Campo);
    rtl::Variant maxLocal(data::TField* Campo);

    data::TDataSource* lookupSource_ = nullptr;
    String pkFields_, pkFieldsMax_, prioridade_;
    std::unique_ptr<rtl::TStringList> selected_;
    TOxClientDataSet* atual_ = nullptr;
    TOxClientDataSet* completo_ = nullptr;
    TOxDataSource* fonteAtual_ = nullptr;
    // The current copy asked for its provider itself: only then is it released.
    bool providerProprio_ = false;
};

// ------------------------------------------------------------ field classes

using TProtegeCampoNotify = std::function<void(data::TDataSet* DataSet, const rtl::Variant& Valor)>;

// The metadata and behaviour the framework's field classes share.
class TOxCampo {
public:
    virtual ~TOxCampo() = default;

    bool PrimaryKey = false, ForeingKey = false, UniqueKeyComposta = false, InEdicao = false, UKInValida = false;
    String UniqueKeyCampoRel;
    bool MapList = false;
    bool Funcao = false;
    bool Protegido = false, Habilitado = false;
    String Hint;
    String ImpExpLabel;
    bool ImpExpVisible = false, FilterVisible = false;
    String TableSource, FieldNameFK;
    TProtegeCampoNotify OnProtegeCampo;
    data::TFieldNotifyEvent OnAfterChange;

    TOxCLookup* DisplayLookup() const { return displayLookup_; }
    void SetDisplayLookup(TOxCLookup* Lookup);
    // nullptr for the classes without the list.
    rtl::TStringList* DisplayItems() const { return displayItems_.get(); }
    void SetDisplayItems(const rtl::TStrings& Itens);

    // The user's own OnValidate, taken over at loading.
    data::TFieldNotifyEvent OnValidateUsuario;

    // OnProtegeCampo, then the active form's controls when ReaplicaProtecao.
    void DoProtegeCampo(data::TDataSet* DataSet, const rtl::Variant& Valor);
    // String, integer, float and memo fields carry the protection hook.
    bool TemProtecao() const { return temProtecao_; }

protected:
    TOxCampo(data::TField* Campo, bool ComItens, bool ComProtecao);
    // After loading: the validation hook replaces OnValidate; the export label defaults.
    void AssumeValidacao();
    void CampoRemovido(classes::TComponent* AComponent);

private:
    data::TField* campo_;
    TOxCLookup* displayLookup_ = nullptr;
    std::unique_ptr<rtl::TStringList> displayItems_;
    bool temProtecao_;
};

#define OX_CAMPO_COMUM(Classe, Base)                                                       \
public:                                                                                    \
    explicit Classe(classes::TComponent* AOwner = nullptr);                                \
    void Loaded() override {                                                               \
        Base::Loaded();                                                                    \
        AssumeValidacao();                                                                 \
    }                                                                                      \
    void Change() override {                                                               \
        Base::Change();                                                                    \
        if (OnAfterChange) OnAfterChange(this);                                            \
    }                                                                                      \
                                                                                           \
protected:                                                                                 \
    void Notification(classes::TComponent* AComponent, classes::TOperation Operation) override { \
        Base::Notification(AComponent, Operation);                                         \
        if (Operation == classes::opRemove) CampoRemovido(AComponent);                     \
    }

class TOxStringField : public data::TStringField, public TOxCampo {
    OX_OBJECT(TOxStringField, data::TStringField)
    OX_CAMPO_COMUM(TOxStringField, data::TStringField)
};

class TOxSmallIntField : public data::TSmallintField, public TOxCampo {
    OX_OBJECT(TOxSmallIntField, data::TSmallintField)
    OX_CAMPO_COMUM(TOxSmallIntField, data::TSmallintField)
};

class TOxIntegerField : public data::TIntegerField, public TOxCampo {
    OX_OBJECT(TOxIntegerField, data::TIntegerField)
    OX_CAMPO_COMUM(TOxIntegerField, data::TIntegerField)
};

class TOxFloatField : public data::TFloatField, public TOxCampo {
    OX_OBJECT(TOxFloatField, data::TFloatField)
    OX_CAMPO_COMUM(TOxFloatField, data::TFloatField)
};

class TOxDateTimeField : public data::TDateTimeField, public TOxCampo {
    OX_OBJECT(TOxDateTimeField, data::TDateTimeField)
    OX_CAMPO_COMUM(TOxDateTimeField, data::TDateTimeField)
};

class TOxMemoField : public data::TMemoField, public TOxCampo {
    OX_OBJECT(TOxMemoField, data::TMemoField)
    OX_CAMPO_COMUM(TOxMemoField, data::TMemoField)
};

class TOxDateField : public TOxDateTimeField {
    OX_OBJECT(TOxDateField, TOxDateTimeField)
public:
    explicit TOxDateField(classes::TComponent* AOwner = nullptr);
    rtl::Variant Convert(const rtl::Variant& v) const override;  // the time of day is dropped

protected:
    String DefaultFormat() const override;
};

class TOxTimeField : public TOxDateTimeField {
    OX_OBJECT(TOxTimeField, TOxDateTimeField)
public:
    explicit TOxTimeField(classes::TComponent* AOwner = nullptr);

protected:
    String DefaultFormat() const override;
};

// ------------------------------------------------------------------ routines

// The field class of a type (taken modulo 128): the framework's classes for
// texts, integers, floats, dates, times and memos; the platform's for the rest
// (as Base would make them); nullptr for unknown and cursor.
const classes::TClassInfo* RetornaClasseCampoOx(const data::TDataSet* Base, data::TFieldType Tipo);

// The framework's classes by name and their published properties; once.
void RegistraClassesCampos();

// The validation hook of every framework field; see the field classes.
void ValidaCampo(data::TField* Campo);
// The field's protection hook, by its class; other classes do nothing.
void DisparaProtegeCampo(data::TField* Campo);
