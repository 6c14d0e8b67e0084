// The compound search dialog and the filter history: rows per field type,
// "Entre", values read back, conditions run on SQLite itself, the last filter
// stored through the stand-ins program, and undoing a history line.
#include "tests/IniciaFramework.h"
#include "tests/EntradaJanela.h"
#include "tests/formbase/FormsTeste.h"

#include "framework/forms/uFormHistoricoFiltro.h"
#include "framework/forms/uFormProcurarManutencao.h"
#include "framework/services/cOxConfig.h"
#include "tests/dm_geral/ServidorGeral.h"

#include <sqlite3.h>

#include <QComboBox>

using namespace teste;
using rtl::String;
using rtl::Variant;

namespace {

// Each item is "label<TAB>field;type" with D, I, F or S as the type. The alias prefix before the
// dot is not part of the row's component names, such as Lb_PED_DT_EMISSAO. The last item has
// neither alias nor type and still gets a text edit.
const QStringList Itens = {
    QStringLiteral("Data de Emissão\tPED.PED_DT_EMISSAO;D"), QStringLiteral("Quantidade\tPED.PED_IN_QTDE;I"),
    QStringLiteral("Valor\tPED.PED_RE_VALOR;F"), QStringLiteral("Cliente\tCLI.CLI_ST_NOME;S"),
    QStringLiteral("Observação\tPED_ST_OBS"),
};

// Eleven entries, starting with an empty one. From an empty combo, one Down gives "que Inicie com"
// and four give "Maior que". End gives "Entre", and Up from there gives "que Não Contenha".
const QStringList Condicoes = {QString(),
                               QStringLiteral("que Inicie com"),
                               QStringLiteral("Igual a"),
                               QStringLiteral("que Contenha"),
                               QStringLiteral("Maior que"),
                               QStringLiteral("Menor que"),
                               QStringLiteral("Maior ou Igual a"),
                               QStringLiteral("Menor ou Igual a"),
                               QStringLiteral("Diferente de"),
                               QStringLiteral("que Não Contenha"),
                               QStringLiteral("Entre")};

// The saved-filter frame reads and writes through the stand-ins program.
class ProcurarServidor : public ServidorGeral {
protected:
    // Order matters here. The framework is started as a program first, then the server fixture,
    // and only after Inicia do the module and a config bound to the logged user exist for the
    // saved-filter frame to use.
    void SetUp() override {
        teste::IniciaFrameworkComoPrograma();
        ServidorGeral::SetUp();
        Inicia();
        DM_Geral = modulo.get();
        if (!OxConfig) OxConfig = new TOxConfig(nullptr);
        OxConfig->UsuarioConfig = UsuarioLogado;
    }
    // Undoes SetUp in reverse: the config is freed and the module pointer cleared before the
    // server fixture tears down.
    void TearDown() override {
        delete OxConfig;
        OxConfig = nullptr;
        DM_Geral = nullptr;
        ServidorGeral::TearDown();
    }
    // The stored blob is read back as text for the FAT/PEDIDO filter configuration. The list is
    // empty while nothing has been saved.
    QStringList Guardado() {
        return LinhasNoBanco(banco, QStringLiteral("SELECT CAST(CON_BL_CONFIG AS TEXT) FROM OXGLO.GLO_CONFIG WHERE "
                                                   "GRU_IN_CODIGO = 7 AND CON_ST_NOME = 'FILTRO_FAT_PEDIDO'"));
    }
};

class DialogoProcurar : public ProcurarServidor {
protected:
    void TearDown() override {
        f.reset();
        ProcurarServidor::TearDown();
    }
    // Replacing the unique_ptr frees any previous dialog. The rows are built for module FAT and
    // table PEDIDO, which leads to the configuration name FAT_PEDIDO checked below.
    TFormProcurarManutencao* Novo(const QStringList& itens = Itens) {
        f.reset(CriaForm<TFormProcurarManutencao>(nullptr));
        f->Modulo = QStringLiteral("FAT");
        f->CriaCampos(itens, f->Modulo, QStringLiteral("PEDIDO"));
        return f.get();
    }
    template <class T = ui::TControl>
    T* C(const QString& nome) {
        return dynamic_cast<T*>(f->FindComponent(nome));
    }
    // Chooses a condition in a row's combo with the keyboard, as a user does.
    void Escolhe(const QString& P, int tecla) {
        // Focus is set and events are processed before the key is sent through the form, so the
        // combo's own keyboard handling picks the condition.
        auto* cb = C<TOxDBComboBox>(QStringLiteral("Cb_") + P);
        cb->SetFocus();
        QCoreApplication::processEvents();
        Tecla(f.get(), tecla);
    }
    std::unique_ptr<TFormProcurarManutencao> f;
};

// Row by row: parameter, editor class.
struct LinhaEsperada {
    const char* P;
    const char* Classe;
};

// Checks each row's label, condition combo, first and second editors and the "e" label: their
// class, position and initial visibility.
TEST_F(DialogoProcurar, EveryFieldGetsItsRowOfLabelConditionAndEditors) {
    Novo();
    EXPECT_EQ(f->ClientWidth(), 576);
    EXPECT_EQ(f->ClientHeight(), 373);
    EXPECT_EQ(f->Bo_OK->Caption(), QStringLiteral("&Procurar"));
    EXPECT_EQ(f->Ts_Geral->Caption(), QStringLiteral("Procurar"));
    EXPECT_EQ(f->TSalvaFiltrosMovAcao->NomeConfiguracao, QStringLiteral("FAT_PEDIDO"));
    const LinhaEsperada linhas[] = {{"PED_DT_EMISSAO", "TOxDBDateEdit"},
                                    {"PED_IN_QTDE", "ToxEdit"},
                                    {"PED_RE_VALOR", "TOxDBNumEdit"},
                                    {"CLI_ST_NOME", "ToxEdit"},
                                    {"PED_ST_OBS", "ToxEdit"}};
    const char* rotulos[] = {"Data de Emissão", "Quantidade", "Valor", "Cliente", "Observação"};
    for (int i = 0; i < 5; ++i) {
        const QString P = QString::fromLatin1(linhas[i].P);
        SCOPED_TRACE(P.toStdString());
        // Rows are 25 pixels apart starting at 25, so the fifth row sits at 125, with its labels 2
        // pixels lower.
        const int top = 25 + 25 * i;
        auto* lb = C<TOxStaticText>(QStringLiteral("Lb_") + P);
        ASSERT_NE(lb, nullptr);
        EXPECT_EQ(lb->Caption(), QString::fromUtf8(rotulos[i]));
        EXPECT_EQ(lb->Hint(), QString::fromUtf8(rotulos[i]));
        EXPECT_EQ(QRect(lb->Left(), lb->Top(), lb->Width(), 0), QRect(10, top + 2, 270, 0));
        auto* cb = C<TOxDBComboBox>(QStringLiteral("Cb_") + P);
        ASSERT_NE(cb, nullptr);
        EXPECT_EQ(cb->ClassName(), QStringLiteral("TOxDBComboBox"));
        EXPECT_EQ(cb->Items, Condicoes);
        EXPECT_EQ(cb->Text(), QString());
        EXPECT_EQ(QPoint(cb->Left(), cb->Top()), QPoint(290, top));
        EXPECT_EQ(cb->Width(), 116);
        EXPECT_EQ(cb->Height(), TOxDBComboBox().Height() + 3);
        // With eleven visible items the whole condition list fits in the dropdown. The native
        // combo checked after Show must agree.
        EXPECT_EQ(cb->DropDownCount, 11);
        auto* ini = C(QStringLiteral("EdI_") + P);
        auto* fim = C(QStringLiteral("EdF_") + P);
        auto* e = C<TOxStaticText>(QStringLiteral("LbE_") + P);
        ASSERT_TRUE(ini && fim && e);
        EXPECT_EQ(ini->ClassName(), QString::fromLatin1(linhas[i].Classe));
        EXPECT_EQ(fim->ClassName(), QString::fromLatin1(linhas[i].Classe));
        EXPECT_EQ(QPoint(ini->Left(), ini->Top()), QPoint(410, top));
        EXPECT_EQ(QPoint(fim->Left(), fim->Top()), QPoint(550, top));
        EXPECT_EQ(QRect(e->Left(), e->Top(), e->Width(), 0), QRect(537, top + 2, 10, 0));
        EXPECT_EQ(e->Caption(), QStringLiteral("e"));
        EXPECT_TRUE(ini->Visible());
        // Only the first editor starts visible. The second editor and "e" wait for "Entre".
        EXPECT_FALSE(fim->Visible());
        EXPECT_FALSE(e->Visible());
    }
    auto* valor = C<TOxDBNumEdit>(QStringLiteral("EdI_PED_RE_VALOR"));
    EXPECT_FALSE(valor->ButtonVisible());
    f->Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(qobject_cast<QComboBox*>(C<TOxDBComboBox>(QStringLiteral("Cb_CLI_ST_NOME"))->Handle())->maxVisibleItems(), 11);
    // An image of the dialog is saved only when PROCURAR_PNG names a file.
    if (const QString png = qEnvironmentVariable("PROCURAR_PNG"); !png.isEmpty()) f->RenderToImage().save(png);
}

TEST_F(DialogoProcurar, EntreShowsTheSecondEditorOfThatRowOnly) {
    Novo();
    Ativa(f.get());
    // Choosing "Entre" in one row must show the second editor and "e" of that row only.
    Escolhe(QStringLiteral("PED_IN_QTDE"), Qt::Key_End);  // the last condition, "Entre"
    EXPECT_EQ(C<TOxDBComboBox>(QStringLiteral("Cb_PED_IN_QTDE"))->Text(), QStringLiteral("Entre"));
    for (const char* p : {"PED_DT_EMISSAO", "PED_IN_QTDE", "PED_RE_VALOR", "CLI_ST_NOME", "PED_ST_OBS"}) {
        const QString P = QString::fromLatin1(p);
        const bool deve = P == QLatin1String("PED_IN_QTDE");
        EXPECT_EQ(C(QStringLiteral("EdF_") + P)->Visible(), deve) << p;
        EXPECT_EQ(C(QStringLiteral("LbE_") + P)->Visible(), deve) << p;
    }
    Escolhe(QStringLiteral("PED_IN_QTDE"), Qt::Key_Up);  // back to "que Não Contenha"
    EXPECT_EQ(C<TOxDBComboBox>(QStringLiteral("Cb_PED_IN_QTDE"))->Text(), QStringLiteral("que Não Contenha"));
    EXPECT_FALSE(C(QStringLiteral("EdF_PED_IN_QTDE"))->Visible());
    EXPECT_FALSE(C(QStringLiteral("LbE_PED_IN_QTDE"))->Visible());
}

TEST_F(DialogoProcurar, TheIntegerEditTakesDigitsOnlyAndValuesReadBackByType) {
    Novo();
    Ativa(f.get());
    auto* qtde = C<ToxEdit>(QStringLiteral("EdI_PED_IN_QTDE"));
    qtde->SetFocus();
    QCoreApplication::processEvents();
    // Letters, the minus sign and the comma are rejected, so "1a2-3," leaves only "123".
    Digita(f.get(), QStringLiteral("1a2-3,"));
    EXPECT_EQ(qtde->Text(), QStringLiteral("123"));
    auto* nome = C<ToxEdit>(QStringLiteral("EdI_CLI_ST_NOME"));
    nome->SetFocus();
    QCoreApplication::processEvents();
    Digita(f.get(), QStringLiteral("joão"));
    C<TOxDBDateEdit>(QStringLiteral("EdI_PED_DT_EMISSAO"))->SetDate(rtl::EncodeDate(2026, 2, 1));
    C<TOxDBNumEdit>(QStringLiteral("EdI_PED_RE_VALOR"))->SetValue(12.5);

    // Values come back by type: the date as a varDate day serial, the float as a double, and the
    // integer and text fields as strings.
    const Variant data = f->ValorCampo(QStringLiteral("PED_DT_EMISSAO"));
    EXPECT_EQ(data.VarType(), rtl::varDate);
    EXPECT_DOUBLE_EQ(data.AsDouble(), 46054.0);  // 2026-02-01 counted from 1899-12-30
    EXPECT_DOUBLE_EQ(f->ValorCampo(QStringLiteral("PED_RE_VALOR")).AsDouble(), 12.5);
    EXPECT_EQ(f->ValorCampo(QStringLiteral("PED_IN_QTDE")).AsString(), QStringLiteral("123"));
    EXPECT_EQ(f->ValorCampo(QStringLiteral("CLI_ST_NOME")).AsString(), QStringLiteral("joão"));
    // An unknown parameter name gives a null value rather than an error.
    EXPECT_TRUE(f->ValorCampo(QStringLiteral("NAO_EXISTE")).IsNull());
}

// The number rows are built at run time and still read a comma as the decimal
// separator, as every number edit of a form does.
TEST_F(DialogoProcurar, NumberRowsReadTheCommaAsTheDecimalSeparator) {
    Novo();
    Ativa(f.get());
    // Both the comma and the dot read as the decimal mark. Each value is checked while the edit
    // has focus and again after focus leaves it.
    for (const auto& [digitado, valor] : {std::pair{"5,5", 5.5}, std::pair{"1234,25", 1234.25}, std::pair{"7.5", 7.5}}) {
        SCOPED_TRACE(digitado);
        auto* v = C<TOxDBNumEdit>(QStringLiteral("EdI_PED_RE_VALOR"));
        v->SetFocus();
        QCoreApplication::processEvents();
        // Selecting everything first makes the typed text replace the previous case's value.
        v->SelectAll();
        Digita(f.get(), QString::fromLatin1(digitado));
        EXPECT_DOUBLE_EQ(f->ValorCampo(QStringLiteral("PED_RE_VALOR")).AsDouble(), valor);
        C(QStringLiteral("EdI_CLI_ST_NOME"))->Handle()->setFocus();
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(f->ValorCampo(QStringLiteral("PED_RE_VALOR")).AsDouble(), valor);
    }
}

// ------------------------------------------------------------ conditions on SQLite

// Runs the SQL with the parameters bound by name; the rows' first column, or the error.
QStringList Executa(const QString& sql, const std::map<String, Variant>& params, QString* erro) {
    // Each call opens a fresh in-memory database holding the same five PED rows, so the calls do
    // not share state. erro is written only when prepare fails; the caller passes an empty string.
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "CREATE TABLE PED (PED_IN_CODIGO INTEGER, PED_DT_EMISSAO REAL, PED_IN_QTDE INTEGER, PED_RE_VALOR REAL,"
                 " CLI_ST_NOME TEXT, PED_ST_OBS TEXT);"
                 "INSERT INTO PED VALUES (1, 46054, 5, 10.0, 'JOÃO DA SILVA', NULL),"
                 " (2, 46054, NULL, 20.0, 'MARIA', 'x'), (3, 46000, 7, 30.0, 'JOÃOZINHO', NULL),"
                 " (4, 46054, 9, 99.0, 'JOÃO', NULL), (5, 46000, 1, -1.0, 'ZÉ', NULL);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    QStringList saida;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        *erro = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return saida;
    }
    for (const auto& [nome, valor] : params) {
        // Parameters are bound by ":name". Index 0 means the statement has no such parameter, and
        // that entry is skipped.
        const int i = sqlite3_bind_parameter_index(st, (":" + nome.toStdString()).c_str());
        if (i == 0) continue;
        // Dates and doubles are bound as reals, to match the REAL columns. Everything else is
        // bound as text, and SQLITE_TRANSIENT makes SQLite copy the bytes because the UTF-8 buffer
        // is a temporary.
        if (valor.IsNull()) sqlite3_bind_null(st, i);
        else if (valor.VarType() == rtl::varDouble || valor.VarType() == rtl::varDate) sqlite3_bind_double(st, i, valor.AsDouble());
        else sqlite3_bind_text(st, i, valor.AsString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    while (sqlite3_step(st) == SQLITE_ROW) saida << QString::number(sqlite3_column_int(st, 0));
    // The statement is finalized before the connection closes.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return saida;
}

// The quantity row gets "Maior que" with no value, and the other three rows get full conditions.
// The conditions must come out in the rows' order and select exactly one order.
TEST_F(DialogoProcurar, ChosenRowsBecomeConditionsThatTheEngineRuns) {
    Novo();
    Ativa(f.get());
    // A numeric row that needs a value it lacks comes first and must leave no trace.
    Escolhe(QStringLiteral("PED_IN_QTDE"), Qt::Key_Down);  // "que Inicie com" ...
    for (int i = 0; i < 3; ++i) Tecla(f.get(), Qt::Key_Down);  // ... to "Maior que"
    ASSERT_EQ(C<TOxDBComboBox>(QStringLiteral("Cb_PED_IN_QTDE"))->Text(), QStringLiteral("Maior que"));
    Escolhe(QStringLiteral("CLI_ST_NOME"), Qt::Key_Down);
    Tecla(f.get(), Qt::Key_Down);
    Tecla(f.get(), Qt::Key_Down);  // "que Contenha"
    C<ToxEdit>(QStringLiteral("EdI_CLI_ST_NOME"))->SetText(QStringLiteral("joão"));
    Escolhe(QStringLiteral("PED_RE_VALOR"), Qt::Key_End);  // "Entre"
    C<TOxDBNumEdit>(QStringLiteral("EdI_PED_RE_VALOR"))->SetValue(5);
    C<TOxDBNumEdit>(QStringLiteral("EdF_PED_RE_VALOR"))->SetValue(50);
    Escolhe(QStringLiteral("PED_DT_EMISSAO"), Qt::Key_Down);
    Tecla(f.get(), Qt::Key_Down);  // "Igual a"
    // The date is set as the same day serial that the first row of Executa's table holds.
    C<TOxDBDateEdit>(QStringLiteral("EdI_PED_DT_EMISSAO"))->SetDate(46054);

    rtl::TStringList condicoes;
    std::map<String, Variant> params;
    // When new lines follow, each earlier line gets " E" appended and the last new line has none.
    // The order is the rows' order (date, value, client), not the order in which they were chosen.
    QStringList historico = {QStringLiteral("Nome que Inicie com 'a'")};  // an earlier simple search
    f->MontaCondicoes(condicoes, params, &historico);
    // One readable line per condition added, joined by " E" as the simple search joins them.
    const String data = C<TOxDBDateEdit>(QStringLiteral("EdI_PED_DT_EMISSAO"))->Text();
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(historico, (QStringList{QStringLiteral("Nome que Inicie com 'a' E"),
                                      QStringLiteral("Data de Emissão Igual a '%1' E").arg(data),
                                      QStringLiteral("Valor Entre '%1' e '%2' E")
                                          .arg(C<TOxDBNumEdit>(QStringLiteral("EdI_PED_RE_VALOR"))->Text(),
                                               C<TOxDBNumEdit>(QStringLiteral("EdF_PED_RE_VALOR"))->Text()),
                                      QStringLiteral("Cliente que Contenha 'joão'")}));
    // The lines as the format texts give them, in the rows' order.
    const QStringList esperado = {
        QStringLiteral(" PED.PED_DT_EMISSAO =  :PED_DT_EMISSAO"),
        QStringLiteral("AND PED.PED_RE_VALOR between :PED_RE_VALOR_INI and :PED_RE_VALOR_FIM"),
        QStringLiteral("AND UPPER(CLI.CLI_ST_NOME) LIKE '%' || :CLI_ST_NOME || '%'"),
    };
    EXPECT_EQ(condicoes.ToStringList(), esperado);
    // The quantity row lacked a value, so it produced no line and no parameter.
    EXPECT_EQ(params.count(QStringLiteral("PED_IN_QTDE")), 0u);
    // The text is uppercased on the client side, which makes "joão" match the stored "JOÃO"
    // through UPPER(...) LIKE.
    EXPECT_EQ(params[QStringLiteral("CLI_ST_NOME")].AsString(), QStringLiteral("JOÃO"));
    EXPECT_DOUBLE_EQ(params[QStringLiteral("PED_RE_VALOR_INI")].AsDouble(), 5);
    EXPECT_DOUBLE_EQ(params[QStringLiteral("PED_RE_VALOR_FIM")].AsDouble(), 50);

    // The engine's table names have no owner; the columns' prefixes are the query's aliases.
    const String sql = InsereFiltroProcurar(
        QStringLiteral("SELECT PED.PED_IN_CODIGO FROM PED PED, PED CLI WHERE CLI.PED_IN_CODIGO = PED.PED_IN_CODIGO\n"
                       "ORDER BY PED.PED_IN_CODIGO"),
        condicoes);
    // Trace: order 1 (serial 46054, value 10, "JOÃO DA SILVA") passes all three conditions. Order
    // 2 fails the name, order 3 the date, order 4 the value (99 > 50) and order 5 the name, so
    // only "1" comes back. The self-join gives the CLI alias the same columns.
    QString erro;
    EXPECT_EQ(Executa(sql, params, &erro), (QStringList{QStringLiteral("1")})) << sql.toStdString();
    EXPECT_EQ(erro, QString()) << sql.toStdString();
}

TEST_F(DialogoProcurar, AnEmptyIntegerRowLeavesNoDanglingAndBeforeTheNextCondition) {
    Novo();
    Ativa(f.get());
    // Picks "Entre" for the integer row but leaves both of its editors empty.
    Escolhe(QStringLiteral("PED_IN_QTDE"), Qt::Key_End);  // "Entre" without values
    Escolhe(QStringLiteral("PED_RE_VALOR"), Qt::Key_Down);
    for (int i = 0; i < 3; ++i) Tecla(f.get(), Qt::Key_Down);  // "Maior que" on the 0.00 the edit shows
    rtl::TStringList condicoes;
    std::map<String, Variant> params;
    f->MontaCondicoes(condicoes, params);
    // The dropped integer row leaves the value condition as the first line, with no leading AND,
    // so the SQL stays valid.
    EXPECT_EQ(condicoes.ToStringList(), QStringList{QStringLiteral(" PED.PED_RE_VALOR >  :PED_RE_VALOR")});
    EXPECT_EQ(params.count(QStringLiteral("PED_IN_QTDE_INI")), 0u);
    const String sql = InsereFiltroProcurar(QStringLiteral("SELECT PED_IN_CODIGO FROM PED PED"), condicoes);
    QString erro;
    // Value > 0 keeps orders 1 to 4 and leaves out order 5, whose value is -1.
    EXPECT_EQ(Executa(sql, params, &erro),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}))
        << sql.toStdString();
    EXPECT_EQ(erro, QString());
}

