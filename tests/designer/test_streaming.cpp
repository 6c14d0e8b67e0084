// Component streaming: every designer element class written and read back
// keeps each published value; damaged streams and unknown classes leave
// nothing behind in the owner.
#include "classes/Streaming.h"
#include "framework/designer/uCRFormDesigner.h"
#include "ui/Forms.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <memory>
#include <ostream>

// Lets GoogleTest show QString values as text, both in failed EXPECT_EQ comparisons and in the
// names streamed after assertions with `<<`.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

using namespace designer;
using classes::TComponent;

namespace {

// One side of a copy: a named form with a designer called "Designer" and a panel called "Painel"
// on it. The designer and panel are created with the form as owner, and the struct keeps only the
// form's unique_ptr.
struct Lado {
    std::unique_ptr<ui::TForm> form;
    TCRFormDesigner* designer;
    TCRBasePanel* panel;
    // The fixed names matter. A read element finds its form's designer by name, and a stream value
    // that refers to "Painel" resolves to this side's panel.
    explicit Lado(const char* nome) {
        form = std::make_unique<ui::TForm>(nullptr);
        form->SetName(QString::fromLatin1(nome));
        designer = new TCRFormDesigner(form.get());
        designer->SetName(QStringLiteral("Designer"));
        panel = new TCRBasePanel(form.get());
        panel->SetName(QStringLiteral("Painel"));
        panel->SetParent(form.get());
    }
};

// Values the test sets before writing, by property name, as a user's form
// would carry them; each differs from the class's default.
struct Caso {
    // Registered class name, passed to CreateComponent and later compared with the copy's
    // ClassName().
    const char* classe;
    // Applied with SetPropValue after the common values, so a case may override one of them. Read
    // back and compared by their AsString text.
    std::vector<std::pair<const char*, rtl::Variant>> valores;
};

// Function-local static: the table is built once, on first call, and shared by every later call.
const std::vector<Caso>& casos() {
    static const std::vector<Caso> c{
        {"TCRDesignLabel", {{"AutoSize", false}, {"Caption", rtl::Variant(QStringLiteral("Ação 'ü' \"x\""))}}},
        {"TCRDesignEdit", {{"Text", rtl::Variant(QStringLiteral("Código São João"))}, {"TagTexto", rtl::Variant("t1")}}},
        {"TCRDesignMemo", {{"Text", rtl::Variant(QStringLiteral("linha 1\nlinha 2 ç"))}}},
        {"TCRDesignCheckBox",
         {{"Caption", rtl::Variant("Ativo")}, {"ValueChecked", rtl::Variant("S")}, {"ValueUnchecked", rtl::Variant("N")},
          {"Checked", true}}},
        {"TCRDesignEditDate", {{"ReadOnly", true}}},
        {"TCRDesignLookup", {{"Text", rtl::Variant("FormLookup")}}},
        {"TCRDesignConsulta", {{"TestaFK", false}, {"TabOnDropDown", true}}},
    };
    return c;
}

// Gives any element the same geometry, tag, hint, block flags and font, so each case also checks
// the values every element class publishes.
void defineComuns(TComponent* c) {
    classes::SetPropValue(c, QStringLiteral("Left"), 33);
    classes::SetPropValue(c, QStringLiteral("Top"), 44);
    classes::SetPropValue(c, QStringLiteral("Width"), 123);
    classes::SetPropValue(c, QStringLiteral("Height"), 27);
    classes::SetPropValue(c, QStringLiteral("Tag"), 9);
    classes::SetPropValue(c, QStringLiteral("Hint"), QStringLiteral("Dica~texto"));
    // BlockDelete is left at its default; the copy is later expected to keep it false, so the
    // reader must not set flags it never read.
    classes::SetPropValue(c, QStringLiteral("BlockMove"), true);
    classes::SetPropValue(c, QStringLiteral("BlockEdit"), true);
    // The font is reached through its published property because c is only a TComponent. The
    // result is dereferenced unchecked, so every class in casos() must publish Font as a TFont.
    auto* font = dynamic_cast<ui::TFont*>(classes::FindPropInfo(c, QStringLiteral("Font"))->GetObject(c));
    font->SetName(QStringLiteral("Courier New"));
    font->SetStyle(ui::fsBold | ui::fsItalic);
}

// Every value the reader can set, compared by name between two objects.
void comparaPropriedades(const classes::TObject* a, const classes::TObject* b, const QString& caminho) {
    // Properties come from a's class but their getters are also applied to b, so both objects must
    // be of the same class.
    for (const classes::TPropInfo* p : classes::GetPropList(a->ClassInfo())) {
        // Event handlers are skipped, and Name is asserted separately where it matters.
        if (p->Kind == classes::tkMethod || p->Name == QLatin1String("Name")) continue;
        const QString nome = caminho + p->Name;
        // Component references are compared by name only, because the copy points at instances in
        // its own form: FormDesigner is destino.designer, not origem.designer. Owned sub-objects
        // such as Font are compared value by value under a dotted path like "Font.Name".
        if (p->Kind == classes::tkClass) {
            if (!p->GetObject) continue;
            classes::TObject* va = p->GetObject(a);
            classes::TObject* vb = p->GetObject(b);
            if (auto* ca = dynamic_cast<TComponent*>(va)) {
                // An ASSERT inside a void helper leaves only this helper, not the calling test.
                ASSERT_NE(vb, nullptr) << nome;
                EXPECT_EQ(ca->Name(), static_cast<TComponent*>(vb)->Name()) << nome;
            } else if (va) {
                ASSERT_NE(vb, nullptr) << nome;
                comparaPropriedades(va, vb, nome + QLatin1Char('.'));
            }
            continue;
        }
        // A value missing a getter or a setter cannot have been written and restored, so it is not
        // compared.
        if (!p->Get || !p->Set) continue;
        // Compared through text, so values of any variant kind compare the same way.
        EXPECT_EQ(p->Get(a).AsString(), p->Get(b).AsString()) << nome;
    }
}

class StreamingTest : public ::testing::Test {
protected:
    // A Qt application must exist before any form is built. The element classes must be registered
    // before CreateComponent or the reader can create them by class name.
    void SetUp() override {
        ui::EnsureQtApplication();
        RegisterDesignElements();
    }
};

TEST_F(StreamingTest, EveryElementClassKeepsItsPublishedValuesThroughAStream) {
    for (const Caso& caso : casos()) {
        SCOPED_TRACE(caso.classe);
        // Fresh sides for each case, so names and components from one class never meet those of
        // the next.
        Lado origem("Origem"), destino("Destino");
        TComponent* original = classes::CreateComponent(QString::fromLatin1(caso.classe), origem.form.get());
        ASSERT_NE(original, nullptr);
        original->SetName(QStringLiteral("Elemento1"));
        // The element is parented on the panel but owned by the form. The copy is expected on
        // destino.panel, the parent passed to the reader.
        original->SetParentComponent(origem.panel);
        defineComuns(original);
        for (const auto& [nome, valor] : caso.valores) classes::SetPropValue(original, QString::fromLatin1(nome), valor);

        rtl::TMemoryStream stream;
        // Written with origem's form as root, then rewound, because the reader starts at the
        // stream's current position.
        classes::WriteComponentToStream(stream, original, origem.form.get());
        stream.SetPosition(0);
        TComponent* copia = classes::ReadComponentFromStream(stream, destino.form.get(), destino.panel);

        ASSERT_NE(copia, nullptr);
        EXPECT_EQ(copia->ClassName(), QString::fromLatin1(caso.classe));
        EXPECT_EQ(copia->Name(), QStringLiteral("Elemento1"));
        EXPECT_EQ(copia->Owner(), destino.form.get());
        EXPECT_EQ(copia->GetParentComponent(), destino.panel);
        // The loading state must be cleared once reading ends.
        EXPECT_FALSE(copia->HasState(classes::csLoading));
        // The element finds the designer of its new form, by name.
        EXPECT_EQ(classes::FindPropInfo(copia, QStringLiteral("FormDesigner"))->GetObject(copia), destino.designer);
        // The values set above, stated once more as written.
        auto* c = static_cast<ui::TControl*>(copia);
        // Compared as one QRect, so a single failure shows all four values.
        EXPECT_EQ(QRect(c->Left(), c->Top(), c->Width(), c->Height()), QRect(33, 44, 123, 27));
        EXPECT_EQ(c->Tag(), 9);
        EXPECT_EQ(c->Hint(), QStringLiteral("Dica~texto"));
        EXPECT_EQ(c->Font()->Name, QStringLiteral("Courier New"));
        EXPECT_EQ(c->Font()->Style, unsigned(ui::fsBold | ui::fsItalic));
        EXPECT_TRUE(classes::GetPropValue(c, QStringLiteral("BlockMove")).AsBoolean());
        EXPECT_FALSE(classes::GetPropValue(c, QStringLiteral("BlockDelete")).AsBoolean());
        for (const auto& [nome, valor] : caso.valores)
            EXPECT_EQ(classes::GetPropValue(c, QString::fromLatin1(nome)).AsString(), valor.AsString()) << nome;
        // The full walk catches any published value that the explicit checks above do not name.
        comparaPropriedades(original, copia, QString());
    }
}

TEST_F(StreamingTest, ChildControlsOwnedByTheRootTravelInsideTheirParent) {
    Lado origem("Origem"), destino("Destino");
    // Both the group and its child are owned by the form, not by the group. Writing the group with
    // the form as root must still carry the child inside it, because the child's parent is the
    // group.
    auto* grupo = new TCRBasePanel(origem.form.get());
    grupo->SetName(QStringLiteral("Grupo"));
    grupo->SetParent(origem.panel);
    grupo->SetBounds(5, 6, 200, 100);
    auto* filho = new TCRDesignEdit(origem.form.get());
    filho->SetName(QStringLiteral("Filho"));
    filho->SetParent(grupo);
    filho->SetBounds(7, 8, 50, 20);
    filho->SetText(QStringLiteral("dentro"));

    rtl::TMemoryStream stream;
    classes::WriteComponentToStream(stream, grupo, origem.form.get());
    stream.SetPosition(0);
    // Names given by the hook: the copies come in unnamed.
    int chamadas = 0;
    auto* lido = dynamic_cast<TCRBasePanel*>(classes::ReadComponentFromStream(
        stream, destino.form.get(), destino.panel, [&](classes::TReader*, TComponent*, QString& nome) {
            ++chamadas;
            nome.clear();
        }));
    ASSERT_NE(lido, nullptr);
    // Two calls: one for the group and one for its child.
    EXPECT_EQ(chamadas, 2);
    ASSERT_EQ(lido->ControlCount(), 1);
    auto* copia = dynamic_cast<TCRDesignEdit*>(lido->Controls(0));
    ASSERT_NE(copia, nullptr);
    EXPECT_EQ(copia->Owner(), destino.form.get());
    EXPECT_EQ(copia->Name(), QString());
    EXPECT_EQ(copia->Text(), QStringLiteral("dentro"));
    EXPECT_EQ(QRect(copia->Left(), copia->Top(), copia->Width(), copia->Height()), QRect(7, 8, 50, 20));
}

TEST_F(StreamingTest, ADesignerKeepsItsSettingsAndFindsItsHostControlsByName) {
    // The host's panel and button come first, as a form resource lists them.
    auto montaHost = [](ui::TForm& f) {
        auto* p = new TCRBasePanel(&f);
        p->SetName(QStringLiteral("Painel"));
        p->SetParent(&f);
        auto* b = new ui::TSpeedButton(&f);
        b->SetName(QStringLiteral("sbApaga"));
        b->SetParent(&f);
        auto* m = new ui::TMenuItem(&f);
        m->SetName(QStringLiteral("mi_Colar"));
        return std::make_tuple(p, b, m);
    };
    ui::TForm origem, destino;
    auto [painel, botao, item] = montaHost(origem);
    auto* d = new TCRFormDesigner(&origem);
    d->SetName(QStringLiteral("Designer"));
    d->SetPanelParent(painel);
    d->SetGridSizeX(8);
    d->SetMinElementHeight(12);
    d->AllowBlockEdit = true;
    // Stored as a number but written by its enumeration name, which is read back as the text
    // "psDash".
    d->ComponentFrameStyle = 1;  // psDash
    d->SpeedButtons()->Delete = botao;
    d->MenuItems()->PasteFromClipboard = item;
    // A name=value line; Values looks up the part after "=" by the part before it.
    d->RuntimeMessages()->Add(QStringLiteral("Invalid componentname=Nome inválido"));

    // Destino's host is built before reading, so the designer's references find their targets when
    // it loads.
    auto [painel2, botao2, item2] = montaHost(destino);
    rtl::TMemoryStream stream;
    classes::WriteComponentToStream(stream, d, &origem);
    stream.SetPosition(0);
    // No parent is passed, because the designer is not placed as a control.
    auto* lido = dynamic_cast<TCRFormDesigner*>(classes::ReadComponentFromStream(stream, &destino, nullptr));
    ASSERT_NE(lido, nullptr);
    // Resolved by name to destino's panel, not to the one on origem.
    EXPECT_EQ(lido->PanelParent(), painel2);
    EXPECT_EQ(lido->StretchHandle()->Parent(), painel2) << "after loading the frame sits on the panel";
    EXPECT_EQ(lido->GridSizeX(), 8);
    // GridSizeY was never set, so 1 is the value a fresh designer reads back.
    EXPECT_EQ(lido->GridSizeY(), 1);
    EXPECT_EQ(lido->MinElementHeight(), 12);
    EXPECT_TRUE(lido->AllowBlockEdit);
    EXPECT_EQ(classes::GetPropValue(lido, QStringLiteral("ComponentFrameStyle")).AsString(), QStringLiteral("psDash"));
    EXPECT_EQ(lido->SpeedButtons()->Delete, botao2);
    EXPECT_EQ(lido->MenuItems()->PasteFromClipboard, item2);
    EXPECT_EQ(lido->RuntimeMessages()->Values(QStringLiteral("Invalid componentname")), QStringLiteral("Nome inválido"));
    comparaPropriedades(d, lido, QString());
    // A removed button is no longer referenced.
    delete botao2;
    EXPECT_EQ(lido->SpeedButtons()->Delete, nullptr);
}

// Hand-made streams, byte by byte as the format lays them out: the signature
// "OXF1"; per component its class name and name, its properties (name, tag,
// value) closed by an empty name, its children (each after a non-zero byte)
// closed by a zero byte. Texts are a 32-bit little-endian length and UTF-8.
namespace fluxo {
// Tag byte placed before each property value. A value beyond simples (12) is not a defined tag.
enum : uint8_t { fim = 0, inteiro = 1, logico = 2, real = 3, texto = 4, nulo = 5, vazio = 6, objeto = 7,
                 referencia = 8, semReferencia = 9, data = 10, moeda = 11, simples = 12 };
// Text as a 4-byte little-endian length followed by the bytes. For example, str("12") is 02 00 00
// 00 '1' '2', and str("") is four zero bytes: the empty name that closes a list.
QByteArray str(const char* s) {
    const QByteArray u = QByteArray(s);
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = char((u.size() >> (8 * i)) & 0xff);
    return out + u;
}
// Eight little-endian bytes of the two's-complement value. For example, oito(12) is 0C followed by
// seven zero bytes.
QByteArray oito(int64_t v) {
    QByteArray out(8, '\0');
    for (int i = 0; i < 8; ++i) out[i] = char((uint64_t(v) >> (8 * i)) & 0xff);
    return out;
}
QByteArray byte(uint8_t b) { return QByteArray(1, char(b)); }
// One component; `filhos` already holds each child's bytes with its marker.
QByteArray componente(const char* classe, const QByteArray& propriedades, const QByteArray& filhos = {}) {
    // Class name, empty component name, properties, empty name closing them, children, then the
    // zero byte closing the children. Components built here are therefore unnamed.
    return str(classe) + str("") + propriedades + str("") + filhos + byte(fim);
}
// A tag followed by a value of the shape that tag announces.
QByteArray valor(uint8_t tag) {
    // Integers and the four floating kinds carry 8 bytes, logico one byte, texto a str, and objeto
    // a nested list holding Size=12 closed by an empty name. Referencia carries the name "Painel",
    // which Lado's panel answers to. The remaining tags carry nothing.
    switch (tag) {
    case inteiro: return byte(tag) + oito(12);
    case logico: return byte(tag) + byte(1);
    case real: case data: case moeda: case simples: return byte(tag) + oito(0x4028000000000000);  // 12.0
    case texto: return byte(tag) + str("12");
    case objeto: return byte(tag) + str("Size") + byte(inteiro) + oito(12) + str("");
    case referencia: return byte(tag) + str("Painel");
    default: return byte(tag);
    }
}
}  // namespace fluxo

// Reads `bytes` into a fresh form and panel; returns what was raised ("" when
// it read) and checks that a failed read leaves neither owner nor panel changed.
std::string le(const QByteArray& bytes, Lado& destino) {
    // Counts taken before the read; a failed read must leave both unchanged.
    const int antes = destino.form->ComponentCount(), antesNoPainel = destino.panel->ControlCount();
    rtl::TMemoryStream s;
    s.WriteBytes(bytes);
    s.SetPosition(0);
    try {
        // The component returned is ignored; only whether the read raises matters here.
        classes::ReadComponentFromStream(s, destino.form.get(), destino.panel);
        return std::string();
    } catch (const classes::EReadError&) {
        EXPECT_EQ(destino.form->ComponentCount(), antes) << "a damaged stream left components in the owner";
        EXPECT_EQ(destino.panel->ControlCount(), antesNoPainel);
        return "EReadError";
    } catch (const classes::EClassNotFound&) {
        EXPECT_EQ(destino.form->ComponentCount(), antes);
        EXPECT_EQ(destino.panel->ControlCount(), antesNoPainel);
        return "EClassNotFound";
    } catch (const std::exception& e) {
        // Any other exception comes back as text. The comparison then fails and shows its message,
        // without checking what was left behind.
        return std::string("other: ") + e.what();
    }
}

TEST_F(StreamingTest, EveryTagOnAPropertyOfTheWrongKindRaisesEReadError) {
    using namespace fluxo;
    // A value's kind fixes the one tag it may come with; every other tag on
    // it is damage. Plain values of a near kind (a number for a text) may be
    // taken as the property's own setter converts them.
    enum Tipo { Inteiro, Texto, Logico, SubObjeto, Referencia };
    struct Propriedade {
        const char* classe;
        const char* nome;
        Tipo tipo;
    };
    const std::vector<Propriedade> propriedades{
        {"TCRDesignEdit", "Left", Inteiro},       {"TCRDesignEdit", "Text", Texto},
        {"TCRDesignEdit", "BlockMove", Logico},   {"TCRDesignEdit", "Font", SubObjeto},
        {"TCRFormDesigner", "PanelParent", Referencia},
    };
    std::vector<uint8_t> tags;
    // All defined tags 0 to 12, plus 13 just past them and 0xff far past them.
    for (int t = 0; t <= simples; ++t) tags.push_back(uint8_t(t));
    tags.push_back(13);
    tags.push_back(0xff);
    for (const Propriedade& p : propriedades)
        for (uint8_t tag : tags) {
            SCOPED_TRACE(std::string(p.nome) + " tagged " + std::to_string(tag));
            const bool refTag = tag == referencia || tag == semReferencia;
            // What must come of it: "" reads, "EReadError" raises, "?" either.
            std::string esperado;
            // Worked cases: Left tagged texto falls to "?", because its setter may convert "12" or
            // raise. Font tagged inteiro must raise. PanelParent tagged semReferencia must read.
            if (tag == fim || tag > simples) esperado = "EReadError";
            else if (p.tipo == SubObjeto) esperado = tag == objeto ? "" : "EReadError";
            else if (p.tipo == Referencia) esperado = refTag ? "" : "EReadError";
            else if (tag == objeto || refTag) esperado = "EReadError";
            else if ((p.tipo == Inteiro && tag == inteiro) || (p.tipo == Texto && tag == texto) ||
                     (p.tipo == Logico && tag == logico))
                esperado = "";
            else esperado = "?";
            // A new side per tag, so a read that succeeds leaves nothing that could affect the
            // next one.
            Lado destino("Destino");
            // One component with a single property. For PanelParent, a referencia value names
            // "Painel", which resolves on destino.
            const std::string visto = le(QByteArray("OXF1") + componente(p.classe, str(p.nome) + valor(tag)), destino);
            if (esperado == "?") EXPECT_TRUE(visto.empty() || visto == "EReadError") << visto;
            else EXPECT_EQ(visto, esperado);
        }
}

TEST_F(StreamingTest, ValuesForAnObjectThatIsNotThereRaiseInsteadOfCrashing) {
    using namespace fluxo;
    // A plain property tagged as an object, holding a further object: the
    // reader once looked for the class name of the object that was not there.
    const QByteArray dentro = str("X") + byte(objeto) + str("Y") + byte(inteiro) + oito(1) + str("") + str("");
    const std::vector<std::pair<const char*, QByteArray>> formas{
        {"object inside a plain property", str("Left") + byte(objeto) + dentro},
        {"object inside an unknown property", str("Nada") + byte(objeto) + dentro},
        {"unknown property of a sub-object", str("Font") + byte(objeto) + str("Nada") + byte(inteiro) + oito(1) + str("")},
        {"text the property cannot take", str("Left") + byte(texto) + str("doze")},
    };
    for (const auto& [caso, propriedades] : formas) {
        SCOPED_TRACE(caso);
        Lado destino("Destino");
        EXPECT_EQ(le(QByteArray("OXF1") + componente("TCRDesignEdit", propriedades), destino), "EReadError");
    }
    // Objects nested past what any writer writes, inside a sub-object that is
    // not there (an optional one left empty): skipped level by level, once
    // without end.
    const int niveis = 100000;
    // Each level adds six bytes (str("X") plus the tag), so 600,000 bytes open the levels. Then
    // 100,001 empty names, 400,004 bytes, close every level and the Font object itself.
    const QByteArray fundo = (str("X") + byte(objeto)).repeated(niveis) + str("Size") + byte(inteiro) + oito(1) +
                             str("").repeated(niveis + 1);
    Lado destino("Destino");
    EXPECT_EQ(le(QByteArray("OXF1") + componente("TCRDesignEdit", str("Font") + byte(objeto) + fundo), destino),
              "EReadError");
}

TEST_F(StreamingTest, AStreamCutAtAnyByteRaisesEReadErrorAndLeavesNothing) {
    Lado origem("Origem");
    auto* grupo = new TCRBasePanel(origem.form.get());
    grupo->SetName(QStringLiteral("Grupo"));
    grupo->SetParent(origem.panel);
    auto* e = new TCRDesignEdit(origem.form.get());
    e->SetParent(grupo);
    e->SetName(QStringLiteral("Campo"));
    rtl::TMemoryStream bom;
    classes::WriteComponentToStream(bom, grupo, origem.form.get());
    const QByteArray bytes = bom.Bytes();
    // A stream this long makes the loop try well over a hundred cut points.
    ASSERT_GT(bytes.size(), 100);
    // Every proper prefix, from the empty stream up to one byte short, must fail.
    for (int n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        Lado destino("Destino");
        // ASSERT stops at the first cut that reads or raises something else, so one SCOPED_TRACE
        // names the failing length.
        ASSERT_EQ(le(bytes.left(n), destino), "EReadError");
    }
    Lado destino("Destino");
    EXPECT_EQ(le(bytes, destino), "") << "the whole stream reads";
    // The edit, nested inside the group, is owned by destino's form after the read.
    EXPECT_NE(destino.form->FindComponent(QStringLiteral("Campo")), nullptr);
}

TEST_F(StreamingTest, NestingPastTheLimitRaisesEReadErrorAndLeavesNothing) {
    using namespace fluxo;
    const auto aninhados = [](int niveis) {
        // A panel with an empty name and no properties, followed by marker 1 announcing a child.
        // For example, aninhados(3) is OXF1, two openings, the edit, then two closing bytes: three
        // levels in all.
        const QByteArray abre = str("TCRBasePanel") + str("") + str("") + byte(1);  // a panel up to its first child
        const QByteArray fecha = byte(fim);                                      // the end of a panel's children
        return QByteArray("OXF1") + abre.repeated(niveis - 1) + componente("TCRDesignEdit", {}) +
               fecha.repeated(niveis - 1);
    };
    {
        Lado destino("Destino");
        // Far past the limit; the read must raise, not exhaust the stack or memory.
        EXPECT_EQ(le(aninhados(60000), destino), "EReadError");
    }
    {
        Lado destino("Destino");
        EXPECT_EQ(le(aninhados(201), destino), "") << "a panel in panels 200 deep is still a form";
        // Read into the same form right after the successful 201-level read, so le checks that the
        // failure leaves the components from that read unchanged.
        EXPECT_EQ(le(aninhados(202), destino), "EReadError");
    }
}

TEST_F(StreamingTest, OtherDamageRaisesAndLeavesNothingInTheOwner) {
    Lado origem("Origem");
    auto* e = new TCRDesignEdit(origem.form.get());
    e->SetParent(origem.panel);
    e->SetName(QStringLiteral("Campo"));
    rtl::TMemoryStream bom;
    classes::WriteComponentToStream(bom, e, origem.form.get());
    const QByteArray bytes = bom.Bytes();

    QByteArray desconhecida = bytes;
    // A name of the same length is swapped in, so every length and offset in the stream stays
    // valid and only the class lookup fails.
    desconhecida.replace(QByteArray("TCRDesignEdit"), QByteArray("TCRDesignXxxx"));
    QByteArray tamanhoFalso = bytes;
    // The four bytes after the signature hold the root class name's length. Setting the first and
    // last makes it 0x7F00007F, 2,130,706,559 bytes.
    tamanhoFalso[4] = char(0x7f);  // the class name's length, far past the end
    tamanhoFalso[7] = char(0x7f);
    const std::vector<std::tuple<const char*, QByteArray, std::string>> falhas{
        {"foreign signature", QByteArray("PK\x03\x04") + bytes.mid(4), "EReadError"},
        {"unregistered class", desconhecida, "EClassNotFound"},
        {"length beyond the end", tamanhoFalso, "EReadError"},
    };
    for (const auto& [caso, dados, esperado] : falhas) {
        SCOPED_TRACE(caso);
        Lado destino("Destino");
        EXPECT_EQ(le(dados, destino), esperado);
    }
}

TEST_F(StreamingTest, ADamagedClipboardPastesNothing) {
    Lado lado("Lado");
    lado.designer->SetPanelParent(lado.panel);
    auto* a = new TCRDesignEdit(lado.form.get());
    a->SetParent(lado.panel);
    auto* b = new TCRDesignLabel(lado.form.get());
    b->SetParent(lado.panel);
    b->SetLeft(60);
    // Both elements are selected, so the copy puts two components into the clipboard stream.
    lado.designer->StretchHandle()->AddElement(a);
    lado.designer->StretchHandle()->AddElement(b);
    lado.designer->CopyToClipboard();
    rtl::TMemoryStream& clip = lado.designer->ClipboardStream();
    const QByteArray inteiro = clip.Bytes();
    // The second element's class name damaged: the first element reads whole.
    QByteArray danificado = inteiro;
    // The label's class name is found and its length prefix sits in the four bytes before it.
    // Setting the lowest byte turns 14 into 127, so that name runs past its own bytes.
    const int segunda = danificado.indexOf("TCRDesignLabel");
    ASSERT_GT(segunda, 0);
    danificado[segunda - 4] = char(0x7f);
    // The clipboard stream is emptied and refilled with the damaged bytes.
    clip.SetSize(0);
    clip.WriteBytes(danificado);
    const int antes = lado.form->ComponentCount(), antesNoPainel = lado.panel->ControlCount();
    // Although the first element is whole, the paste must add neither element: the counts must
    // match those taken before.
    EXPECT_THROW(lado.designer->PasteFromClipboard(), classes::EReadError);
    EXPECT_EQ(lado.form->ComponentCount(), antes);
    EXPECT_EQ(lado.panel->ControlCount(), antesNoPainel);
}

}  // namespace

