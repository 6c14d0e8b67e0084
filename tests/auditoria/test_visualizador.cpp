// The audit-log viewer as the data form opens it: ExibeLogAuditoria with the
// record filter, against the audit stand-in over TCP, shown modally on the
// offscreen platform and driven through its widgets.
#include "ServidorAuditoria.h"

#include "framework/forms/uFormAud_VisualizaLogMod.h"
#include "tests/EntradaJanela.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

// The log grid's window: the suite's tree of rows.
QTreeView* janelaLog(TFormAud_VisualizaLogMod* v) { return qobject_cast<QTreeView*>(v->Gd_Log->Handle()); }

// Group rows carry true under the grid view's PapelGrupo role.
bool ehGrupo(const QModelIndex& i) { return i.data(grid::TcxCustomGridView::PapelGrupo).toBool(); }

// The data rows under the group rows, each as "field|old|new" with "*" after a red cell.
QStringList folhas(QTreeView* t) {
    // Walks the model depth first, descending into each group row and turning every other row into
    // its columns joined by '|'. A cell ends in "*" when its foreground is red, so an empty red
    // cell gives "*" alone, as in OBS*|*|nova*.
    QStringList out;
    const QAbstractItemModel* m = t->model();
    std::function<void(const QModelIndex&)> visita = [&](const QModelIndex& pai) {
        for (int r = 0; r < m->rowCount(pai); ++r) {
            const QModelIndex i = m->index(r, 0, pai);
            if (ehGrupo(i)) {
                visita(i);
                continue;
            }
            QStringList cols;
            for (int c = 0; c < m->columnCount(pai); ++c) {
                const QModelIndex x = m->index(r, c, pai);
                const QVariant cor = x.data(Qt::ForegroundRole);
                // A cell with no foreground role set counts as not red.
                const bool vermelho = cor.isValid() && cor.value<QBrush>().color() == QColor(Qt::red);
                cols << x.data().toString() + (vermelho ? QStringLiteral("*") : QString());
            }
            out << cols.join(QLatin1Char('|'));
        }
    };
    visita(QModelIndex());
    return out;
}

// The group rows' texts, indented by their level.
QStringList grupos(QTreeView* t) {
    // Lists only group rows, two spaces per level, with " (fechado)" after a collapsed one; data
    // rows are neither listed nor descended into.
    QStringList out;
    const QAbstractItemModel* m = t->model();
    std::function<void(const QModelIndex&, int)> visita = [&](const QModelIndex& pai, int nivel) {
        for (int r = 0; r < m->rowCount(pai); ++r) {
            const QModelIndex i = m->index(r, 0, pai);
            if (!ehGrupo(i)) continue;
            out << QString(nivel * 2, QLatin1Char(' ')) + i.data().toString() +
                       (t->isExpanded(i) ? QString() : QStringLiteral(" (fechado)"));
            visita(i, nivel + 1);
        }
    };
    visita(QModelIndex(), 0);
    return out;
}

// Groups the log by a column (Indice >= 0) or ungroups it (-1), as the user's drag does.
void agrupa(TFormAud_VisualizaLogMod* v, const char* coluna, int indice) {
    // Every column whose name matches gets the index; a name matching none changes nothing.
    // Refresh then lets the view regroup.
    for (int i = 0; i < v->Tv_Log->ColumnCount(); ++i)
        if (v->Tv_Log->Columns(i)->Name() == QLatin1String(coluna)) v->Tv_Log->Columns(i)->GroupIndex = indice;
    v->Tv_Log->DataController().Refresh();
}

Variant filtroCliente(int codigo) {
    // A one-row filter for customer codigo, in the shape MontaFiltroAuditoria produces, with the
    // code in both the new and the old column.
    Variant f = Variant::CreateArray({{0, 0}, {0, 1}});
    f.At({0, 0}) = Variant(QStringLiteral("OXTST.TST_CLIENTE"));
    f.At({0, 1}) = Variant(QStringLiteral("CLI_IN_CODIGO_NEW='%1' OR CLI_IN_CODIGO_OLD='%1'").arg(codigo));
    return f;
}

