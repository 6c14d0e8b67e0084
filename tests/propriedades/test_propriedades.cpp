// Property access by name on framework controls, and the search for open
// forms and data modules.
#include "tests/IniciaFramework.h"
#include "framework/controls/cOxStandard.h"
#include "framework/forms/uDataModuleGeral.h"
#include "framework/services/cOxFields.h"
#include "framework/services/cUtilPropriedades.h"
#include "framework/services_ui/cUtilJanelas.h"
#include "classes/DataModule.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <memory>
#include <ostream>

// Lets gtest's << print QString values as text in failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

using namespace ui;
using classes::TObject;
using rtl::Variant;

namespace {

// A component with a float property and a "Titulo" that is an integer.
class TComValor : public classes::TComponent {
    OX_OBJECT(TComValor, classes::TComponent)
public:
    using classes::TComponent::TComponent;
    // Published as the float property "Value" through the getter and setter lambdas in Publica.
    double Value = 0;
    // Published as "Titulo" of integer kind, so the string getter refuses it.
    int Titulo = 3;
    // Registers the two properties on this class's info; the fixture runs it once before any
    // lookup by name.
    static void Publica() {
        using namespace ui::published;
        using C = TComValor;
        // A float property defined by explicit lambdas; a write converts the Variant with
        // AsDouble.
        classes::RegisterProperty(StaticClassInfo(),
                                  Prop<C>(QStringLiteral("Value"), classes::tkFloat, QStringLiteral("Double"),
                                          [](const C& c) { return Variant(c.Value); },
                                          [](C& c, const Variant& v) { c.Value = v.AsDouble(); }));
        // An integer property bound straight to the member through its pointer.
        classes::RegisterProperty(StaticClassInfo(), Int<C>(QStringLiteral("Titulo"), &C::Titulo));
    }
};

// Published from its members alone: data members, getter and setter pairs, an
// inherited member, an event and an object; "Lado" counts the setter's calls.
class TComMembros : public TComValor {
    OX_OBJECT(TComMembros, TComValor)
public:
    using TComValor::TComValor;
    String Texto;
    bool Ligado = false;
    QChar Letra;
    TAlignment Alinhamento = taLeftJustify;
    TNotifyEvent AoMudar;
    // Counted by SetLado, so the test can tell whether a write by name went through the setter.
    int escritas = 0;
    TAlignment Lado() const { return lado_; }
    void SetLado(TAlignment a) {
        lado_ = a;
        ++escritas;
    }
    TForm* Janela() const { return janela_; }
    void SetJanela(TForm* f) { janela_ = f; }
    String Fixo() const { return QStringLiteral("fixo"); }
    static void Publica() {
        using namespace ui::published;
        using C = TComMembros;
        // Every registration below is attached to TComMembros's class info.
        const auto* cls = StaticClassInfo();
        classes::RegisterProperty(cls, Str<C>(QStringLiteral("Texto"), &C::Texto));
        classes::RegisterProperty(cls, Bool<C>(QStringLiteral("Ligado"), &C::Ligado));
        classes::RegisterProperty(cls, Char<C>(QStringLiteral("Letra"), &C::Letra));
        // Publishes the base class's Titulo under another name with the type name "Word"; it reads
        // and writes the same member.
        classes::RegisterProperty(cls, Int<C>(QStringLiteral("Herdado"), &TComValor::Titulo, QStringLiteral("Word")));
        classes::RegisterProperty(cls, Enum<C>(QStringLiteral("Alinhamento"), QStringLiteral("TAlignment"),
                                               AlignmentNames(), &C::Alinhamento));
        // An enumeration read and written through the getter and setter pair, so each write by
        // name runs SetLado.
        classes::RegisterProperty(cls, Enum<C>(QStringLiteral("Lado"), QStringLiteral("TAlignment"), AlignmentNames(),
                                               &C::Lado, &C::SetLado));
        classes::RegisterProperty(cls,
                                  Event<C>(QStringLiteral("AoMudar"), QStringLiteral("TNotifyEvent"), &C::AoMudar));
        // Object property through a getter and setter; the test shows that a value of another
        // class reaches the setter as nullptr.
        classes::RegisterProperty(
            cls, Object<C>(QStringLiteral("Janela"), QStringLiteral("TForm"), &C::Janela, &C::SetJanela));
        // With no setter the property is read-only, and a write by name raises EPropertyError.
        classes::RegisterProperty(cls, Str<C>(QStringLiteral("Fixo"), &C::Fixo, nullptr));
    }

private:
    TAlignment lado_ = taLeftJustify;
    TForm* janela_ = nullptr;
};

// Base class for the exact-class search: a TFormDerivado must not be found when searching for
// TFormBase.
class TFormBase : public TForm {
    OX_OBJECT(TFormBase, TForm)
public:
    using TForm::TForm;
};

class TFormDerivado : public TFormBase {
    OX_OBJECT(TFormDerivado, TFormBase)
public:
    using TFormBase::TFormBase;
};

class PropriedadesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts the framework the way a program does; the data-module test relies on the DM_Geral
        // this start leaves behind.
        teste::IniciaFrameworkComoPrograma();
        // A function-local static runs the two Publica calls only once, although SetUp runs before
        // every test.
        static const bool publicado = (TComValor::Publica(), TComMembros::Publica(), true);
        (void)publicado;
        // The controls below take the form as owner and are never deleted by the fixture; a new
        // form is built for every test.
        form = std::make_unique<TForm>(nullptr);
        edit = new ToxEdit(form.get());
        edit->SetParent(form.get());
        // The hint text, '~' included, is read back whole by name.
        edit->SetHint(QStringLiteral("Nome~Nome do cliente"));
        edit->SetTag(7);
        edit->SetText(QStringLiteral("abc"));
        label = new ToxLabel(form.get());
        label->SetParent(form.get());
        check = new ToxCheckBox(form.get());
        check->SetParent(form.get());
        botao = new TOxSpeedButton(form.get());
        botao->SetParent(form.get());
        valor = new TComValor(form.get());
    }

    std::unique_ptr<TForm> form;
    ToxEdit* edit = nullptr;
    ToxLabel* label = nullptr;
    ToxCheckBox* check = nullptr;
    TOxSpeedButton* botao = nullptr;
    TComValor* valor = nullptr;
};

