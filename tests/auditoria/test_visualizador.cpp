// The audit-log viewer as the data form opens it: ExibeLogAuditoria with the
// record filter, against the audit stand-in over TCP, shown modally on the
// offscreen platform and driven through its widgets.
#include "ServidorAuditoria.h"

#include "framework/forms/uFormAud_VisualizaLogMod.h"
#include "tests/EntradaJanela.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// The data rows under the group rows, each as "field|old|new" with "*" after a red cell.
QStringList folhas(QTreeWidget* t) {
    QStringList out;
    std::function<void(QTreeWidgetItem*)> visita = [&](QTreeWidgetItem* i) {
        if (i->childCount() == 0 && !i->data(0, Qt::UserRole + 1).toBool()) {
            QStringList cols;
            for (int c = 0; c < t->columnCount(); ++c)
                cols << i->text(c) + (i->foreground(c).color() == QColor(Qt::red) ? QStringLiteral("*") : QString());
            out << cols.join(QLatin1Char('|'));
        }
        for (int k = 0; k < i->childCount(); ++k) visita(i->child(k));
    };
    for (int k = 0; k < t->topLevelItemCount(); ++k) visita(t->topLevelItem(k));
    return out;
}

// The group rows' texts, indented by their level.
QStringList grupos(QTreeWidget* t) {
    QStringList out;
    std::function<void(QTreeWidgetItem*, int)> visita = [&](QTreeWidgetItem* i, int nivel) {
        if (!i->data(0, Qt::UserRole + 1).toBool()) return;
        out << QString(nivel * 2, QLatin1Char(' ')) + i->text(0) + (i->isExpanded() ? QString() : QStringLiteral(" (fechado)"));
        for (int k = 0; k < i->childCount(); ++k) visita(i->child(k), nivel + 1);
    };
    for (int k = 0; k < t->topLevelItemCount(); ++k) visita(t->topLevelItem(k), 0);
    return out;
}

Variant filtroCliente(int codigo) {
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
        NoAuditoria(QStringLiteral("INSERT INTO ADT_PROCESSO (ADP_IN_CODIGO, ADP_ST_DESCRICAO, ADP_ST_TABELAS) "
                                   "VALUES (30, 'Clientes', 'OXTST.TST_CLIENTE')"));
        Ocorrencia(30, 1, "2026-03-01 09:00:00", "I",
                   {{"OXTST.TST_CLIENTE", "CLI_IN_CODIGO", nullptr, "1"},
                    {"OXTST.TST_CLIENTE", "NOME", nullptr, "Ana"},
                    {"OXTST.TST_CLIENTE", "CIDADE", nullptr, "Recife"}});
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
    teste::QuandoModalAbrir espera([](ui::TCustomForm*) {});
    TFormAud_VisualizaLogMod::ExibeLogAuditoria(filtroCliente(5));
    EXPECT_EQ(mensagens.Textos, QStringList{"Não há ocorrências de auditoria para o registro atual"});
    EXPECT_EQ(mensagens.Tipos, std::vector<uint8_t>{tmInformacao});
    EXPECT_FALSE(espera.Visto());
    EXPECT_EQ(FormAud_VisualizaLogMod, nullptr);
}

