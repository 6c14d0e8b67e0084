// A save whose connection drops while the server holds the apply, against the
// stand-ins program over TCP: the user closes the form and answers Yes to
// saving; the stand-in closes the link after it committed the apply (the reply
// is lost) or after it read the request but before running it. The rows are
// counted in the stand-in's SQLite file.
#include "framework/forms/uFormPadrao.h"
#include "tests/formpadrao/FormPadraoTeste.h"
#include "ui/Cursors.h"

using rtl::String;
using rtl::Variant;

namespace {

struct Caso {
    const char* nome;
    const char* tabela;    // GLO_CIDADE has a primary key; GLO_ANOTACAO has no unique key
    const char* queda;     // "depois": committed, reply lost; "antes": read, never run
    bool gravado;          // reported as saved (the form closes)
    int applies;           // applies the stand-in received
    QStringList linhas;    // the table afterwards
    bool repete = false;   // the form's ErroGravacao asks for the apply again
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

const QString kIncerto = QStringLiteral("não foi possível confirmar que as alterações foram gravadas");

class Reenvio : public ServidorComQuedas, public ::testing::WithParamInterface<Caso> {
protected:
    void TearDown() override {
        delete form;
        form = nullptr;
        ServidorFormPadrao::TearDown();
    }
    static void Escreve(data::TDataSet* ds, const char* campo, const Variant& v) {
        if (ds->State() == data::dsBrowse) ds->Edit();
        ds->FieldByName(QString::fromLatin1(campo))->SetValue(v);
    }
    // The changes a user makes: a new city, a renamed one and a deleted one
    // (keyed table), or a note equal to the stored ones and one with non-Latin text.
    void Altera(TOxClientDataSet* ds, bool chave) {
        if (chave) {
            ds->Append();
            Escreve(ds, "CID_IN_CODIGO", 4);
            Escreve(ds, "CID_ST_NOME", QStringLiteral("Londrina"));
            Escreve(ds, "UF_ST_SIGLA", QStringLiteral("PR"));
            Escreve(ds, "CID_RE_ALIQUOTA", 0.0275);
            ds->Post();
            ASSERT_TRUE(ds->Locate(QStringLiteral("CID_IN_CODIGO"), 2, {}));
            Escreve(ds, "CID_ST_NOME", QStringLiteral("Joinville – Norte d'Oeste"));
            ds->Post();
            ASSERT_TRUE(ds->Locate(QStringLiteral("CID_IN_CODIGO"), 9, {}));
            ds->Delete();
        } else {
            ds->Append();
            Escreve(ds, "ANO_ST_TEXTO", QStringLiteral("Lembrete"));
            Escreve(ds, "ANO_IN_QTDE", 1);
            ds->Post();
            ds->Append();
            Escreve(ds, "ANO_ST_TEXTO", QStringLiteral("Ação – Καλημέρα"));
            Escreve(ds, "ANO_IN_QTDE", 2);
            ds->Post();
        }
    }
    // The table's rows as one line, "; " between rows.
    std::string Tabela(bool chave) {
        return LinhasNoBanco(banco, chave ? QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME, UF_ST_SIGLA, CID_RE_ALIQUOTA "
                                                                 "FROM OXGLO.GLO_CIDADE ORDER BY 1")
                                          : QStringLiteral("SELECT ANO_ST_TEXTO, ANO_IN_QTDE FROM OXGLO.GLO_ANOTACAO "
                                                           "ORDER BY 1, 2"))
            .join(QStringLiteral("; "))
            .toStdString();
    }
    TFormTabela* form = nullptr;
};

const QStringList kCidadesAntes{QStringLiteral("1|Curitiba|PR|0.02"), QStringLiteral("2|Joinville|SC|0.03"),
                                QStringLiteral("3|Campinas|SP|<null>"), QStringLiteral("9|Sem uso|SP|<null>")};
const QStringList kCidadesGravadas{QStringLiteral("1|Curitiba|PR|0.02"), QStringLiteral("2|Joinville – Norte d'Oeste|SC|0.03"),
                                   QStringLiteral("3|Campinas|SP|<null>"), QStringLiteral("4|Londrina|PR|0.0275")};
const QStringList kNotasAntes{QStringLiteral("Lembrete|1"), QStringLiteral("Lembrete|1")};
const QStringList kNotasGravadas{QStringLiteral("Ação – Καλημέρα|2"), QStringLiteral("Lembrete|1"),
                                 QStringLiteral("Lembrete|1"), QStringLiteral("Lembrete|1")};

}  // namespace