TEST_F(PropriedadesTest, ExistePropriedadeIgnoresCaseAndWalksObjects) {
    // Cases show that names ignore case, that dots walk into object properties ("Font.Color"),
    // that a dot after a non-object fails ("Hint.Color"), and that a null object gives false.
    const struct {
        TObject* obj;
        const char* nome;
        bool existe;
    } casos[] = {
        {edit, "Hint", true},          {edit, "hINT", true},        {edit, "Font.Color", true},
        {edit, "font.size", true},     {edit, "Font.Nada", false},  {edit, "Hint.Color", false},
        {edit, "Protegido", false},    {check, "Properties.ReadOnly", true},
        {botao, "SpeedButtonOptions.Flat", true},                   {nullptr, "Hint", false},
    };
    // ExistePropriedade takes the object and a possibly dotted name.
    for (const auto& c : casos) EXPECT_EQ(ExistePropriedade(c.obj, c.nome), c.existe) << c.nome;
}

TEST_F(PropriedadesTest, CheckedGettersReadOnlyTheirKind) {
    String s = QStringLiteral("lixo");
    int i = 99;
    uint8_t e = 99;
    struct Caso {
        const char* rotina;
        TObject* obj;
        const char* nome;
        bool lido;
        QString texto;  // expected value, as text
    };
    // On failure the string getter empties its output and the integer getter sets 0, while the
    // enum getter leaves its output as it was.
    const Caso casos[] = {
        {"string", edit, "Hint", true, "Nome~Nome do cliente"},
        {"string", edit, "hint", true, "Nome~Nome do cliente"},
        {"string", edit, "Text", true, "abc"},
        {"string", edit, "Font.Name", true, "Tahoma"},
        {"string", edit, "Titulo", false, ""},   // missing
        {"string", valor, "Titulo", false, ""},  // an integer
        {"integer", edit, "Tag", true, "7"},
        {"integer", edit, "Hint", false, "0"},
        {"integer", edit, "Nada", false, "0"},
        {"enum", check, "Alignment", true, "1"},   // taRightJustify
        {"enum", check, "State", true, "0"},
        {"enum", edit, "Enabled", true, "1"},
        {"enum", edit, "Tag", false, "99"},        // unchanged
        {"enum", edit, "Primarykey", false, "99"},
    };
    for (const auto& c : casos) {
        // Sentinels are set again before every case so a failed read shows whether the getter
        // cleared or kept its output.
        s = QStringLiteral("lixo");
        i = 99;
        e = 99;
        bool lido = false;
        QString obtido;
        // The routine named in each case picks the getter to call.
        if (QString(c.rotina) == "string") {
            lido = GetPropString(c.obj, c.nome, s);
            obtido = s;
        } else if (QString(c.rotina) == "integer") {
            lido = GetPropInteger(c.obj, c.nome, i);
            obtido = QString::number(i);
        } else {
            lido = GetPropEnum(c.obj, c.nome, e);
            obtido = QString::number(e);
        }
        EXPECT_EQ(lido, c.lido) << c.rotina << " " << c.nome;
        EXPECT_EQ(obtido, c.texto) << c.rotina << " " << c.nome;
    }
}

