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

inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

using namespace designer;
using classes::TComponent;

namespace {

struct Lado {
    std::unique_ptr<ui::TForm> form;
    TCRFormDesigner* designer;
    TCRBasePanel* panel;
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
    const char* classe;
    std::vector<std::pair<const char*, rtl::Variant>> valores;
};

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

void defineComuns(TComponent* c) {
    classes::SetPropValue(c, QStringLiteral("Left"), 33);
    classes::SetPropValue(c, QStringLiteral("Top"), 44);
    classes::SetPropValue(c, QStringLiteral("Width"), 123);
    classes::SetPropValue(c, QStringLiteral("Height"), 27);
    classes::SetPropValue(c, QStringLiteral("Tag"), 9);
    classes::SetPropValue(c, QStringLiteral("Hint"), QStringLiteral("Dica~texto"));
    classes::SetPropValue(c, QStringLiteral("BlockMove"), true);
    classes::SetPropValue(c, QStringLiteral("BlockEdit"), true);
    auto* font = dynamic_cast<ui::TFont*>(classes::FindPropInfo(c, QStringLiteral("Font"))->GetObject(c));
    font->SetName(QStringLiteral("Courier New"));
    font->SetStyle(ui::fsBold | ui::fsItalic);
}

// Every value the reader can set, compared by name between two objects.
void comparaPropriedades(const classes::TObject* a, const classes::TObject* b, const QString& caminho) {
    for (const classes::TPropInfo* p : classes::GetPropList(a->ClassInfo())) {
        if (p->Kind == classes::tkMethod || p->Name == QLatin1String("Name")) continue;
        const QString nome = caminho + p->Name;
        if (p->Kind == classes::tkClass) {
            if (!p->GetObject) continue;
            classes::TObject* va = p->GetObject(a);
            classes::TObject* vb = p->GetObject(b);
            if (auto* ca = dynamic_cast<TComponent*>(va)) {
                ASSERT_NE(vb, nullptr) << nome;
                EXPECT_EQ(ca->Name(), static_cast<TComponent*>(vb)->Name()) << nome;
            } else if (va) {
                ASSERT_NE(vb, nullptr) << nome;
                comparaPropriedades(va, vb, nome + QLatin1Char('.'));
            }
            continue;
        }
        if (!p->Get || !p->Set) continue;
        EXPECT_EQ(p->Get(a).AsString(), p->Get(b).AsString()) << nome;
    }
}

class StreamingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::EnsureQtApplication();
        RegisterDesignElements();
    }
};

TEST_F(StreamingTest, EveryElementClassKeepsItsPublishedValuesThroughAStream) {
    for (const Caso& caso : casos()) {
        SCOPED_TRACE(caso.classe);
        Lado origem("Origem"), destino("Destino");
        TComponent* original = classes::CreateComponent(QString::fromLatin1(caso.classe), origem.form.get());
        ASSERT_NE(original, nullptr);
        original->SetName(QStringLiteral("Elemento1"));
        original->SetParentComponent(origem.panel);
        defineComuns(original);
        for (const auto& [nome, valor] : caso.valores) classes::SetPropValue(original, QString::fromLatin1(nome), valor);

        rtl::TMemoryStream stream;
        classes::WriteComponentToStream(stream, original, origem.form.get());
        stream.SetPosition(0);
        TComponent* copia = classes::ReadComponentFromStream(stream, destino.form.get(), destino.panel);

        ASSERT_NE(copia, nullptr);
        EXPECT_EQ(copia->ClassName(), QString::fromLatin1(caso.classe));
        EXPECT_EQ(copia->Name(), QStringLiteral("Elemento1"));
        EXPECT_EQ(copia->Owner(), destino.form.get());
        EXPECT_EQ(copia->GetParentComponent(), destino.panel);
        EXPECT_FALSE(copia->HasState(classes::csLoading));
        // The element finds the designer of its new form, by name.
        EXPECT_EQ(classes::FindPropInfo(copia, QStringLiteral("FormDesigner"))->GetObject(copia), destino.designer);
        // The values set above, stated once more as written.
        auto* c = static_cast<ui::TControl*>(copia);
        EXPECT_EQ(QRect(c->Left(), c->Top(), c->Width(), c->Height()), QRect(33, 44, 123, 27));
        EXPECT_EQ(c->Tag(), 9);
        EXPECT_EQ(c->Hint(), QStringLiteral("Dica~texto"));
        EXPECT_EQ(c->Font()->Name, QStringLiteral("Courier New"));
        EXPECT_EQ(c->Font()->Style, unsigned(ui::fsBold | ui::fsItalic));
        EXPECT_TRUE(classes::GetPropValue(c, QStringLiteral("BlockMove")).AsBoolean());
        EXPECT_FALSE(classes::GetPropValue(c, QStringLiteral("BlockDelete")).AsBoolean());
        for (const auto& [nome, valor] : caso.valores)
            EXPECT_EQ(classes::GetPropValue(c, QString::fromLatin1(nome)).AsString(), valor.AsString()) << nome;
        comparaPropriedades(original, copia, QString());
    }
}

