// Copying fields and values, key values, display items, and the protection of
// fields and of the controls bound to them.
#include "framework/services/cDbUtil.h"
#include "framework/services/cUtil.h"
#include "framework/services_ui/cUtilJanelas.h"

#include "classes/Published.h"
#include "data/DBClient.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/PublishedProps.h"

#include <gtest/gtest.h>

using rtl::String;
using rtl::Variant;

namespace {

// Stands for a framework field class: the protection properties by name.
class CampoOx : public data::TStringField {
    OX_OBJECT(CampoOx, data::TStringField)
public:
    explicit CampoOx(classes::TComponent* o = nullptr) : TStringField(o) {}
    bool Protegido = false, Habilitado = true, Primarykey = false;
    // The static flag makes registration run once per process, since every Campos SetUp calls it.
    // The three flags become published Bool properties, read and written by name. The class is
    // also registered as a component class, and the copy test expects copied string fields to be
    // CampoOx.
    static void Publica() {
        static bool feito = false;
        if (feito) return;
        feito = true;
        const auto* cls = StaticClassInfo();
        classes::RegisterProperty(cls,
                                  classes::published::Bool<CampoOx>(QStringLiteral("Protegido"), &CampoOx::Protegido));
        classes::RegisterProperty(
            cls, classes::published::Bool<CampoOx>(QStringLiteral("Habilitado"), &CampoOx::Habilitado));
        classes::RegisterProperty(
            cls, classes::published::Bool<CampoOx>(QStringLiteral("Primarykey"), &CampoOx::Primarykey));
        classes::RegisterComponentClass<CampoOx>();
    }
};

class DataSetOx : public data::TClientDataSet {
    OX_OBJECT(DataSetOx, data::TClientDataSet)
public:
    using TClientDataSet::TClientDataSet;
    // Every ftString field of this data set is created as a CampoOx. That is why NOME and OBS
    // carry the protection flags and the tests may static_cast them; COD, an integer, keeps the
    // default class.
    const classes::TClassInfo* GetFieldClass(data::TFieldType t) const override {
        return t == data::ftString ? CampoOx::StaticClassInfo() : TClientDataSet::GetFieldClass(t);
    }
};

// Stands for a data-aware edit: bound by DataSource and DataField; the edit's own PasswordChar masks it.
class EditOx : public ui::TEdit {
    OX_OBJECT(EditOx, ui::TEdit)
public:
    explicit EditOx(classes::TComponent* o = nullptr) : TEdit(o) {}
    String DataField;
    data::TDataSource* Fonte = nullptr;
    // Uses the same once-only guard as CampoOx::Publica. DataField can be read and written by
    // name. DataSource exposes Fonte only through GetObject: its plain Get always yields an empty
    // Variant, and it has no setter.
    static void Publica() {
        static bool feito = false;
        if (feito) return;
        feito = true;
        const auto* cls = StaticClassInfo();
        classes::TPropInfo df;
        df.Name = QStringLiteral("DataField");
        df.Kind = classes::tkUString;
        df.Get = [](const classes::TObject* o) { return Variant(static_cast<const EditOx*>(o)->DataField); };
        df.Set = [](classes::TObject* o, const Variant& v) { static_cast<EditOx*>(o)->DataField = v.AsString(); };
        classes::RegisterProperty(cls, df);
        classes::TPropInfo ds;
        ds.Name = QStringLiteral("DataSource");
        ds.Kind = classes::tkClass;
        ds.GetObject = [](const classes::TObject* o) -> classes::TObject* { return static_cast<const EditOx*>(o)->Fonte; };
        ds.Get = [](const classes::TObject*) { return Variant(); };
        classes::RegisterProperty(cls, ds);
    }
};

class Campos : public ::testing::Test {
protected:
    void SetUp() override {
        ui::EnsureQtApplication();
        ui::PublishStandardProperties();
        CampoOx::Publica();
        EditOx::Publica();
        // Both sets share COD and NOME; only b gets OBS, so b holds a field that a lacks.
        for (auto* ds : {&a, &b}) {
            ds->FieldDefs().Add(QStringLiteral("COD"), data::ftInteger);
            ds->FieldDefs().Add(QStringLiteral("NOME"), data::ftString, 30);
        }
        b.FieldDefs().Add(QStringLiteral("OBS"), data::ftString, 30);
        a.CreateDataSet();
        b.CreateDataSet();
    }
    DataSetOx a, b;
};

TEST_F(Campos, ValuesCopiedByNameWithOrWithoutOverwrite) {
    a.Append();
    a.FieldByName(QStringLiteral("COD"))->SetValue(1);
    a.FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("Ana"));
    a.Post();
    // Each pass appends a fresh record in b with NOME and OBS set but COD null, and Cancel
    // discards it at the end. COD is filled from a in both passes and NOME only when sobrescreve
    // is true. OBS, absent from a, stays "x".
    for (bool sobrescreve : {false, true}) {
        b.Append();
        b.FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("Bia"));
        b.FieldByName(QStringLiteral("OBS"))->SetValue(QStringLiteral("x"));
        CopiaValoresCampos(&a, &b, sobrescreve);
        EXPECT_EQ(b.FieldByName(QStringLiteral("COD"))->AsInteger(), 1);  // null: always filled
        EXPECT_EQ(b.FieldByName(QStringLiteral("NOME"))->AsString(), sobrescreve ? QStringLiteral("Ana") : QStringLiteral("Bia"));
        EXPECT_EQ(b.FieldByName(QStringLiteral("OBS"))->AsString(), QStringLiteral("x"));
        b.Cancel();
    }
}