TEST_F(PropriedadesTest, UncheckedGettersReadAnyKind) {
    // cbGrayed has ordinal 2.
    check->SetState(cbGrayed);
    // Ordinal 2 reads false while ordinal 1 reads true, so the result is not just "non-zero".
    EXPECT_FALSE(GetPropBoolean(check, "State"));  // ordinal 2
    EXPECT_TRUE(GetPropBoolean(check, "Alignment"));  // ordinal 1
    EXPECT_TRUE(GetPropBoolean(edit, "Visible"));
    EXPECT_FALSE(GetPropBoolean(edit, "Nada"));

    edit->SetColor(clRed);
    EXPECT_EQ(GetPropOrdinal(edit, "Color"), int64_t(clRed));
    EXPECT_EQ(GetPropOrdinal(edit, "Tag"), 7);
    EXPECT_EQ(GetPropOrdinal(check, "state"), 2);
    // An object property read as an ordinal gives the object's address.
    EXPECT_EQ(GetPropOrdinal(edit, "Font"), reinterpret_cast<intptr_t>(edit->Font()));
    EXPECT_EQ(GetPropOrdinal(edit, "Nada"), 0);

    String t = QStringLiteral("lixo");
    // The lookup ignores case, so "TEXT" finds Text.
    GetPropTexto(edit, "TEXT", t);
    EXPECT_EQ(t, "abc");
    // A missing name empties the output.
    GetPropTexto(edit, "Nada", t);
    EXPECT_EQ(t, "");
}

TEST_F(PropriedadesTest, ObjectsAndFonts) {
    TObject* o = edit;
    // Reading an object property gives the Font object itself.
    EXPECT_TRUE(GetPropObjeto(edit, "Font", o));
    EXPECT_EQ(o, edit->Font());
    // Whenever GetPropObjeto returns false it also sets its output to nullptr, as the two checks
    // below show.
    EXPECT_FALSE(GetPropObjeto(edit, "Hint", o));
    EXPECT_EQ(o, nullptr);
    o = edit;
    EXPECT_FALSE(GetPropObjeto(edit, "FocusControl", o));
    EXPECT_EQ(o, nullptr);

    EXPECT_EQ(GetPropFont(edit), edit->Font());
    // TComValor has no Font, so GetPropFont gives nullptr.
    EXPECT_EQ(GetPropFont(valor), nullptr);

    SetPropObjeto(label, "focuscontrol", edit);
    EXPECT_EQ(label->FocusControl(), edit);
    // Caption is not an object property, so this write is ignored and the caption stays empty.
    SetPropObjeto(label, "Caption", edit);  // not an object property
    EXPECT_EQ(label->Caption(), "");
    // An ordinal 0 written to an object property clears it.
    SetPropOrdinal(label, "FocusControl", 0);
    EXPECT_EQ(label->FocusControl(), nullptr);
}