class Visualizador : public ServidorAuditoria {
protected:
    void SetUp() override {
        ServidorAuditoria::SetUp();
        Inicia();
        // Process 30 gets occurrence 1 inserting customer 1, occurrence 2 updating it, and
        // occurrence 3 deleting customer 2, so a filter for customer 1 must list only 1 and 2.
        NoAuditoria(QStringLiteral("INSERT INTO ADT_PROCESSO (ADP_IN_CODIGO, ADP_ST_DESCRICAO, ADP_ST_TABELAS) "
                                   "VALUES (30, 'Clientes', 'OXTST.TST_CLIENTE')"));
        Ocorrencia(30, 1, "2026-03-01 09:00:00", "I",
                   {{"OXTST.TST_CLIENTE", "CLI_IN_CODIGO", nullptr, "1"},
                    {"OXTST.TST_CLIENTE", "NOME", nullptr, "Ana"},
                    {"OXTST.TST_CLIENTE", "CIDADE", nullptr, "Recife"}});
        // Occurrence 2 changes NOME and adds OBS, leaving CLI_IN_CODIGO and CIDADE equal; those
        // two are the rows only-differences hides.
        Ocorrencia(30, 2, "2026-03-05 14:00:00", "U",
                   {{"OXTST.TST_CLIENTE", "CLI_IN_CODIGO", "1", "1"},
                    {"OXTST.TST_CLIENTE", "NOME", "Ana", "Ana María d'Ávila"},
                    {"OXTST.TST_CLIENTE", "CIDADE", "Recife", "Recife"},
                    {"OXTST.TST_CLIENTE", "OBS", nullptr, "nova"}});
        // Another record of the same table.
        Ocorrencia(30, 3, "2026-03-06 10:00:00", "D", {{"OXTST.TST_CLIENTE", "CLI_IN_CODIGO", "2", nullptr}},
                   "CLI_IN_CODIGO=2");
    }
};

TEST_F(Visualizador, SemFiltroNaoHaLista) {
    // Both a null and an empty Variant are refused with the same message before any form opens.
    for (const Variant& f : {Variant::Null(), Variant()}) {
        try {
            TFormAud_VisualizaLogMod::ExibeLogAuditoria(f);
            ADD_FAILURE() << "no error";
        } catch (const EOxError& e) {
            EXPECT_EQ(e.Message, QStringLiteral("É necessário informar um filtro de campos para a listagem das auditorias"));
        }
    }
}

TEST_F(Visualizador, SemOcorrenciasSoOAviso) {
    // The callback does nothing, since the form is expected never to open; Visto checks that it
    // did not.
    teste::QuandoModalAbrir espera([](ui::TCustomForm*) {});
    TFormAud_VisualizaLogMod::ExibeLogAuditoria(filtroCliente(5));
    EXPECT_EQ(mensagens.Textos, QStringList{"Não há ocorrências de auditoria para o registro atual"});
    EXPECT_EQ(mensagens.Tipos, std::vector<uint8_t>{tmInformacao});
    EXPECT_FALSE(espera.Visto());
    EXPECT_EQ(FormAud_VisualizaLogMod, nullptr);
}