TEST_F(StreamingTest, ChildControlsOwnedByTheRootTravelInsideTheirParent) {
    Lado origem("Origem"), destino("Destino");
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
    d->ComponentFrameStyle = 1;  // psDash
    d->SpeedButtons()->Delete = botao;
    d->MenuItems()->PasteFromClipboard = item;
    d->RuntimeMessages()->Add(QStringLiteral("Invalid componentname=Nome inválido"));

    auto [painel2, botao2, item2] = montaHost(destino);
    rtl::TMemoryStream stream;
    classes::WriteComponentToStream(stream, d, &origem);
    stream.SetPosition(0);
    auto* lido = dynamic_cast<TCRFormDesigner*>(classes::ReadComponentFromStream(stream, &destino, nullptr));
    ASSERT_NE(lido, nullptr);
    EXPECT_EQ(lido->PanelParent(), painel2);
    EXPECT_EQ(lido->StretchHandle()->Parent(), painel2) << "after loading the frame sits on the panel";
    EXPECT_EQ(lido->GridSizeX(), 8);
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

TEST_F(StreamingTest, FaultyStreamsRaiseAndLeaveNothingInTheOwner) {
    Lado origem("Origem");
    auto* e = new TCRDesignEdit(origem.form.get());
    e->SetParent(origem.panel);
    e->SetName(QStringLiteral("Campo"));
    rtl::TMemoryStream bom;
    classes::WriteComponentToStream(bom, e, origem.form.get());
    const QByteArray bytes = bom.Bytes();

    struct Falha {
        const char* caso;
        QByteArray dados;
    };
    QByteArray desconhecida = bytes;
    desconhecida.replace(QByteArray("TCRDesignEdit"), QByteArray("TCRDesignXxxx"));
    QByteArray tamanhoFalso = bytes;
    tamanhoFalso[4] = char(0x7f);  // the class name's length, far past the end
    tamanhoFalso[7] = char(0x7f);
    const std::vector<Falha> falhas{
        {"empty", QByteArray()},
        {"foreign signature", QByteArray("PK\x03\x04") + bytes.mid(4)},
        {"cut in the middle", bytes.left(bytes.size() / 2)},
        {"unregistered class", desconhecida},
        {"length beyond the end", tamanhoFalso},
    };
    for (const Falha& f : falhas) {
        SCOPED_TRACE(f.caso);
        Lado destino("Destino");
        const int antes = destino.form->ComponentCount(), antesNoPainel = destino.panel->ControlCount();
        rtl::TMemoryStream s;
        s.WriteBytes(f.dados);
        s.SetPosition(0);
        EXPECT_ANY_THROW(classes::ReadComponentFromStream(s, destino.form.get(), destino.panel));
        EXPECT_EQ(destino.form->ComponentCount(), antes);
        EXPECT_EQ(destino.panel->ControlCount(), antesNoPainel);
    }
    // The class name case: the class-not-found error in particular.
    Lado destino("Destino");
    rtl::TMemoryStream s;
    s.WriteBytes(desconhecida);
    s.SetPosition(0);
    EXPECT_THROW(classes::ReadComponentFromStream(s, destino.form.get(), destino.panel), classes::EClassNotFound);
}

}  // namespace