TEST_F(PropriedadesTest, SettersWriteThroughTheSetterOnlyForTheirKind) {
    struct Caso {
        const char* descricao;
        std::function<void()> escreve;
        std::function<bool()> confere;
    };
    // Taken before the writes, so the caption case can show that the label's own setter ran and
    // changed its width.
    const int larguraAntes = label->Width();
    // A write to a property of another kind, or to a missing one, must not raise and must leave
    // the value as it was.
    const Caso casos[] = {
        {"string through the setter (label resizes)", [&] { SetPropString(label, "CAPTION", "Um texto longo"); },
         [&] { return label->Caption() == "Um texto longo" && label->Width() != larguraAntes; }},
        {"string on an integer", [&] { SetPropString(edit, "Tag", "x"); }, [&] { return edit->Tag() == 7; }},
        {"enum boolean", [&] { SetPropEnum(edit, "Enabled", 0); }, [&] { return !edit->Enabled(); }},
        {"enum by ordinal", [&] { SetPropEnum(check, "State", 1); }, [&] { return check->State() == cbChecked; }},
        {"enum on a missing property", [&] { SetPropEnum(edit, "Protegido", 1); }, [] { return true; }},
        {"enum on a string", [&] { SetPropEnum(edit, "Hint", 1); },
         [&] { return edit->Hint() == "Nome~Nome do cliente"; }},
        {"ordinal colour", [&] { SetPropOrdinal(edit, "Color", clWindow); }, [&] { return edit->Color() == clWindow; }},
        {"ordinal enumeration", [&] { SetPropOrdinal(edit, "Visible", 0); }, [&] { return !edit->Visible(); }},
        {"ordinal on a string", [&] { SetPropOrdinal(edit, "Text", 5); }, [&] { return edit->Text() == "abc"; }},
        {"float", [&] { SetPropFloat(valor, "value", 1.25); }, [&] { return valor->Value == 1.25; }},
        {"float on an integer", [&] { SetPropFloat(edit, "Tag", 1.5); }, [&] { return edit->Tag() == 7; }},
        {"nested font colour", [&] { SetPropOrdinal(edit, "Font.Color", clRed); },
         [&] { return edit->Font()->Color == clRed; }},
        {"nested font name", [&] { SetPropString(edit, "font.name", "Arial"); },
         [&] { return edit->Font()->Name == "Arial"; }},
        {"nested properties object", [&] { SetPropEnum(check, "Properties.ReadOnly", 1); },
         [&] { return check->ReadOnly(); }},
        {"flat dotted name", [&] { SetPropEnum(botao, "SpeedButtonOptions.Flat", 0); },
         [&] { return !botao->SpeedButtonOptions.Flat; }},
    };
    // Each case writes, must not raise, then checks the result.
    for (const auto& c : casos) {
        EXPECT_NO_THROW(c.escreve()) << c.descricao;
        EXPECT_TRUE(c.confere()) << c.descricao;
    }
}