TEST_P(Reenvio, TheApplyIsNeverSentBlindlyAgainAndItsOutcomeIsReportedTruly) {
    const Caso& c = GetParam();
    const bool chave = QLatin1String(c.tabela) == QLatin1String("GLO_CIDADE");
    ASSERT_EQ(Tabela(chave), (chave ? kCidadesAntes : kNotasAntes).join(QStringLiteral("; ")).toStdString());
    TFormTabela::Tabela = QString::fromLatin1(c.tabela);
    TFormTabela::Sql.clear();
    TFormTabela::RepeteNoErro = c.repete;
    form = CriaForm<TFormTabela>(nullptr);
    form->Show();
    Altera(form->CL_Tabela_, chave);
    ASSERT_EQ(standins->Comando(QStringLiteral("derruba AS_ApplyUpdates %1").arg(QString::fromLatin1(c.queda))),
              QStringLiteral("FEITO"));

    caixa.Textos.clear();
    caixa.Respostas = {ui::mrYes, ui::mrYes, ui::mrYes};  // Yes to saving, and to any question after it
    form->miFechar->Click();

    // The one question is whether to save: nothing offers to send the apply again.
    ASSERT_GE(caixa.Textos.size(), 1u);
    EXPECT_EQ(caixa.Textos[0], QStringLiteral("Grava as alterações efetuadas?"));
    for (size_t i = 1; i < caixa.Textos.size(); ++i)
        EXPECT_FALSE(caixa.Textos[i].contains(QStringLiteral("Tenta a gravação novamente"))) << caixa.Textos[i].toStdString();
    EXPECT_EQ(Tabela(chave), c.linhas.join(QStringLiteral("; ")).toStdString());
    EXPECT_EQ(!form->Visible(), c.gravado);
    QStringList mostradas;
    for (const auto& m : dialogos.dialogs.Messages) mostradas << m.Text;
    if (c.gravado) {
        EXPECT_EQ(form->CL_Tabela_->ChangeCount(), 0);
        EXPECT_TRUE(mostradas.isEmpty()) << mostradas.join(QLatin1Char('\n')).toStdString();
    } else {
        // Told that the outcome is unknown; what the user typed stays pending.
        ASSERT_EQ(mostradas.size(), 1) << mostradas.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(mostradas[0].contains(kIncerto)) << mostradas[0].toStdString();
        EXPECT_EQ(form->CL_Tabela_->ChangeCount(), chave ? 3 : 2);
    }
    EXPECT_EQ(ui::ScreenCursor(), ui::crDefault);
    delete form;
    form = nullptr;
    int applies = 0;
    for (const QString& p : Pedidos())
        if (p.contains(QLatin1String("AS_ApplyUpdates"))) ++applies;
    EXPECT_EQ(applies, c.applies);
}

INSTANTIATE_TEST_SUITE_P(
    ConexaoCaida, Reenvio,
    ::testing::Values(Caso{"KeyedTableReplyLostAfterCommitIsFoundStored", "GLO_CIDADE", "depois", true, 1,
                           kCidadesGravadas},
                      Caso{"UnkeyedTableReplyLostAfterCommitIsNotDuplicated", "GLO_ANOTACAO", "depois", false, 1,
                           kNotasGravadas},
                      Caso{"KeyedTableDroppedBeforeRunningIsReportedUnknown", "GLO_CIDADE", "antes", false, 1,
                           kCidadesAntes},
                      Caso{"UnkeyedTableDroppedBeforeRunningIsReportedUnknown", "GLO_ANOTACAO", "antes", false, 1,
                           kNotasAntes},
                      Caso{"AFormAskingForRepeatsStillNeverResendsAnApplyThatMayHaveRun", "GLO_ANOTACAO", "depois",
                           false, 1, kNotasGravadas, true}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

using ReenvioExclusao = Reenvio;

// The form's delete goes through the dataset's own save: a delete the server
// made before its reply was lost is found done by key, and not sent again.
TEST_F(ReenvioExclusao, AFormsDeleteWhoseReplyWasLostIsFoundDone) {
    TFormTabela::Tabela = QStringLiteral("GLO_CIDADE");
    TFormTabela::Sql.clear();
    TFormTabela::RepeteNoErro = false;
    form = CriaForm<TFormTabela>(nullptr);
    form->Show();
    ASSERT_TRUE(form->CL_Tabela_->Locate(QStringLiteral("CID_IN_CODIGO"), 9, {}));
    ASSERT_EQ(standins->Comando(QStringLiteral("derruba AS_ApplyUpdates depois")), QStringLiteral("FEITO"));
    caixa.Textos.clear();
    caixa.Respostas = {ui::mrYes, ui::mrYes, ui::mrYes};

    form->Exclui(form->Ds_Tabela);

    EXPECT_EQ(Tabela(true), kCidadesAntes.mid(0, 3).join(QStringLiteral("; ")).toStdString());
    EXPECT_EQ(form->CL_Tabela_->ChangeCount(), 0);
    EXPECT_EQ(form->CL_Tabela_->RecordCount(), 3);
    for (const String& t : caixa.Textos)
        EXPECT_FALSE(t.contains(QStringLiteral("Tenta a gravação novamente"))) << t.toStdString();
    delete form;
    form = nullptr;
    int applies = 0;
    for (const QString& p : Pedidos())
        if (p.contains(QLatin1String("AS_ApplyUpdates"))) ++applies;
    EXPECT_EQ(applies, 1);
}