// ------------------------------------------------------------ the last filter through the stand-ins

TEST_F(ProcurarServidor, ProcurarStoresTheRowsAsTheLastFilterAndTheNextDialogReadsThem) {
    // One OK in a modal dialog must store the typed value under the "Último Filtro" title. A
    // second dialog for the same table must read it back, and a dialog for another table must not.
    std::unique_ptr<TFormProcurarManutencao> f(CriaForm<TFormProcurarManutencao>(nullptr));
    f->CriaCampos(Itens, QStringLiteral("FAT"), QStringLiteral("PEDIDO"));
    EXPECT_TRUE(Guardado().isEmpty());
    // The lambda bounds the watcher's lifetime to the ShowModal call. Its callback types the name,
    // apostrophe included, and clicks the search button.
    const int r = [&] {
        QuandoModalAbrir espera([&](ui::TCustomForm*) {
            auto* nome = f->Find<ToxEdit>(QStringLiteral("EdI_CLI_ST_NOME"));
            nome->SetFocus();
            QCoreApplication::processEvents();
            Digita(f.get(), QStringLiteral("d'Ávila"));
            CliqueJanela(f->Bo_OK);
        });
        return f->ShowModal();
    }();
    EXPECT_EQ(r, ui::mrOk);
    const QStringList doc = Guardado();
    ASSERT_EQ(doc.size(), 1);
    EXPECT_TRUE(doc[0].contains(QStringLiteral("<TITULO>Último Filtro</TITULO>"))) << doc[0].toStdString();
    EXPECT_TRUE(doc[0].contains(QStringLiteral("<EdI_CLI_ST_NOME>d'Ávila</EdI_CLI_ST_NOME>"))) << doc[0].toStdString();
    // Closing only hid the dialog.
    EXPECT_NE(f->FindComponent(QStringLiteral("EdI_CLI_ST_NOME")), nullptr);

    // A new dialog for FAT/PEDIDO fills its client editor from the stored last filter.
    std::unique_ptr<TFormProcurarManutencao> g(CriaForm<TFormProcurarManutencao>(nullptr));
    g->CriaCampos(Itens, QStringLiteral("FAT"), QStringLiteral("PEDIDO"));
    EXPECT_EQ(g->Find<ToxEdit>(QStringLiteral("EdI_CLI_ST_NOME"))->Text(), QStringLiteral("d'Ávila"));
    // Another table keeps its own sets.
    std::unique_ptr<TFormProcurarManutencao> h(CriaForm<TFormProcurarManutencao>(nullptr));
    h->CriaCampos(Itens, QStringLiteral("FAT"), QStringLiteral("CLIENTE"));
    EXPECT_EQ(h->Find<ToxEdit>(QStringLiteral("EdI_CLI_ST_NOME"))->Text(), QString());
}