TEST_F(PropriedadesTest, EveryNameTheFrameworkUsesOnItsControlsIsPublished) {
    auto* memo = new ToxMemo(form.get());
    memo->SetParent(form.get());
    const struct {
        TObject* obj;
        const char* nome;
        classes::TTypeKind tipo;
    } casos[] = {
        {edit, "PasswordChar", classes::tkWChar}, {edit, "ReadOnly", classes::tkEnumeration},
        {edit, "Color", classes::tkInteger},      {edit, "Text", classes::tkUString},
        {edit, "Hint", classes::tkUString},       {edit, "Enabled", classes::tkEnumeration},
        {edit, "Font", classes::tkClass},         {edit, "Left", classes::tkInteger},
        {edit, "Top", classes::tkInteger},        {edit, "Tag", classes::tkInteger},
        {memo, "ReadOnly", classes::tkEnumeration}, {label, "Caption", classes::tkUString},
        {label, "AutoSize", classes::tkEnumeration}, {label, "Transparent", classes::tkEnumeration},
        {label, "FocusControl", classes::tkClass}, {label, "Font.Name", classes::tkUString},
        {check, "Properties", classes::tkClass},  {check, "Properties.ReadOnly", classes::tkEnumeration},
    };
    // Each name must exist; for a dotted name the owner of the last part is read as an object and
    // that part's kind is checked.
    for (const auto& c : casos) {
        ASSERT_TRUE(ExistePropriedade(c.obj, c.nome)) << c.nome;
        const QString nome = QString::fromLatin1(c.nome);
        // With no dot ponto is -1, so mid(0) is the whole name and the owner stays the object;
        // "Font.Name" gives ponto 4, the owner Font and the name "Name".
        const int ponto = nome.lastIndexOf(QLatin1Char('.'));
        TObject* dono = c.obj;
        if (ponto > 0) GetPropObjeto(c.obj, nome.left(ponto), dono);
        EXPECT_EQ(classes::FindPropInfo(dono, nome.mid(ponto + 1))->Kind, c.tipo) << c.nome;
    }
}

