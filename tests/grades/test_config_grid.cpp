// Saved grid layouts: directories and entries in OXGLO.GLO_CONFIG on the
// stand-in application server, per user and common.
#include "framework/controls/cOxConfigGrid.h"
#include "tests/grades/LayoutsServidor.h"

#include <QXmlStreamReader>

using rtl::String;

namespace {

// Each test gets the connected-server fixture and one TConfiguracoesGrid for a mixed-case grid
// name; the directory rows it writes are looked up below under upper-case names, while entry names
// handed in by callers keep their own case inside the directory.
class Layouts : public LayoutsServidor {
protected:
    TConfiguracoesGrid grade{QStringLiteral("FormPessoas_TvPessoas")};
};

TEST_F(Layouts, TheUsersDefaultOverridesTheCommonOne) {
    Linha(0, "FORMPESSOAS_TVPESSOAS_CONFIG",
          "<DOCUMENT><DEFAULT>0-FORMPESSOAS_TVPESSOAS_CONFIG_1</DEFAULT>"
          "<FORMPESSOAS_TVPESSOAS_CONFIG_1>Por cidade</FORMPESSOAS_TVPESSOAS_CONFIG_1></DOCUMENT>");
    // One user-directory case: diretorioUsuario is the XML written as the user's row, padrao the
    // Default key expected, titulo and grupo the default entry expected; grupo -1 means no entry
    // is expected, so TemEntradaPadrao must be false.
    struct Caso {
        const char* diretorioUsuario;  // nullptr: none
        const char* padrao;
        const char* titulo;
        int grupo;
    };
    // The case without a user row runs first, before any row for group 7 exists; each later case
    // replaces that row through Linha. An empty or broken user directory falls back to the common
    // default, while DEFAULT=DEFAULT names the designed layout and yields no entry.
    for (const Caso& c : {Caso{nullptr, "0-FORMPESSOAS_TVPESSOAS_CONFIG_1", "Por cidade", 0},
                          Caso{"<DOCUMENT><DEFAULT>DEFAULT</DEFAULT></DOCUMENT>", "DEFAULT", "", -1},
                          // element names in another case still match
                          Caso{"<DOCUMENT><default>7-FormPessoas_TvPessoas_CONFIG_3</default>"
                               "<FormPessoas_TvPessoas_CONFIG_3>Minha</FormPessoas_TvPessoas_CONFIG_3></DOCUMENT>",
                               "7-FormPessoas_TvPessoas_CONFIG_3", "Minha", 7},
                          Caso{"<DOCUMENT/>\r\n", "0-FORMPESSOAS_TVPESSOAS_CONFIG_1", "Por cidade", 0},
                          Caso{"<DOCUMENT><DEF", "0-FORMPESSOAS_TVPESSOAS_CONFIG_1", "Por cidade", 0}}) {
        SCOPED_TRACE(c.padrao);
        if (c.diretorioUsuario)
            Linha(7, "FORMPESSOAS_TVPESSOAS_CONFIG", c.diretorioUsuario);
        // Read afresh on every pass, so each case sees only the row just written.
        const TLayoutsGrid l = grade.LeLayouts();
        // The common list is the same single entry whatever the user's row holds.
        ASSERT_EQ(l.Comuns.size(), 1);
        EXPECT_EQ(l.Comuns[0].Chave(), QStringLiteral("0-FORMPESSOAS_TVPESSOAS_CONFIG_1"));
        EXPECT_EQ(l.Comuns[0].Titulo, QStringLiteral("Por cidade"));
        EXPECT_EQ(l.Default, QString::fromUtf8(c.padrao));
        EXPECT_EQ(l.TemEntradaPadrao, c.grupo >= 0);
        if (c.grupo >= 0) {
            EXPECT_EQ(l.GrupoPadrao, c.grupo);
            EXPECT_EQ(l.TituloPadrao, QString::fromUtf8(c.titulo));
        }
    }
}

TEST_F(Layouts, PopupSavesTakeTheNextFreeNumberAndBecomeTheDefault) {
    // With no directory row yet the numbering starts at 1, and the saved entry becomes the user's
    // default.
    EXPECT_EQ(grade.CriaEntradaPopup(QStringLiteral("Primeira")), QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_1"));
    // A second save with no current entry never overwrites the first one.
    EXPECT_EQ(grade.CriaEntradaPopup(QStringLiteral("Ação – €")), QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_2"));
    // The user's directory row holds DEFAULT as "7-" plus the entry name and one child per entry
    // with its title as text; the non-ASCII title survives the store and the reload.
    EXPECT_EQ(FilhosDiretorio(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG")),
              (QStringList{QStringLiteral("DEFAULT=7-FORMPESSOAS_TVPESSOAS_CONFIG_2"),
                           QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_1=Primeira"),
                           QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_2=Ação – €")}));
    // A save in the user's group writes nothing to group 0.
    EXPECT_EQ(Conteudo(0, "FORMPESSOAS_TVPESSOAS_CONFIG"), QStringLiteral("(none)"));
}

TEST_F(Layouts, TheUsersDirectoryIsReloadedBeforeItIsWritten) {
    // Creates the directory row holding entry 1.
    grade.CriaEntradaPopup(QStringLiteral("Primeira"));
    grade.LeLayouts();  // the store now holds what it read
    // Another window of the same user adds an entry meanwhile.
    Linha(7, "FORMPESSOAS_TVPESSOAS_CONFIG",
          "<DOCUMENT><DEFAULT>7-FORMPESSOAS_TVPESSOAS_CONFIG_1</DEFAULT>"
          "<FORMPESSOAS_TVPESSOAS_CONFIG_1>Primeira</FORMPESSOAS_TVPESSOAS_CONFIG_1>"
          "<FORMPESSOAS_TVPESSOAS_CONFIG_5>Outra janela</FORMPESSOAS_TVPESSOAS_CONFIG_5></DOCUMENT>");
    // Changing the default must read the row again first: writing from the copy read above would
    // drop the entry the other window added. The key "0-X" is stored as given.
    grade.EscolheLayout(QStringLiteral("0-X"));
    EXPECT_EQ(FilhosDiretorio(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG")),
              (QStringList{QStringLiteral("DEFAULT=0-X"), QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_1=Primeira"),
                           QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_5=Outra janela")}));
    // and the next popup save is numbered after it
    EXPECT_EQ(grade.CriaEntradaPopup(QStringLiteral("Nova")), QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_6"));
}

TEST_F(Layouts, ChoosingTheDesignedLayoutWritesOnlyWhenItChanges) {
    // With no directory row and the designed layout already in force, nothing is written.
    grade.EscolheOriginal();  // nothing said otherwise: no row is made
    EXPECT_EQ(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG"), QStringLiteral("(none)"));
    grade.EscolheLayout(QStringLiteral("0-A"));
    // Once another layout was chosen, going back writes DEFAULT=DEFAULT so the choice persists.
    grade.EscolheOriginal();
    EXPECT_EQ(FilhosDiretorio(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG")), QStringList{QStringLiteral("DEFAULT=DEFAULT")});
}

TEST_F(Layouts, ClosingTheListSettlesTheDirectory) {
    const QList<TEntradaGrid> lista{{QStringLiteral("FormPessoas_TvPessoas_CONFIG_1"), QStringLiteral("Um"), 7},
                                    {QStringLiteral("FormPessoas_TvPessoas_CONFIG_2"), QStringLiteral("Dois"), 7}};
    // Index 1 of the list becomes the default; entry names keep the case they were given.
    grade.FechaLista(lista, 1);
    EXPECT_EQ(FilhosDiretorio(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG")),
              (QStringList{QStringLiteral("DEFAULT=7-FormPessoas_TvPessoas_CONFIG_2"),
                           QStringLiteral("FormPessoas_TvPessoas_CONFIG_1=Um"),
                           QStringLiteral("FormPessoas_TvPessoas_CONFIG_2=Dois")}));
    // Deleting an entry removes its row and its child.
    rtl::TMemoryStream s;
    s.WriteBytes("layout");
    // Writes the entry's own row, whose content is the stream's bytes, in the current user's
    // group.
    TConfiguracoesGrid::GravaEntrada(QStringLiteral("FormPessoas_TvPessoas_CONFIG_1"), s);
    EXPECT_EQ(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG_1"), QStringLiteral("layout"));
    // Both the entry row and its child in the directory go; the default, which points at the other
    // entry, stays.
    grade.ExcluiEntrada(QStringLiteral("FormPessoas_TvPessoas_CONFIG_1"));
    EXPECT_EQ(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG_1"), QStringLiteral("(none)"));
    EXPECT_EQ(FilhosDiretorio(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG")),
              (QStringList{QStringLiteral("DEFAULT=7-FormPessoas_TvPessoas_CONFIG_2"),
                           QStringLiteral("FormPessoas_TvPessoas_CONFIG_2=Dois")}));
    // An empty list deletes the directory row: the designed layout is back.
    grade.FechaLista({}, -1);
    EXPECT_EQ(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG"), QStringLiteral("(none)"));
    // With no directory row the designed layout is back, so no default entry is reported.
    EXPECT_FALSE(grade.LeLayouts().TemEntradaPadrao);
}

TEST_F(Layouts, TheOrvexUserWorksOnTheCommonGroup) {
    // With this user name GrupoUsuario() answers 0, so every read and write below goes to the
    // common group.
    OxLoadBalance()->UserName = QStringLiteral("ORVEX");
    // Group 7's entry numbered 4 must not influence group 0's numbering: the first common save
    // still gets 1.
    Linha(7, "FORMPESSOAS_TVPESSOAS_CONFIG",
          "<DOCUMENT><FORMPESSOAS_TVPESSOAS_CONFIG_4>Da Ana</FORMPESSOAS_TVPESSOAS_CONFIG_4></DOCUMENT>");
    EXPECT_EQ(TConfiguracoesGrid::GrupoUsuario(), 0);
    EXPECT_EQ(grade.CriaEntradaPopup(QStringLiteral("Comum")), QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_1"));
    EXPECT_EQ(FilhosDiretorio(Conteudo(0, "FORMPESSOAS_TVPESSOAS_CONFIG")),
              (QStringList{QStringLiteral("DEFAULT=0-FORMPESSOAS_TVPESSOAS_CONFIG_1"),
                           QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_1=Comum")}));
    const TLayoutsGrid l = grade.LeLayouts();
    EXPECT_EQ(l.Comuns.size(), 1);
    // Reads happen only in the common group, so group 7's entries are not listed.
    EXPECT_TRUE(l.DoUsuario.isEmpty());  // user 7's rows are not his
    rtl::TMemoryStream s;
    s.WriteBytes("x");
    TConfiguracoesGrid::GravaEntrada(QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_1"), s);
    EXPECT_EQ(Conteudo(0, "FORMPESSOAS_TVPESSOAS_CONFIG_1"), QStringLiteral("x"));
    // Deleting in group 0 removes the entry row and its child; the expectation below keeps DEFAULT
    // as it was, and group 7's row is untouched.
    grade.ExcluiEntrada(QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_1"));
    EXPECT_EQ(Conteudo(0, "FORMPESSOAS_TVPESSOAS_CONFIG_1"), QStringLiteral("(none)"));
    EXPECT_EQ(FilhosDiretorio(Conteudo(0, "FORMPESSOAS_TVPESSOAS_CONFIG")),
              QStringList{QStringLiteral("DEFAULT=0-FORMPESSOAS_TVPESSOAS_CONFIG_1")});
    EXPECT_EQ(FilhosDiretorio(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG")),
              QStringList{QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_4=Da Ana")});
}

// ProximoNumero takes the largest trailing number and adds 1. Numbers compare as integers: {10, 9}
// gives 11, where text order would pick 9. A name with no numeric suffix counts as none, so
// {"G_CONFIG_X"} gives 1, as does the empty list.
TEST(NumeracaoLayouts, NextNumberFollowsTheLargestTrailingNumber) {
    struct Caso {
        QStringList nomes;
        int esperado;
    };
    for (const Caso& c : {Caso{{}, 1}, Caso{{"G_CONFIG_1", "G_CONFIG_2", "G_CONFIG_7"}, 8},
                          Caso{{"G_CONFIG_10", "G_CONFIG_9"}, 11}, Caso{{"G_CONFIG_X"}, 1}}) {
        SCOPED_TRACE(c.nomes.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(TConfiguracoesGrid::ProximoNumero(c.nomes), c.esperado);
    }
    // The existing name need not share the grid's prefix: "X_1" still makes the new name end in 2,
    // built as grid name + "_CONFIG_" + number.
    EXPECT_EQ(TConfiguracoesGrid(QStringLiteral("Form_Grid")).NovaEntrada({QStringLiteral("X_1")}, false),
              QStringLiteral("Form_Grid_CONFIG_2"));
}

// OrdenacaoForaDoLayout is true only above 1000 records, whatever the sorting; the message appears
// only when the view is also sorted. 1000 itself and 0 stay in.
TEST_F(Layouts, OverAThousandRecordsTheSortOrderStaysOut) {
    struct Caso {
        int registros;
        bool ordenada, fora, mensagem;
    };
    for (const Caso& c : {Caso{1000, true, false, false}, Caso{1001, true, true, true}, Caso{1001, false, true, false},
                          Caso{0, true, false, false}}) {
        SCOPED_TRACE(c.registros);
        // Cleared per case so the message count is that case's own.
        dialogos.dialogs.Messages.clear();
        EXPECT_EQ(OrdenacaoForaDoLayout(c.registros, c.ordenada), c.fora);
        ASSERT_EQ(dialogos.dialogs.Messages.size(), c.mensagem ? 1u : 0u);
        if (c.mensagem) {
            EXPECT_EQ(dialogos.dialogs.Messages[0].Text,
                      QStringLiteral("Por questões de desempenho, como a consulta tem mais de 1000 linhas, a ordenação "
                                     "não será salva juntamente com a configuração da grid."));
        }
    }
}

TEST(EntradaLista, WrittenInTheEntryFormatAndReadFromIt) {
    // A title of 300 characters is kept whole in a list-grid entry.
    const String titulo = String(300, QLatin1Char('t')) + QStringLiteral(" çã");
    // The field strings carry semicolons and a double quote, which the writer must escape inside
    // the attribute.
    const QStringList campos{QStringLiteral("PES_ST_NOME;120;Nome;F"), QStringLiteral("PES_IN_CODIGO;40;Código \"x\";T")};
    // Built by MontaEntradaLista and parsed by Qt's own reader: DOCUMENT, TITULO, FIELDS, then one
    // FIELD per field in the given order.
    EXPECT_EQ(ElementosEntradaLista(MontaEntradaLista(titulo, campos)),
              (QStringList{QStringLiteral("DOCUMENT"), QStringLiteral("TITULO=") + titulo, QStringLiteral("FIELDS"),
                           QStringLiteral("FIELD=PES_ST_NOME;120;Nome;F"),
                           QStringLiteral("FIELD=PES_IN_CODIGO;40;Código \"x\";T")}));
    // An entry as another client writes it.
    const QByteArray escrito =
        "<DOCUMENT><TITULO>Por cidade &amp; nome</TITULO><FIELDS><FIELD NAME=\"CIDADE;15;Cidade;F\"/>"
        "<FIELD NAME=\"NOME;30;Nome &quot;completo&quot;;T\"/></FIELDS></DOCUMENT>";
    String t;
    QStringList c;
    // The entities &amp; and &quot; come back as plain characters.
    ASSERT_TRUE(LeEntradaLista(escrito, t, c));
    EXPECT_EQ(t, QStringLiteral("Por cidade & nome"));
    EXPECT_EQ(c, (QStringList{QStringLiteral("CIDADE;15;Cidade;F"), QStringLiteral("NOME;30;Nome \"completo\";T")}));
    // A truncated document is reported as false.
    EXPECT_FALSE(LeEntradaLista(QByteArray("<DOCUMENT><TITULO>"), t, c));
}

}  // namespace
