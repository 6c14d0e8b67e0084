// Field classes and the validation hook: the message to the active form,
// value and percentage kept in step, lookup checks, quiet while the framework writes.
#include "Apoio.h"

#include "framework/services/cOxJanelas.h"
#include "framework/services_ui/cUtilJanelas.h"
#include "ui/Forms.h"
#include "ui/MsgCtrls.h"
#include "ui/Screen.h"

#include <QApplication>

namespace {

using data::ftFloat;
using data::ftInteger;
using data::ftString;

// Makes the QApplication that the form and the event loop need, at most once per process. It
// returns null when another QApplication already existed. argc and argv are static because
// QApplication keeps referring to them for as long as it lives.
QApplication* qt() {
    static int argc = 1;
    static char nome[] = "test_datasets";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    return app;
}

// Builds a fixture with a shown and active form, dataset V in edit mode on its single row, and
// lookup source L. Each WM_REGISTROALTERADO that reaches the form is logged in ordem as "msg",
// next to the field hooks' own markers.
class Campos : public BaseDataSets {
protected:
    void SetUp() override {
        BaseDataSets::SetUp();
        ModoSemInterface = false;  // the message is sent, not posted
        // The QApplication has to exist before any widget is created, so this runs before the form
        // is made.
        qt();
        InstalaJanelasAplicacao();
        form = std::make_unique<ui::TForm>();
        // The messages go to the active form.
        form->SetBounds(0, 0, 300, 200);
        form->Show();
        // activateWindow only takes effect once the event loop runs. The assert stops setup early,
        // because every later check depends on the active form receiving the message.
        form->Handle()->activateWindow();
        QCoreApplication::processEvents();
        ASSERT_EQ(ui::Screen->ActiveForm(), form.get());
        // Logs only messages aimed at this form with both parameters zero. Any other message sent
        // in the test leaves ordem unchanged.
        manipulador = ui::AddPostedMessageHandler([this](ui::TCustomForm* alvo, const ui::TPostedMessage& m) {
            if (alvo == form.get() && m.Msg == WM_REGISTROALTERADO && m.WParam == 0 && m.LParam == 0) ordem << "msg";
        });
        auto& t = prov.Tabelas[QStringLiteral("V")];
        t.Campos = {Campo("ID", ftInteger), Campo("VALOR", ftFloat), Campo("PERC", ftFloat), Campo("COD", ftString, 5)};
        // VALOR, PERC and COD start null, so each case sees a value or percentage appear only
        // after its own write.
        t.Linhas = {{Variant(1), Variant::Null(), Variant::Null(), Variant::Null()}};
        auto& l = prov.Tabelas[QStringLiteral("L")];
        l.Campos = {Campo("COD", ftString, 5)};
        // "A" and "B" are the only codes in L. The lookup cases use "Z" as a value that is missing
        // from L.
        l.Linhas = {{Variant("A")}, {Variant("B")}};
        ds = Novo(QStringLiteral("V"));
        // Links VALOR and PERC so that writing either one fills the other, with ds->ValorBase as
        // the 100% amount.
        ds->FieldVlProporcional = QStringLiteral("VALOR");
        ds->FieldPercentual = QStringLiteral("PERC");
        id = cria<TOxIntegerField>("ID");
        valor = cria<TOxFloatField>("VALOR");
        perc = cria<TOxFloatField>("PERC");
        cod = cria<TOxStringField>("COD");
        cod->SetSize(5);
        // These handlers log markers so the ordering test can see whether the validate hook and
        // the protect hook ran, and in which order.
        valor->OnValidate = [this](data::TField*) { ordem << "usuario"; };
        valor->OnProtegeCampo = [this](data::TDataSet*, const Variant&) { ordem << "protege"; };
        // Loaded must run before Open. MetadataByName relies on ImpExpLabel having been taken from
        // the display label at this point.
        for (data::TField* f : std::initializer_list<data::TField*>{id, valor, perc, cod}) f->Loaded();
        ds->Open();
        ds->Edit();
        lista = Novo(QStringLiteral("L"));
        fonte.SetDataSet(lista.get());
        lookup.SetLookupSource(&fonte);
    }
    // Undoes the global state (window service, message handler, ValidacaoDesligada) so that later
    // tests start from the defaults. The lookup is detached from cod before ds, and with it cod,
    // is destroyed.
    void TearDown() override {
        InstalaJanelas(nullptr);
        ui::RemovePostedMessageHandler(manipulador);
        ValidacaoDesligada = false;
        cod->SetDisplayLookup(nullptr);
        ds.reset();
        form.reset();
        BaseDataSets::TearDown();
    }
    template <class F>
    F* cria(const char* nome) {
        auto* f = new F(ds.get());
        f->SetName(QString::fromLatin1(nome).toLower());
        f->SetFieldName(QString::fromLatin1(nome));
        f->SetDataSet(ds.get());
        return f;
    }
public:
    QStringList ordem;
    int manipulador = 0;
    std::unique_ptr<ui::TForm> form;
    std::unique_ptr<TOxClientDataSet> ds, lista;
    TOxIntegerField* id = nullptr;
    TOxFloatField *valor = nullptr, *perc = nullptr;
    TOxStringField* cod = nullptr;
    TOxDataSource fonte;
    TOxCLookup lookup;
};

// Worked cases: 625 on a base of 2500 gives 25%, and 12.5% of 2500 gives 312.5. 1000 on a base of
// 3000 gives 33.3333, held to four decimals. A base of 0 leaves the percentage null. While
// AtualizandoCampos is set, neither the other field nor the message changes.
TEST_F(Campos, ValueAndPercentageKeptInStep) {
    struct Caso {
        const char* nome;
        double base;
        bool atualizando, desligada;
        TOxFloatField* Campos::*alvo;
        double entrada;
        Variant valor, perc;
        int mensagens;
    };
    const Caso casos[] = {
        {"value of 2500", 2500, false, false, &Campos::valor, 625, Variant(625.0), Variant(25.0), 1},
        {"percentage of 2500", 2500, false, false, &Campos::perc, 12.5, Variant(312.5), Variant(12.5), 1},
        {"odd value: four decimals", 3000, false, false, &Campos::valor, 1000, Variant(1000.0), Variant(33.3333), 1},
        {"base 0", 0, false, false, &Campos::valor, 625, Variant(625.0), Variant::Null(), 1},
        {"framework writing", 2500, true, false, &Campos::valor, 625, Variant(625.0), Variant::Null(), 0},
        {"validation off", 2500, false, true, &Campos::perc, 10, Variant::Null(), Variant(10.0), 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The clears run with AtualizandoCampos on, so they send no message and do not recompute
        // the partner field.
        AtualizandoCampos = true;
        valor->Clear();
        perc->Clear();
        ordem.clear();
        ds->ValorBase = c.base;
        AtualizandoCampos = c.atualizando;
        ValidacaoDesligada = c.desligada;
        (this->*c.alvo)->SetAsFloat(c.entrada);
        // The flags are reset before the checks, so the next case and TearDown always start from
        // the defaults.
        AtualizandoCampos = false;
        ValidacaoDesligada = false;
        EXPECT_EQ(valor->Value().IsNull(), c.valor.IsNull());
        if (!c.valor.IsNull()) { EXPECT_DOUBLE_EQ(valor->AsFloat(), c.valor.AsDouble()); }
        EXPECT_EQ(perc->Value().IsNull(), c.perc.IsNull());
        if (!c.perc.IsNull()) { EXPECT_DOUBLE_EQ(perc->AsFloat(), c.perc.AsDouble()); }
        EXPECT_EQ(ordem.count(QStringLiteral("msg")), c.mensagens);
    }
}

TEST_F(Campos, HookOrderAndTheUsersHandlerOnlyWhileTyping) {
    // With InEdicao on, the write counts as typing, so the user's OnValidate runs last. After one
    // write InEdicao is off again, which is why the second write logs no "usuario".
    valor->InEdicao = true;
    valor->SetAsFloat(1);
    EXPECT_EQ(ordem, (QStringList{"msg", "protege", "usuario"}));
    EXPECT_FALSE(valor->InEdicao);
    ordem.clear();
    valor->SetAsFloat(2);
    EXPECT_EQ(ordem, (QStringList{"msg", "protege"}));
    ordem.clear();
    AtualizandoCampos = true;
    valor->SetAsFloat(3);
    AtualizandoCampos = false;
    EXPECT_TRUE(ordem.isEmpty());
    // Without a user interface the message is posted: it arrives from the event loop.
    ModoSemInterface = true;
    valor->SetAsFloat(4);
    EXPECT_EQ(ordem, (QStringList{"protege"}));
    // This delivers the posted message, which is why "msg" now appears after "protege".
    QCoreApplication::processEvents();
    EXPECT_EQ(ordem, (QStringList{"protege", "msg"}));
}

// In the case table, erro is the error number NumeroErro reports, and dialogos14 counts the
// dialogs with number 14. A foreign key missing from L gives 15, and a non-key value already in L
// gives 16.
TEST_F(Campos, LookupChecks) {
    struct Caso {
        const char* nome;
        bool pk, fk;
        const char* valor;
        int erro;
        int dialogos14;
    };
    const Caso casos[] = {
        {"foreign key found", false, true, "A", 0, 1},
        {"foreign key missing", false, true, "Z", 15, 1},
        {"new value already there", false, false, "B", 16, 0},
        {"new value", false, false, "Z", 0, 0},
        {"primary and foreign key: message only", true, true, "Z", 0, 0},
        {"empty value is not checked", false, true, "", 0, 0},
    };
    cod->SetDisplayLookup(&lookup);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        erros.Dialogos.clear();
        ordem.clear();
        cod->PrimaryKey = c.pk;
        cod->ForeingKey = c.fk;
        EXPECT_EQ(NumeroErro([&] { cod->SetAsString(QString::fromLatin1(c.valor)); }), c.erro);
        int d14 = 0;
        for (const auto& d : erros.Dialogos)
            if (d.NumeroErro == 14) ++d14;
        EXPECT_EQ(d14, c.dialogos14);
        // Every case sends exactly one message, including the refused ones and the empty value.
        EXPECT_EQ(ordem.count(QStringLiteral("msg")), 1);
        // A refused value is not stored.
        if (c.erro) { EXPECT_NE(cod->AsString(), QString::fromLatin1(c.valor)); }
    }
}

// Destroying the lookup clears the field's pointer to it, so DisplayLookup never returns a
// dangling address.
TEST_F(Campos, RemovedLookupIsForgotten) {
    auto* lk = new TOxCLookup();
    cod->SetDisplayLookup(lk);
    delete lk;
    EXPECT_EQ(cod->DisplayLookup(), nullptr);
}

TEST_F(Campos, MetadataByName) {
    cod->ForeingKey = true;
    // The property lookup ignores case: "foreingkey" reads the ForeingKey member.
    EXPECT_TRUE(GetPropBoolean(cod, QStringLiteral("foreingkey")));
    EXPECT_TRUE(GetPropBoolean(cod, QStringLiteral("Habilitado")));
    EXPECT_TRUE(GetPropBoolean(cod, QStringLiteral("FilterVisible")));
    EXPECT_EQ(cod->ImpExpLabel, QStringLiteral("COD"));  // the display label, taken at loading
    EXPECT_TRUE(ExistePropriedade(perc, QStringLiteral("Funcao")));
    EXPECT_FALSE(ExistePropriedade(id, QStringLiteral("UniqueKeyCampoRel")));
    TOxMemoField memo;
    EXPECT_FALSE(ExistePropriedade(&memo, QStringLiteral("PrimaryKey")));
    EXPECT_TRUE(ExistePropriedade(&memo, QStringLiteral("Protegido")));
    // The trailing ";" is dropped: "ID;" reads back as "ID".
    ds->SetPkFields(QStringLiteral("ID;"));
    String pk;
    GetPropString(ds.get(), QStringLiteral("PkFields"), pk);
    EXPECT_EQ(pk, QStringLiteral("ID"));
}

TEST(ClassesCampos, ClassByFieldType) {
    TOxClientDataSet ds;
    struct Caso {
        data::TFieldType tipo;
        const char* classe;
    };
    const Caso casos[] = {
        {data::ftString, "TOxStringField"},   {data::ftFixedChar, "TOxStringField"},
        {data::ftSmallint, "TOxSmallIntField"}, {data::ftInteger, "TOxIntegerField"},
        {data::ftFloat, "TOxFloatField"},     {data::ftDate, "TOxDateField"},
        {data::ftTime, "TOxTimeField"},       {data::ftDateTime, "TOxDateTimeField"},
        {data::ftMemo, "TOxMemoField"},       {data::ftOraClob, "TOxMemoField"},
        {data::ftOraInterval, "TStringField"}, {data::ftBoolean, "TBooleanField"},
        {static_cast<data::TFieldType>(data::ftInteger + 128), "TOxIntegerField"},
        {data::ftUnknown, ""},                {data::ftCursor, ""},
    };
    for (const Caso& c : casos) {
        // A type with 128 added resolves to the same class as the base type. ftUnknown and
        // ftCursor resolve to no class, which the check compares as an empty name.
        const classes::TClassInfo* cls = ds.GetFieldClass(c.tipo);
        EXPECT_EQ(cls ? QString::fromLatin1(cls->Name) : QString(), QString::fromLatin1(c.classe)) << c.tipo;
    }
    TOxDateField d;
    EXPECT_EQ(d.DataType(), data::ftDate);
    EXPECT_EQ(d.Size(), 4);
}

}  // namespace