TEST_F(Campos, FieldsCopiedOnlyWhenMissingThenFreed) {
    DataSetOx c;
    auto* nome = static_cast<CampoOx*>(b.FieldByName(QStringLiteral("NOME")));
    b.Close();
    nome->Protegido = true;
    nome->Required = true;
    nome->SetDisplayLabel(QStringLiteral("Nome do cliente"));
    // c already holds a COD field of its own, so CopiaCampos adds only NOME and OBS, giving three
    // fields with the existing one kept first. The copy of NOME keeps Protegido, the display label
    // and size 30, but not Required, and c owns it.
    auto* existente = new CampoOx(&c);
    existente->SetFieldName(QStringLiteral("COD"));
    existente->SetDataSet(&c);
    CopiaCampos(&b, &c, false);
    ASSERT_EQ(c.Fields().Count(), 3);
    EXPECT_EQ(c.Fields()[0], existente);
    auto* copia = dynamic_cast<CampoOx*>(c.FindField(QStringLiteral("NOME")));
    ASSERT_NE(copia, nullptr);
    EXPECT_TRUE(copia->Protegido);
    EXPECT_FALSE(copia->Required);
    EXPECT_EQ(copia->DisplayLabel(), QStringLiteral("Nome do cliente"));
    EXPECT_EQ(copia->Size(), 30);
    EXPECT_EQ(copia->Owner(), &c);
    // LiberaCampos removes every field of c, the pre-existing COD included.
    LiberaCampos(&c);
    EXPECT_EQ(c.Fields().Count(), 0);
}

