// Saves whose reply never comes, against the stand-ins program over TCP, each
// through a dataset's own save and through the data form's combined save (the
// user closes the form and answers Yes to saving). The stand-in runs the apply
// and drops the link, runs it only after the client gave up, runs it and then
// answers "SERVER WAS RESET", lets another user change the row before the
// client can read it back, or serves a query that does not select the row.
// The table is read straight from the stand-in's SQLite file and the applies
// counted in its request log: each save went out once, and the user is told
// it is done only when it is.
#include "framework/services/cOxAppServer.h"
#include "framework/services/cOxGravacaoIncerta.h"
#include "tests/formpadrao/FormPadraoTeste.h"

#include <functional>

using rtl::String;
using rtl::Variant;

namespace {

enum class Via { Conjunto, Formulario };

struct Caso {
    const char* nome;
    const char* sql;         // the dataset's query; empty: the whole table
    const char* alteracao;   // insere (city 4, PR), edita (city 2's name), move (city 2 to PR), exclui (city 9),
                             // reinsere (city 9 deleted and inserted again, renamed), reinsereIgual (the same values)
    const char* roteiro;     // the stand-in's command for the apply
    bool atrasados;          // the apply kept by the stand-in runs after the save returned
    bool gravado;            // the user is told it is saved
    const char* linhas;      // GLO_CIDADE afterwards
};

std::ostream& operator<<(std::ostream& os, const Caso& c) { return os << c.nome; }

const char* const kSoSC = "SELECT * FROM OXGLO.GLO_CIDADE WHERE UF_ST_SIGLA = 'SC'";
const char* const kSoSP = "SELECT * FROM OXGLO.GLO_CIDADE WHERE UF_ST_SIGLA = 'SP'";
const QString kTexto = QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME, UF_ST_SIGLA FROM OXGLO.GLO_CIDADE ORDER BY 1");
const QString kIncerto = QStringLiteral("não foi possível confirmar que as alterações foram gravadas");

class Gravacao : public ServidorComQuedas {
protected:
    void TearDown() override {
        delete form;
        form = nullptr;
        ds.reset();
        ServidorFormPadrao::TearDown();
    }
    static void Escreve(data::TDataSet* d, const char* campo, const Variant& v) {
        if (d->State() == data::dsBrowse) d->Edit();
        d->FieldByName(QString::fromLatin1(campo))->SetValue(v);
    }
    // Opens the dataset the save goes through: one of its own, or the form's.
    TOxClientDataSet* Abre(Via via, const char* tabela, const QString& sql) {
        if (via == Via::Conjunto) {
            ds.reset(ConjuntoTeste(nullptr, "CL_Teste_", tabela));
            if (!sql.isEmpty()) ds->SQL().SetText(sql);
            ds->Open();
            return ds.get();
        }
        TFormTabela::Tabela = QString::fromLatin1(tabela);
        TFormTabela::Sql = sql;
        TFormTabela::RepeteNoErro = false;
        form = CriaForm<TFormTabela>(nullptr);
        form->Show();
        return form->CL_Tabela_;
    }
    // Saves the pending changes as the user does; returns the message the
    // user is shown (empty when none) and whether the save was reported done.
    std::pair<String, bool> Salva(Via via, TOxClientDataSet* d) {
        if (via == Via::Conjunto) {
            try {
                d->ApplyUpdates(0);
            } catch (const rtl::Exception& e) {
                return {e.ClassName() + QStringLiteral(": ") + e.Message, false};
            }
            return {String(), true};
        }
        caixa.Textos.clear();
        caixa.Respostas = {ui::mrYes, ui::mrYes, ui::mrYes};  // Yes to saving, and to any question after it
        dialogos.dialogs.Messages.clear();
        form->miFechar->Click();
        for (size_t i = 1; i < caixa.Textos.size(); ++i)
            EXPECT_FALSE(caixa.Textos[i].contains(QStringLiteral("Tenta a gravação novamente"))) << caixa.Textos[i].toStdString();
        QStringList mostradas;
        for (const auto& m : dialogos.dialogs.Messages) mostradas << m.Text;
        return {mostradas.join(QLatin1Char('\n')), !form->Visible()};
    }
    int Applies() {
        int n = 0;
        for (const QString& l : standins->Recebidos())
            if (l.contains(QLatin1String("AS_ApplyUpdates"))) ++n;
        return n;
    }
    std::string Tabela(const QString& sql) { return LinhasNoBanco(banco, sql).join(QStringLiteral("; ")).toStdString(); }

    std::unique_ptr<TOxClientDataSet> ds;
    TFormTabela* form = nullptr;
};

class Desfecho : public Gravacao, public ::testing::WithParamInterface<std::tuple<Caso, Via>> {};
class LinhasPorBuscar : public Gravacao, public ::testing::WithParamInterface<Via> {};

std::string NomeVia(Via v) { return v == Via::Conjunto ? "Dataset" : "Form"; }

}  // namespace