// For customer 1 the viewer shows the newer occurrence first, groups fields by table, key and
// operation, and marks changed cells red. The callback runs while the form is modal, drives it by
// clicks and closes it; afterwards the form pointer is null, the occurrence data closed and no
// message shown.
TEST_F(Visualizador, DiferencasEmVermelhoESomenteDiferencas) {
    teste::QuandoModalAbrir espera([&](ui::TCustomForm* f) {
        auto* v = dynamic_cast<TFormAud_VisualizaLogMod*>(f);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v, FormAud_VisualizaLogMod);
        EXPECT_EQ(v->Caption(), QStringLiteral("Visualização de Logs - Clientes"));
        EXPECT_EQ(v->Lb_NomeEdicao->Caption(), QStringLiteral("Visualização de Logs - Clientes"));
        auto* lista = qobject_cast<QAbstractItemView*>(v->Tv_Ocorrencia->Handle());
        ASSERT_NE(lista, nullptr);
        EXPECT_EQ(lista->model()->rowCount(), 2);  // not the other record's occurrence
        EXPECT_EQ(v->Ed_Ocorrencia->Texto(), QStringLiteral("2"));
        EXPECT_EQ(v->Ed_Operacao->Texto(), QStringLiteral("Alteração"));
        QTreeView* log = janelaLog(v);
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(grupos(log), (QStringList{"Tabela : OXTST.TST_CLIENTE", "  Chave Primária : CLI_IN_CODIGO=1",
                                            "    Operação : Alteração"}));
        EXPECT_EQ(folhas(log), (QStringList{"CLI_IN_CODIGO|1|1", "NOME*|Ana*|Ana María d'Ávila*", "CIDADE|Recife|Recife",
                                            "OBS*|*|nova*"}));
        // Three clicks: on, off (all four rows back), and on again, so the rest of the callback
        // shows only differences.
        teste::CliqueJanela(v->Cb_SomenteDiferencas);
        EXPECT_TRUE(v->Cb_SomenteDiferencas->Checked());
        EXPECT_EQ(folhas(log), (QStringList{"NOME*|Ana*|Ana María d'Ávila*", "OBS*|*|nova*"}));
        teste::CliqueJanela(v->Cb_SomenteDiferencas);
        EXPECT_EQ(folhas(log).size(), 4);
        teste::CliqueJanela(v->Cb_SomenteDiferencas);
        // Ungrouped, the group buttons have nothing to do.
        for (const char* c : {"Tv_LogOCO_ST_TABELA", "Tv_LogOCO_ST_CHAVEPRIMARIA", "Tv_LogOCO_ST_OPERACAO"})
            agrupa(v, c, -1);
        // With every grouping removed, expand and collapse are disabled and no group rows exist.
        EXPECT_FALSE(v->Bt_ExpandNodes->Enabled());
        EXPECT_FALSE(v->Bt_CloseNodes->Enabled());
        EXPECT_EQ(grupos(log), QStringList());
        agrupa(v, "Tv_LogOCO_ST_TABELA", 0);
        agrupa(v, "Tv_LogOCO_ST_CHAVEPRIMARIA", 1);
        agrupa(v, "Tv_LogOCO_ST_OPERACAO", 2);
        EXPECT_TRUE(v->Bt_ExpandNodes->Enabled());
        EXPECT_TRUE(v->Bt_CloseNodes->Enabled());
        // Saves a picture of the grouped form to the images folder.
        v->Handle()->grab().save(QStringLiteral(PASTA_IMAGENS "/visualizador-diferencas.png"));
        teste::CliqueJanela(v->Bt_CloseNodes);
        EXPECT_EQ(grupos(log).value(0), QStringLiteral("Tabela : OXTST.TST_CLIENTE (fechado)"));
        teste::CliqueJanela(v->Bt_ExpandNodes);
        EXPECT_EQ(grupos(log).value(0), QStringLiteral("Tabela : OXTST.TST_CLIENTE"));
        // The older occurrence, chosen in the list: the insert, every field new.
        teste::CliqueJanela(lista->viewport(), lista->visualRect(lista->model()->index(1, 0)).center());
        // Clicking the centre of list row 1 selects the older occurrence; as an insert, every
        // field has an empty old value and differs, so all three rows are red.
        EXPECT_EQ(v->Ed_Ocorrencia->Texto(), QStringLiteral("1"));
        EXPECT_EQ(grupos(log).value(2), QStringLiteral("    Operação : Inclusão"));
        EXPECT_EQ(folhas(log), (QStringList{"CLI_IN_CODIGO*|*|1*", "NOME*|*|Ana*", "CIDADE*|*|Recife*"}));
        // The navigation buttons move through the list.
        teste::CliqueJanela(v->Bt_Primeiro);
        // Bt_Primeiro returns to list row 0, the newer occurrence.
        EXPECT_EQ(v->Ed_Ocorrencia->Texto(), QStringLiteral("2"));
        EXPECT_EQ(lista->currentIndex().row(), 0);
        teste::CliqueJanela(v->Bo_FechaFiltro);
        // Closing hides the form, letting ExibeLogAuditoria return below.
        EXPECT_FALSE(v->Handle()->isVisible());
    });
    TFormAud_VisualizaLogMod::ExibeLogAuditoria(filtroCliente(1));
    EXPECT_TRUE(espera.Visto());
    EXPECT_EQ(FormAud_VisualizaLogMod, nullptr);
    EXPECT_FALSE(DM_Auditoria->CL_DadosOcorrencia_->Active());
    EXPECT_TRUE(mensagens.Textos.isEmpty()) << mensagens.Textos.join(QLatin1Char('\n')).toStdString();
}