TEST_F(PropriedadesTest, PasswordCharByNameMasksTheEdit) {
    // Handle is the Qt widget behind the edit, which must be a QLineEdit.
    auto* linha = qobject_cast<QLineEdit*>(edit->Handle());
    ASSERT_NE(linha, nullptr);
    EXPECT_EQ(linha->echoMode(), QLineEdit::Normal);
    // What the protection of a hidden field writes, and what takes it away.
    SetPropOrdinal(edit, "PasswordChar", 'r');
    EXPECT_EQ(edit->PasswordChar(), QChar('r'));
    EXPECT_EQ(GetPropOrdinal(edit, "PasswordChar"), 'r');
    EXPECT_EQ(linha->echoMode(), QLineEdit::Password);
    // Masking changes only what is shown: three 'r's for the three characters, while Text keeps
    // "abc".
    EXPECT_EQ(linha->displayText(), "rrr");
    EXPECT_EQ(edit->Text(), "abc");
    SetPropOrdinal(edit, "PasswordChar", 0);
    EXPECT_TRUE(edit->PasswordChar().isNull());
    EXPECT_EQ(GetPropOrdinal(edit, "PasswordChar"), 0);
    EXPECT_EQ(linha->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(linha->displayText(), "abc");
}

TEST_F(PropriedadesTest, ThePlatformRefusesAWriteToAnUnknownOrReadOnlyProperty) {
    // The routines by name stay silent (above); the platform's own write says why it cannot.
    EXPECT_THROW(classes::SetPropValue(edit, "PasswordCharacter", Variant("*")), rtl::EPropertyError);
    // "Properties" on the check box is read-only, so a direct write raises.
    EXPECT_THROW(classes::SetPropValue(check, "Properties", Variant()), rtl::EPropertyError);
    // The name matches in any case, and the one-character string becomes the mask character.
    classes::SetPropValue(edit, "passwordchar", Variant("*"));
    EXPECT_EQ(edit->PasswordChar(), QChar('*'));
}

TEST_F(PropriedadesTest, TheLookupPublishesWhatTheLookupControlsReadByName) {
    auto* fonte = new TOxDataSource(form.get());
    auto* lk = new TOxCLookup(form.get());
    // Sets the lookup's source by name; the read below uses a lower-case name.
    SetPropObjeto(lk, "LookupSource", fonte);
    EXPECT_EQ(lk->LookupSource(), fonte);
    TObject* lido = nullptr;
    EXPECT_TRUE(GetPropObjeto(lk, "lookupsource", lido));
    EXPECT_EQ(lido, fonte);
    // The trailing ';' is dropped by the setter.
    SetPropString(lk, "PkFields", "CID_IN_CODIGO;");
    String pk;
    EXPECT_TRUE(GetPropString(lk, "PkFields", pk));
    EXPECT_EQ(pk, "CID_IN_CODIGO") << "the setter drops the trailing ';'";
    for (const char* nome : {"LookupFormID", "LookupCrystal", "PesquisaEmBranco", "PkFieldsMax", "Prioridade",
                             "SequenceName", "Selected", "GridLookupCompartilhado", "OnCalcCellColors",
                             "OnBeforeDrawField", "OnCxCustomDrawCell"})
        EXPECT_TRUE(ExistePropriedade(lk, nome)) << nome;
    // The source is deleted before the form, so the lookup's reference must be cleared.
    delete fonte;
    EXPECT_EQ(lk->LookupSource(), nullptr) << "cleared when the source goes";
}

TEST_F(PropriedadesTest, MembersPublishedByPointerKeepKindTypeAndConversions) {
    TComMembros m(form.get());
    // Each case writes a Variant by name, then checks the kind, the type name, the text read back
    // by name and the member itself.
    const struct {
        const char* nome;
        Variant escrito;
        classes::TTypeKind tipo;
        const char* nomeTipo;
        QString lido;  // read back by name, as text
        std::function<bool(const TComMembros&)> noMembro;
    } casos[] = {
        {"Texto", Variant("Olá, 'mundo'"), classes::tkUString, "String", "Olá, 'mundo'",
         [](const TComMembros& c) { return c.Texto == QStringLiteral("Olá, 'mundo'"); }},
        {"Ligado", Variant(true), classes::tkEnumeration, "Boolean", "True",
         [](const TComMembros& c) { return c.Ligado; }},
        {"Letra", Variant("xyz"), classes::tkWChar, "Char", "x", [](const TComMembros& c) { return c.Letra == 'x'; }},
        {"Letra", Variant(65), classes::tkWChar, "Char", "A", [](const TComMembros& c) { return c.Letra == 'A'; }},
        {"Herdado", Variant(12), classes::tkInteger, "Word", "12", [](const TComMembros& c) { return c.Titulo == 12; }},
        {"Alinhamento", Variant("tacenter"), classes::tkEnumeration, "TAlignment", "taCenter",
         [](const TComMembros& c) { return c.Alinhamento == taCenter; }},
        {"Alinhamento", Variant(1), classes::tkEnumeration, "TAlignment", "taRightJustify",
         [](const TComMembros& c) { return c.Alinhamento == taRightJustify; }},
        {"Lado", Variant("taCenter"), classes::tkEnumeration, "TAlignment", "taCenter",
         [](const TComMembros& c) { return c.Lado() == taCenter && c.escritas == 1; }},
    };
    for (const auto& c : casos) {
        // The cases show the conversions: a string to Char keeps its first character and 65 gives
        // 'A'; an enumeration takes a name in any case or an ordinal and reads back its declared
        // name; Boolean reads as "True".
        classes::SetPropValue(&m, c.nome, c.escrito);
        const classes::TPropInfo* p = classes::FindPropInfo(&m, c.nome);
        ASSERT_NE(p, nullptr) << c.nome;
        EXPECT_EQ(p->Kind, c.tipo) << c.nome;
        EXPECT_EQ(p->TypeName, QString(c.nomeTipo)) << c.nome;
        EXPECT_EQ(classes::GetPropValue(&m, c.nome).AsString(), c.lido) << c.nome;
        EXPECT_TRUE(c.noMembro(m)) << c.nome;
    }
    // taRightJustify is the value the ordinal-1 case left.
    EXPECT_THROW(classes::SetPropValue(&m, "Alinhamento", Variant("taNenhum")), rtl::EPropertyError);
    EXPECT_EQ(m.Alinhamento, taRightJustify) << "a name outside the type leaves the member as it was";

    // An event reads as a Boolean telling whether a handler is assigned.
    EXPECT_FALSE(classes::GetPropValue(&m, "AoMudar").AsBoolean());
    m.AoMudar = [](TObject*) {};
    EXPECT_TRUE(classes::GetPropValue(&m, "AoMudar").AsBoolean());
    // An event cannot be written by name.
    EXPECT_THROW(classes::SetPropValue(&m, "AoMudar", Variant(false)), rtl::EPropertyError);

    EXPECT_EQ(classes::GetPropValue(&m, "Fixo").AsString(), "fixo");
    // Fixo has no setter, so a write raises.
    EXPECT_THROW(classes::SetPropValue(&m, "Fixo", Variant("outro")), rtl::EPropertyError);

    // The object setter gets the object only when it is of its class.
    SetPropObjeto(&m, "Janela", form.get());
    EXPECT_EQ(m.Janela(), form.get());
    // edit is not a TForm, so the setter receives nullptr.
    SetPropObjeto(&m, "Janela", edit);
    EXPECT_EQ(m.Janela(), nullptr);
    // Starts non-null so the check shows the read really sets nullptr.
    TObject* lido = edit;
    EXPECT_TRUE(GetPropObjeto(&m, "janela", lido));
    EXPECT_EQ(lido, nullptr);
}

TEST_F(PropriedadesTest, ErrorsOfTheSetterItselfPropagate) {
    // 9 lies outside TAlignment; the setter's own error reaches the caller, unlike the kind
    // mismatches that the routines ignore.
    EXPECT_THROW(SetPropEnum(check, "Alignment", 9), rtl::EPropertyError);
}

TEST_F(PropriedadesTest, FormsAreFoundByExactNameAndExactClass) {
    form->SetName(QStringLiteral("FormCliente"));
    // Form names match exactly, case included.
    EXPECT_EQ(ProcuraForm("FormCliente"), form.get());
    EXPECT_EQ(ProcuraForm("formcliente"), nullptr);
    EXPECT_EQ(ProcuraForm("Outro"), nullptr);

    auto derivado = std::make_unique<TFormDerivado>(nullptr);
    // The search matches the exact class only, so a TFormDerivado is not found as a TFormBase.
    EXPECT_EQ(ProcuraFormClasse(TFormBase::StaticClassInfo()), nullptr);
    EXPECT_EQ(ProcuraFormClasse(TFormDerivado::StaticClassInfo()), derivado.get());
    auto base = std::make_unique<TFormBase>(nullptr);
    EXPECT_EQ(ProcuraFormClasse(TFormBase::StaticClassInfo()), base.get());

    auto* ponteiro = derivado.get();
    // Once a form is destroyed the class search no longer returns it.
    derivado.reset();
    EXPECT_NE(ProcuraFormClasse(TFormDerivado::StaticClassInfo()), ponteiro);
    EXPECT_EQ(ProcuraFormClasse(TFormDerivado::StaticClassInfo()), nullptr);
}

TEST_F(PropriedadesTest, DataModulesAreFoundByExactName) {
    // The general module the start-up made, and one made later and freed.
    ASSERT_NE(DM_Geral, nullptr);
    EXPECT_EQ(ProcuraDataModule("DM_Geral"), DM_Geral);
    // Data-module names match exactly, case included.
    EXPECT_EQ(ProcuraDataModule("DM_GERAL"), nullptr);
    auto dm = std::make_unique<classes::TDataModule>(nullptr);
    dm->SetName(QStringLiteral("DM_Pedidos"));
    EXPECT_EQ(ProcuraDataModule("DM_Pedidos"), dm.get());
    EXPECT_EQ(ProcuraDataModule("DM_PEDIDOS"), nullptr);
    // A freed data module is no longer found.
    dm.reset();
    EXPECT_EQ(ProcuraDataModule("DM_Pedidos"), nullptr);
}

TEST_F(PropriedadesTest, HerdaDeClasseIgnoresCase) {
    const struct {
        TObject* obj;
        const char* classe;
        bool herda;
    } casos[] = {
        {edit, "tcustomedit", true}, {edit, "ToxEdit", true},     {edit, "TWINCONTROL", true},
        {edit, "TLabel", false},     {check, "TcxCheckBox", true}, {nullptr, "TObject", false},
    };
    // Class names compare ignoring case and include ancestors, such as TWinControl for the edit; a
    // null object gives false.
    for (const auto& c : casos) EXPECT_EQ(HerdaDeClasse(c.obj, c.classe), c.herda) << c.classe;
}

}  // namespace