TEST_F(Campos, KeyValuesAsTextOrNull) {
    a.Append();
    a.FieldByName(QStringLiteral("COD"))->SetValue(42);
    // PkFields is attached to DataSetOx as a read-only property listing the key fields separated
    // by ';'. With COD = 42 and NOME unassigned, RetornaValoresChave yields ["42", null]: filled
    // values as text, an empty field as null.
    classes::TPropInfo pk;
    pk.Name = QStringLiteral("PkFields");
    pk.Kind = classes::tkUString;
    pk.Get = [](const classes::TObject*) { return Variant(QStringLiteral("COD;NOME")); };
    classes::RegisterProperty(DataSetOx::StaticClassInfo(), pk);
    const Variant v = RetornaValoresChave(&a);
    ASSERT_EQ(v.Count(), 2);
    EXPECT_EQ(v[0], Variant(QStringLiteral("42")));
    EXPECT_TRUE(v[1].IsNull());
    // A plain TClientDataSet has no PkFields property, so the result has no elements.
    data::TClientDataSet outro;
    outro.FieldDefs().Add(QStringLiteral("X"), data::ftInteger);
    outro.CreateDataSet();
    EXPECT_EQ(RetornaValoresChave(&outro).Count(), 0);  // no PkFields: no keys
}

TEST_F(Campos, PermanentProtectionSurvivesUnprotect) {
    auto* nome = static_cast<CampoOx*>(a.FieldByName(QStringLiteral("NOME")));
    auto* obs = static_cast<CampoOx*>(b.FieldByName(QStringLiteral("OBS")));
    // INEXISTENTE names no field and is passed over without affecting NOME.
    ProtegeCampos(&a, QStringLiteral("NOME;INEXISTENTE"), true);
    EXPECT_TRUE(nome->Protegido);
    // Tagging the field with TagProtecaoPermanente keeps Protegido set through a later unprotect
    // call.
    nome->SetTag(TagProtecaoPermanente);
    ProtegeCampos(&a, QStringLiteral("NOME"), false);
    EXPECT_TRUE(nome->Protegido);
    EXPECT_TRUE(ProtecaoPermanente(nome));
    EXPECT_FALSE(ProtecaoPermanente(nullptr));
    // Spaces around the names are trimmed, so " OBS " still matches OBS. The next call then
    // unprotects OBS, which carries no permanent tag.
    ProtegeCampos(&b, QStringLiteral(" OBS ; NOME"), true);
    ProtegeCampos(&b, QStringLiteral("OBS"), false);
    EXPECT_FALSE(obs->Protegido);
}

TEST_F(Campos, DisplayItemByValue) {
    ui::TForm dono(nullptr);
    EditOx e(&dono);
    bool mapList = true;
    String itens = QStringLiteral("Ativo\tA\r\nInativo\tI");
    // MapList and DisplayItems are registered on EditOx with getters that read these locals, so
    // changing mapList below changes what the lookup sees.
    classes::TPropInfo ml = classes::published::Bool<EditOx>(
        QStringLiteral("MapList"), [&mapList](const EditOx&) { return mapList; },
        [&mapList](EditOx&, bool v) { mapList = v; });
    classes::RegisterProperty(EditOx::StaticClassInfo(), ml);
    classes::TPropInfo di;
    di.Name = QStringLiteral("DisplayItems");
    di.Kind = classes::tkUString;
    di.Get = [&itens](const classes::TObject*) { return Variant(itens); };
    classes::RegisterProperty(EditOx::StaticClassInfo(), di);
    e.SetText(QStringLiteral("I"));
    String t = QStringLiteral("lixo");
    RetornaDisplayItem(&e, QStringLiteral("I"), t);
    EXPECT_EQ(t, QStringLiteral("Inativo"));
    RetornaDisplayItemCampo(&e, t);
    EXPECT_EQ(t, QStringLiteral("Inativo"));
    // An unknown value clears the output instead of leaving the previous Inativo.
    RetornaDisplayItem(&e, QStringLiteral("Z"), t);
    EXPECT_EQ(t, String());
    // With MapList off no mapping is done, even for the listed value A.
    mapList = false;
    RetornaDisplayItem(&e, QStringLiteral("A"), t);
    EXPECT_EQ(t, String());
}