TEST_P(Desfecho, ASaveIsSentOnceAndReportedDoneOnlyWhenFoundAsSent) {
    const auto& [c, via] = GetParam();
    TOxClientDataSet* d = Abre(via, "GLO_CIDADE", QString::fromUtf8(c.sql));
    ASSERT_NE(d, nullptr);
    const QLatin1String a(c.alteracao);
    if (a == QLatin1String("insere")) {
        d->Append();
        Escreve(d, "CID_IN_CODIGO", 4);
        Escreve(d, "CID_ST_NOME", QStringLiteral("Londrina d'Oeste – Καλημέρα"));
        Escreve(d, "UF_ST_SIGLA", QStringLiteral("PR"));
        d->Post();
    } else if (a == QLatin1String("edita") || a == QLatin1String("move")) {
        ASSERT_TRUE(d->Locate(QStringLiteral("CID_IN_CODIGO"), 2, {}));
        if (a == QLatin1String("edita")) Escreve(d, "CID_ST_NOME", QStringLiteral("Joinville – Norte"));
        else Escreve(d, "UF_ST_SIGLA", QStringLiteral("PR"));
        d->Post();
    } else {
        ASSERT_TRUE(d->Locate(QStringLiteral("CID_IN_CODIGO"), 9, {}));
        d->Delete();
        if (a != QLatin1String("exclui")) {
            d->Append();
            Escreve(d, "CID_IN_CODIGO", 9);
            Escreve(d, "CID_ST_NOME", a == QLatin1String("reinsere") ? QStringLiteral("Sem uso – nova") : QStringLiteral("Sem uso"));
            Escreve(d, "UF_ST_SIGLA", QStringLiteral("SP"));
            d->Post();
        }
    }
    const int pendentes = d->ChangeCount();
    const int antes = Applies();
    ASSERT_EQ(standins->Comando(QString::fromUtf8(c.roteiro)), QStringLiteral("FEITO"));

    const auto [mensagem, gravado] = Salva(via, d);
    if (c.atrasados) { ASSERT_EQ(standins->Comando(QStringLiteral("atrasados")), QStringLiteral("FEITO")); }

    EXPECT_EQ(Tabela(kTexto), std::string(c.linhas));
    EXPECT_EQ(Applies() - antes, 1);
    EXPECT_EQ(gravado, c.gravado) << mensagem.toStdString();
    if (c.gravado) {
        EXPECT_TRUE(mensagem.isEmpty()) << mensagem.toStdString();
        EXPECT_EQ(d->ChangeCount(), 0);
    } else {
        // What to check before saving again; what the user typed stays pending.
        EXPECT_TRUE(mensagem.contains(kIncerto)) << mensagem.toStdString();
        EXPECT_TRUE(mensagem.contains(QStringLiteral("Antes de gravar novamente, confira no servidor")))
            << mensagem.toStdString();
        EXPECT_EQ(d->ChangeCount(), pendentes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ConexaoCaida, Desfecho,
    ::testing::Combine(
        ::testing::Values(
            // Found nothing yet proves nothing: the server ran it after the client gave up.
            Caso{"InsertRunLateIsUnknownAndStoredOnce", "", "insere", "derruba AS_ApplyUpdates tarde", true, false,
                 "1|Curitiba|PR; 2|Joinville|SC; 3|Campinas|SP; 4|Londrina d'Oeste – Καλημέρα|PR; 9|Sem uso|SP"},
            Caso{"DeleteRunLateIsUnknownAndRunOnce", "", "exclui", "derruba AS_ApplyUpdates tarde", true, false,
                 "1|Curitiba|PR; 2|Joinville|SC; 3|Campinas|SP"},
            // A reset answered after the apply ran: found stored, so done.
            Caso{"InsertRunThenResetIsFoundDone", "", "insere", "reinicia AS_ApplyUpdates", false, true,
                 "1|Curitiba|PR; 2|Joinville|SC; 3|Campinas|SP; 4|Londrina d'Oeste – Καλημέρα|PR; 9|Sem uso|SP"},
            Caso{"DeleteRunThenResetIsFoundDone", "", "exclui", "reinicia AS_ApplyUpdates", false, true,
                 "1|Curitiba|PR; 2|Joinville|SC; 3|Campinas|SP"},
            // The read-back goes by key, whatever the dataset's query selects.
            Caso{"InsertOutsideTheQueryIsFoundDone", kSoSC, "insere", "derruba AS_ApplyUpdates depois", false, true,
                 "1|Curitiba|PR; 2|Joinville|SC; 3|Campinas|SP; 4|Londrina d'Oeste – Καλημέρα|PR; 9|Sem uso|SP"},
            Caso{"EditMovingTheRowOutOfTheQueryIsFoundDone", kSoSC, "move", "derruba AS_ApplyUpdates depois", false,
                 true, "1|Curitiba|PR; 2|Joinville|PR; 3|Campinas|SP; 9|Sem uso|SP"},
            Caso{"DeleteNeverRunOnARowMovedOutOfTheQueryIsUnknown", kSoSP, "exclui",
                 "derruba AS_ApplyUpdates antes UPDATE OXGLO.GLO_CIDADE SET UF_ST_SIGLA = 'PR' WHERE CID_IN_CODIGO = 9",
                 false, false, "1|Curitiba|PR; 2|Joinville|SC; 3|Campinas|SP; 9|Sem uso|PR"},
            // Another user's change between the save and the read-back is kept.
            Caso{"EditUndoneByAnotherUserIsUnknownAndNotSentAgain", "", "edita",
                 "derruba AS_ApplyUpdates depois UPDATE OXGLO.GLO_CIDADE SET CID_ST_NOME = 'Joinville' WHERE "
                 "CID_IN_CODIGO = 2",
                 false, false, "1|Curitiba|PR; 2|Joinville|SC; 3|Campinas|SP; 9|Sem uso|SP"},
            Caso{"EditNeverRunWithTheRowChangedByAnotherUserIsUnknown", "", "edita",
                 "derruba AS_ApplyUpdates antes UPDATE OXGLO.GLO_CIDADE SET CID_ST_NOME = 'Joinville do Sul' WHERE "
                 "CID_IN_CODIGO = 2",
                 false, false, "1|Curitiba|PR; 2|Joinville do Sul|SC; 3|Campinas|SP; 9|Sem uso|SP"},
            // A key deleted and taken again in one save: the row under it is
            // the new one and not the old one only when both ran.
            Caso{"DeleteAndReinsertRunAreFoundDone", "", "reinsere", "derruba AS_ApplyUpdates depois", false, true,
                 "1|Curitiba|PR; 2|Joinville|SC; 3|Campinas|SP; 9|Sem uso – nova|SP"},
            Caso{"DeleteAndReinsertNeverRunAreUnknown", "", "reinsere", "derruba AS_ApplyUpdates antes", false, false,
                 "1|Curitiba|PR; 2|Joinville|SC; 3|Campinas|SP; 9|Sem uso|SP"},
            Caso{"DeleteAndReinsertOfTheSameValuesAreUnknown", "", "reinsereIgual", "derruba AS_ApplyUpdates depois",
                 false, false, "1|Curitiba|PR; 2|Joinville|SC; 3|Campinas|SP; 9|Sem uso|SP"}),
        ::testing::Values(Via::Conjunto, Via::Formulario)),
    [](const ::testing::TestParamInfo<std::tuple<Caso, Via>>& i) {
        return std::string(std::get<0>(i.param).nome) + "_" + NomeVia(std::get<1>(i.param));
    });

// A row inserted while the dataset still has rows to fetch, stored and its
// reply lost: the read-back leaves the dataset's rows alone (fetching the
// rest before the change log is merged showed the new row twice).
TEST_P(LinhasPorBuscar, AnInsertAmongUnfetchedRowsShowsOnce) {
    const Via via = GetParam();
    // Enough rows that the server has not read ahead to the end.
    ASSERT_EQ(standins->Comando(QStringLiteral(
                  "sql INSERT INTO OXGLO.GLO_PESSOA (PES_IN_CODIGO, PES_ST_NOME) SELECT PES_IN_CODIGO + 1000, PES_ST_NOME "
                  "FROM OXGLO.GLO_PESSOA")),
              QStringLiteral("FEITO"));
    TOxClientDataSet* d = Abre(via, "GLO_PESSOA", QStringLiteral("SELECT * FROM OXGLO.GLO_PESSOA ORDER BY PES_IN_CODIGO"));
    ASSERT_EQ(d->RecordCount(), 100);
    d->Append();
    Escreve(d, "PES_IN_CODIGO", 1300);
    Escreve(d, "PES_ST_NOME", QStringLiteral("Zoé d'Ávila"));
    d->Post();
    ASSERT_EQ(standins->Comando(QStringLiteral("derruba AS_ApplyUpdates depois")), QStringLiteral("FEITO"));

    const auto [mensagem, gravado] = Salva(via, d);

    EXPECT_TRUE(gravado) << mensagem.toStdString();
    EXPECT_EQ(d->ChangeCount(), 0);
    EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT PES_ST_NOME FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = 1300")),
              QStringList{QStringLiteral("Zoé d'Ávila")});
    // The rows it held, and no more: the first packet and the new row.
    EXPECT_EQ(d->RecordCount(), 101);
}

INSTANTIATE_TEST_SUITE_P(ConexaoCaida, LinhasPorBuscar, ::testing::Values(Via::Conjunto, Via::Formulario),
                         [](const ::testing::TestParamInfo<Via>& i) { return NomeVia(i.param); });