// A record without occurrences and then one with them, as a user opens the
// viewer twice: the second list shows its occurrences with their dates.
TEST_F(Visualizador, UmRegistroSemOcorrenciasEDepoisUmComElas) {
    {
        // Kept in its own block so this watcher is destroyed before the second one is made.
        teste::QuandoModalAbrir nada([](ui::TCustomForm*) {});
        TFormAud_VisualizaLogMod::ExibeLogAuditoria(filtroCliente(5));
        EXPECT_FALSE(nada.Visto());
    }
    QStringList linhas;
    teste::QuandoModalAbrir espera([&](ui::TCustomForm* f) {
        auto* v = dynamic_cast<TFormAud_VisualizaLogMod*>(f);
        ASSERT_NE(v, nullptr);
        auto* lista = qobject_cast<QAbstractItemView*>(v->Tv_Ocorrencia->Handle());
        ASSERT_NE(lista, nullptr);
        // The list texts are copied inside the callback, while the form exists, and checked after
        // it returns.
        for (int r = 0; r < lista->model()->rowCount(); ++r) linhas << lista->model()->index(r, 0).data().toString();
        EXPECT_EQ(v->Ed_Ocorrencia->Texto(), QStringLiteral("2"));
        teste::CliqueJanela(v->Bo_FechaFiltro);
    });
    TFormAud_VisualizaLogMod::ExibeLogAuditoria(filtroCliente(1));
    EXPECT_TRUE(espera.Visto());
    ASSERT_EQ(linhas.size(), 2) << linhas.join(QLatin1Char('\n')).toStdString();
    // Newest first, each row's text holding the day-first date and the time of its occurrence.
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("05/03/2026 14:00:00"))) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[1].contains(QStringLiteral("01/03/2026 09:00:00"))) << linhas[1].toStdString();
    // The notice from the first, empty opening is still recorded, since messages are not cleared
    // between the two calls.
    EXPECT_EQ(mensagens.Textos, QStringList{"Não há ocorrências de auditoria para o registro atual"});
}

TEST_F(Visualizador, MaisDeCemOcorrenciasNoDiaAvisa) {
    QString sql;
    // 101 more occurrences of process 30 on one day, codes 100 to 200, one over the 100 per day
    // the notice names.
    for (int i = 0; i < 101; ++i)
        sql += QStringLiteral("INSERT INTO ADT_OCORRENCIA (ADP_IN_CODIGO, ADO_IN_OCORRENCIA, ADO_DT_INCLUSAO, ADO_CH_OPERACAO) "
                              "VALUES (30, %1, '2026-03-05 08:00:00', 'U');")
                   .arg(100 + i);
    NoAuditoria(sql);
    // The modal form is answered with mrCancel; the form still opens and the notice is still
    // recorded.
    teste::QuandoModalAbrir espera([](ui::TCustomForm*) {}, ui::mrCancel);
    TFormAud_VisualizaLogMod::ExibeLogAuditoria(filtroCliente(1));
    EXPECT_TRUE(espera.Visto());
    EXPECT_EQ(mensagens.Textos, QStringList{"Apenas as primeiras 100 ocorrências/dia foram carregadas.\rPara maiores "
                                            "informações, contactar o suporte da Orvex Sistemas."});
}

TEST_F(Visualizador, ProcessoInexistenteNaoAbre) {
    try {
        // Building the viewer for a process code that does not exist throws, with the code in the
        // message.
        TFormAud_VisualizaLogMod v(nullptr, 777);
        ADD_FAILURE() << "created";
    } catch (const EOxError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Não foi possível localizar o processo 777"));
    }
}

}  // namespace