TEST_F(Visualizador, DiferencasEmVermelhoESomenteDiferencas) {
    teste::QuandoModalAbrir espera([&](ui::TCustomForm* f) {
        auto* v = dynamic_cast<TFormAud_VisualizaLogMod*>(f);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v, FormAud_VisualizaLogMod);
        EXPECT_EQ(v->Caption(), QStringLiteral("Visualização de Logs - Clientes"));
        EXPECT_EQ(v->Lb_NomeEdicao->Caption(), QStringLiteral("Visualização de Logs - Clientes"));
        QTreeWidget* lista = v->Tv_Ocorrencia->Arvore();
        EXPECT_EQ(lista->topLevelItemCount(), 2);  // not the other record's occurrence
        EXPECT_EQ(v->Ed_Ocorrencia->Texto(), QStringLiteral("2"));
        EXPECT_EQ(v->Ed_Operacao->Texto(), QStringLiteral("Alteração"));
        QTreeWidget* log = v->Tv_Log->Arvore();
        EXPECT_EQ(grupos(log), (QStringList{"Tabela : OXTST.TST_CLIENTE", "  Chave Primária : CLI_IN_CODIGO=1",
                                            "    Operação : Alteração"}));
        EXPECT_EQ(folhas(log), (QStringList{"CLI_IN_CODIGO|1|1", "NOME*|Ana*|Ana María d'Ávila*", "CIDADE|Recife|Recife",
                                            "OBS*|*|nova*"}));
        teste::CliqueJanela(v->Cb_SomenteDiferencas);
        EXPECT_TRUE(v->Cb_SomenteDiferencas->Checked());
        EXPECT_EQ(folhas(log), (QStringList{"NOME*|Ana*|Ana María d'Ávila*", "OBS*|*|nova*"}));
        teste::CliqueJanela(v->Cb_SomenteDiferencas);
        EXPECT_EQ(folhas(log).size(), 4);
        teste::CliqueJanela(v->Cb_SomenteDiferencas);
        // Ungrouped, the group buttons have nothing to do.
        for (const char* c : {"Tv_LogOCO_ST_TABELA", "Tv_LogOCO_ST_CHAVEPRIMARIA", "Tv_LogOCO_ST_OPERACAO"})
            v->Tv_Log->SetGrupo(QString::fromLatin1(c), -1);
        EXPECT_FALSE(v->Bt_ExpandNodes->Enabled());
        EXPECT_FALSE(v->Bt_CloseNodes->Enabled());
        EXPECT_EQ(grupos(log), QStringList());
        v->Tv_Log->SetGrupo(QStringLiteral("Tv_LogOCO_ST_TABELA"), 0);
        v->Tv_Log->SetGrupo(QStringLiteral("Tv_LogOCO_ST_CHAVEPRIMARIA"), 1);
        v->Tv_Log->SetGrupo(QStringLiteral("Tv_LogOCO_ST_OPERACAO"), 2);
        EXPECT_TRUE(v->Bt_ExpandNodes->Enabled());
        EXPECT_TRUE(v->Bt_CloseNodes->Enabled());
        v->Handle()->grab().save(QStringLiteral(PASTA_IMAGENS "/visualizador-diferencas.png"));
        teste::CliqueJanela(v->Bt_CloseNodes);
        EXPECT_EQ(grupos(log).value(0), QStringLiteral("Tabela : OXTST.TST_CLIENTE (fechado)"));
        teste::CliqueJanela(v->Bt_ExpandNodes);
        EXPECT_EQ(grupos(log).value(0), QStringLiteral("Tabela : OXTST.TST_CLIENTE"));
        // The older occurrence, chosen in the list: the insert, every field new.
        QTreeWidgetItem* primeira = lista->topLevelItem(1);
        teste::CliqueJanela(lista->viewport(), lista->visualItemRect(primeira).center());
        EXPECT_EQ(v->Ed_Ocorrencia->Texto(), QStringLiteral("1"));
        EXPECT_EQ(grupos(log).value(2), QStringLiteral("    Operação : Inclusão"));
        EXPECT_EQ(folhas(log), (QStringList{"CLI_IN_CODIGO*|*|1*", "NOME*|*|Ana*", "CIDADE*|*|Recife*"}));
        // The navigation buttons move through the list.
        teste::CliqueJanela(v->Bt_Primeiro);
        EXPECT_EQ(v->Ed_Ocorrencia->Texto(), QStringLiteral("2"));
        EXPECT_EQ(lista->currentItem(), lista->topLevelItem(0));
        teste::CliqueJanela(v->Bo_FechaFiltro);
        EXPECT_FALSE(v->Handle()->isVisible());
    });
    TFormAud_VisualizaLogMod::ExibeLogAuditoria(filtroCliente(1));
    EXPECT_TRUE(espera.Visto());
    EXPECT_EQ(FormAud_VisualizaLogMod, nullptr);
    EXPECT_FALSE(DM_Auditoria->CL_DadosOcorrencia_->Active());
    EXPECT_TRUE(mensagens.Textos.isEmpty()) << mensagens.Textos.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Visualizador, MaisDeCemOcorrenciasNoDiaAvisa) {
    QString sql;
    for (int i = 0; i < 101; ++i)
        sql += QStringLiteral("INSERT INTO ADT_OCORRENCIA (ADP_IN_CODIGO, ADO_IN_OCORRENCIA, ADO_DT_INCLUSAO, ADO_CH_OPERACAO) "
                              "VALUES (30, %1, '2026-03-05 08:00:00', 'U');")
                   .arg(100 + i);
    NoAuditoria(sql);
    teste::QuandoModalAbrir espera([](ui::TCustomForm*) {}, ui::mrCancel);
    TFormAud_VisualizaLogMod::ExibeLogAuditoria(filtroCliente(1));
    EXPECT_TRUE(espera.Visto());
    EXPECT_EQ(mensagens.Textos, QStringList{"Apenas as primeiras 100 ocorrências/dia foram carregadas.\rPara maiores "
                                            "informações, contactar o suporte da Orvex Sistemas."});
}

TEST_F(Visualizador, ProcessoInexistenteNaoAbre) {
    try {
        TFormAud_VisualizaLogMod v(nullptr, 777);
        ADD_FAILURE() << "created";
    } catch (const EOxError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Não foi possível localizar o processo 777"));
    }
}

}  // namespace