// What the designer's user reads when a stored layout is damaged, written out
// as reviewed; one damaged layout after another into the same form.
TEST_F(StreamingTest, ADamagedLayoutIsExplainedInPortuguese) {
    using namespace fluxo;
    const struct {
        const char* caso;
        QByteArray bytes;
        const char* esperado;
    } casos[] = {
        {"propriedade que não existe",
         QByteArray("OXF1") + componente("TCRDesignEdit", str("Nada") + byte(inteiro) + oito(1)),
         "Erro ao ler TCRDesignEdit.Nada: A propriedade não existe"},
        {"texto onde vai um número", QByteArray("OXF1") + componente("TCRDesignEdit", str("Left") + byte(texto) + str("doze")),
         "Erro ao ler TCRDesignEdit.Left: Não foi possível converter uma variante do tipo (String) para o tipo (Integer)"},
        {"assinatura errada", QByteArray("XXXX") + componente("TCRDesignEdit", {}), "Formato de fluxo inválido"},
        {"fluxo cortado", QByteArray("OXF1") + componente("TCRDesignEdit", {}).left(6), "Erro de leitura do fluxo"},
        {"classe desconhecida", QByteArray("OXF1") + componente("TNaoExiste", {}), "Classe TNaoExiste não encontrada"},
    };
    // One side is shared across all cases, so each failed read must leave the form fit for the
    // next one.
    Lado destino("Destino");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        rtl::TMemoryStream s;
        s.WriteBytes(c.bytes);
        s.SetPosition(0);
        try {
            classes::ReadComponentFromStream(s, destino.form.get(), destino.panel);
            // Reached only when the read returns; any exception not derived from rtl::Exception
            // escapes and is reported by GoogleTest.
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& e) {
            // The whole message is compared exactly, including the class and property names it
            // quotes.
            EXPECT_EQ(e.Message.toStdString(), std::string(c.esperado));
        }
    }
}