class Protecao : public Campos {
protected:
    void SetUp() override {
        Campos::SetUp();
        // The edit is bound to a's NOME field through fonte, while the label is bound to nothing;
        // form is owner and parent of both.
        fonte.SetDataSet(&a);
        edit = new EditOx(&form);
        edit->SetParent(&form);
        edit->DataField = QStringLiteral("NOME");
        edit->Fonte = &fonte;
        rotulo = new ui::TLabel(&form);
        rotulo->SetParent(&form);
        campo = static_cast<CampoOx*>(a.FieldByName(QStringLiteral("NOME")));
    }
    // Reads the font name through the published property path Font.Name.
    String fonteDe(ui::TControl* c) {
        String n;
        GetPropString(c, QStringLiteral("Font.Name"), n);
        return n;
    }
    ui::TForm form{nullptr};
    data::TDataSource fonte;
    EditOx* edit;
    ui::TLabel* rotulo;
    CampoOx* campo;
};

TEST_F(Protecao, BoundControlFollowsItsField) {
    struct Caso {
        bool habilitado, protegido, chave;
        data::TDataSetState estado;
        bool enabled;
        QChar senha;
        const char* fonteEsperada;
    };
    // The columns are field enabled, protected, key and data set state, then the expected Enabled,
    // PasswordChar and font name. In row three a key in browse state disables the edit. In row
    // four, insert state leaves it enabled even with Protegido set. Only the disabled field
    // changes the password character and font.
    const Caso casos[] = {
        {true, false, false, data::dsBrowse, true, QChar(), "Tahoma"},
        {true, true, false, data::dsBrowse, false, QChar(), "Tahoma"},
        {true, false, true, data::dsBrowse, false, QChar(), "Tahoma"},  // a key is protected once stored
        {true, true, true, data::dsInsert, true, QChar(), "Tahoma"},    // ...but not while inserting
        {false, false, false, data::dsBrowse, false, QChar('r'), "Wingdings"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(int(&c - casos));
        // Only the insert row appends a record, so the data set is in dsInsert while protection is
        // applied.
        if (c.estado == data::dsInsert) a.Append();
        campo->Habilitado = c.habilitado;
        campo->Protegido = c.protegido;
        campo->Primarykey = c.chave;
        // The mask is reset to '*' before every row. In rows one to four it comes back empty, so
        // the call clears the edit's own mask rather than leaving it.
        edit->SetPasswordChar(QChar('*'));
        AplicaProtecaoControles(&form);
        EXPECT_EQ(edit->Enabled(), c.enabled);
        EXPECT_EQ(edit->PasswordChar(), c.senha);
        EXPECT_EQ(fonteDe(edit), QString::fromLatin1(c.fonteEsperada));
        // Cancelling the appended record puts a back in browse state for the next row.
        if (a.State() == data::dsInsert) a.Cancel();
    }
}

TEST_F(Protecao, PaintingByKindOfControl) {
    // Protecting a label disables it but keeps Tahoma, while protecting an edit switches its font
    // to Wingdings. Unprotecting the edit re-enables it, clears the ReadOnly set just before, and
    // restores Tahoma.
    PintaControleProtegido(rotulo, true, false);
    EXPECT_FALSE(rotulo->Enabled());
    EXPECT_EQ(fonteDe(rotulo), QStringLiteral("Tahoma"));  // a label stays legible
    PintaControleProtegido(edit, true, false);
    EXPECT_EQ(fonteDe(edit), QStringLiteral("Wingdings"));
    edit->ReadOnly = true;
    PintaControleProtegido(edit, false, false);
    EXPECT_TRUE(edit->Enabled());
    EXPECT_FALSE(edit->ReadOnly);
    EXPECT_EQ(fonteDe(edit), QStringLiteral("Tahoma"));
}

TEST_F(Protecao, DesignStateLeavesControlsAlone) {
    campo->Protegido = true;
    // In design state the form's controls are left as they are, even though NOME is protected.
    form.SetDesigning(true);
    AplicaProtecaoControles(&form);
    EXPECT_TRUE(edit->Enabled());
}

}  // namespace