// ------------------------------------------------------------ history

// The maintenance form's side: conditions with their readable lines.
class DonoTeste : public IDonoFiltro {
public:
    // Condicoes and Historico run in parallel by index. Pedidos records every index list the
    // dialog sends.
    QStringList Condicoes, Historico;
    std::vector<QStringList> Pedidos;
    QStringList LinhasHistorico() const override { return Historico; }
    // Each index is removed from both lists in turn. The new last history line loses a trailing "
    // E", and the new first condition loses a leading AND: "AND CLI.CODIGO = :CODIGO" becomes "
    // CLI.CODIGO = :CODIGO".
    void RemoveCondicoes(const QStringList& Indices) override {
        Pedidos.push_back(Indices);
        for (const QString& i : Indices) {
            Condicoes.removeAt(i.toInt());
            Historico.removeAt(i.toInt());
        }
        if (!Historico.isEmpty() && Historico.last().endsWith(QLatin1String(" E"))) Historico.last().chop(2);
        if (!Condicoes.isEmpty()) {
            const QString inicio = Condicoes.first().trimmed();
            if (inicio.startsWith(QLatin1String("AND"), Qt::CaseInsensitive)) Condicoes.first() = inicio.mid(3);
        }
    }
};

class HistoricoFiltro : public ::testing::Test {
protected:
    void SetUp() override { teste::IniciaFrameworkComoPrograma(); }
    // Reads the "where" field of every record from 1 to RecordCount, in record order.
    QStringList Linhas(TFormHistoricoFiltro& h) {
        QStringList s;
        // By record number: the grid's own reading may leave the end flag set on a single row.
        for (int i = 1; i <= h.CL_Items_->RecordCount(); ++i) {
            h.CL_Items_->SetRecNo(i);
            s << h.CL_Items_->FieldByName(QStringLiteral("where"))->AsString();
        }
        return s;
    }
};

// Undoes the last line, then the first, then the only one left. The last undo must close the
// dialog with mrCancel.
TEST_F(HistoricoFiltro, DesfazerUndoesTheChosenLineAndTheLastLeavesTheDialog) {
    DonoTeste dono;
    dono.Condicoes = {QStringLiteral(" UPPER(CLI.NOME) LIKE :NOME"), QStringLiteral("AND CLI.CODIGO = :CODIGO"),
                      QStringLiteral("AND UPPER(CLI.CIDADE) LIKE :CIDADE")};
    dono.Historico = {QStringLiteral("Nome que Inicie com 'a' E"), QStringLiteral("Código Igual a '7' E"),
                      QStringLiteral("Cidade que Inicie com 'São'")};
    std::unique_ptr<TFormHistoricoFiltro> h(CriaForm<TFormHistoricoFiltro>(nullptr));
    EXPECT_EQ(h->Caption(), QStringLiteral("Histórico"));
    EXPECT_EQ(h->ClientWidth(), 398);
    EXPECT_EQ(h->ClientHeight(), 221);
    EXPECT_EQ(h->Bo_Desfazer->Hint(), QStringLiteral("Retira a linha do filtro"));
    EXPECT_FALSE(h->Lb_Items->Visible());
    const Qt::WindowFlags bandeiras = h->Handle()->windowFlags();
    // A customised title bar: the title only, no system menu, close or size buttons.
    EXPECT_TRUE(bandeiras.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(bandeiras.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(bandeiras & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
    // Carrega fills both the item dataset and the list box from the owner's history lines.
    h->Carrega(&dono);
    EXPECT_EQ(Linhas(*h), dono.Historico);
    EXPECT_EQ(h->Lb_Items->Items(), dono.Historico);

    const int r = [&] {
        QuandoModalAbrir espera([&](ui::TCustomForm*) {
            // The last line first: the one before it loses its " E".
            h->CL_Items_->Last();
            CliqueJanela(h->Bo_Desfazer);
            EXPECT_EQ(Linhas(*h), (QStringList{QStringLiteral("Nome que Inicie com 'a' E"),
                                               QStringLiteral("Código Igual a '7'")}));
            EXPECT_EQ(dono.Condicoes, (QStringList{QStringLiteral(" UPPER(CLI.NOME) LIKE :NOME"),
                                                   QStringLiteral("AND CLI.CODIGO = :CODIGO")}));
            // Then the first: the remaining condition loses its AND, the list shows the owner's line.
            h->CL_Items_->First();
            CliqueJanela(h->Bo_Desfazer);
            EXPECT_EQ(dono.Pedidos.size(), 2u);
            EXPECT_EQ(Linhas(*h), (QStringList{QStringLiteral("Código Igual a '7'")}));
            EXPECT_EQ(h->Lb_Items->Items(), dono.Historico);
            EXPECT_EQ(dono.Condicoes, (QStringList{QStringLiteral(" CLI.CODIGO = :CODIGO")}));
            // With one line still left the dialog stays open. The next undo empties it and closes
            // the dialog.
            EXPECT_TRUE(h->Handle()->isVisible());
            CliqueJanela(h->Bo_Desfazer);
        });
        return h->ShowModal();
    }();
    EXPECT_FALSE(h->Handle()->isVisible());
    EXPECT_EQ(r, ui::mrCancel);
    EXPECT_TRUE(dono.Condicoes.isEmpty());
    EXPECT_TRUE(Linhas(*h).isEmpty());
    // Indices are positions in the list as it stands at each request: 2, then 0, and then 0 again
    // for the only remaining line.
    EXPECT_EQ(dono.Pedidos, (std::vector<QStringList>{{QStringLiteral("2")}, {QStringLiteral("0")}, {QStringLiteral("0")}}));
    // Closing through undo leaves Desativar false.
    EXPECT_FALSE(h->Desativar);
}

TEST_F(HistoricoFiltro, DesativarTellsTheCallerToLeaveCompoundMode) {
    DonoTeste dono;
    dono.Condicoes = {QStringLiteral(" A = :A")};
    dono.Historico = {QStringLiteral("A Igual a '1'")};
    std::unique_ptr<TFormHistoricoFiltro> h(CriaForm<TFormHistoricoFiltro>(nullptr));
    h->Carrega(&dono);
    // The flag is set before showing to prove that showing resets it. Only the Desativar button
    // then sets it back to true, and the owner's conditions stay untouched.
    h->Desativar = true;  // showing starts from False
    QuandoModalAbrir espera([&](ui::TCustomForm*) { CliqueJanela(h->Bo_Desativar); });
    h->ShowModal();
    EXPECT_TRUE(espera.Visto());
    EXPECT_TRUE(h->Desativar);
    EXPECT_EQ(dono.Condicoes.size(), 1);
}

}  // namespace
