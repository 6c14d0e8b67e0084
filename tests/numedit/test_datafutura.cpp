// The future-date question of the date edit against the parameter table of the
// stand-ins program, reached over TCP through the general data module, with
// real widgets offscreen and the message box answered from a script. The
// limit is loaded once per process; ctest runs every case in its own (SPLIT).
#include "tests/dm_geral/ServidorGeral.h"

#include "data/DBClient.h"
#include "framework/controls/cOxDataControls.h"
#include "framework/services/cUtilErros.h"
#include "framework/services_ui/cUtilDialogos.h"
#include "ui/MsgCtrls.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QDate>
#include <QTest>
#include <deque>

using namespace ui;

namespace {

// The framework's message box, answered from a queue (Yes when it runs dry).
class Perguntas : public IExibidorMensagens {
public:
    struct Vista {
        QString Texto;
        uint8_t Tipo;
        TBotoesMsg Botoes;
        int Foco;
        bool Fechavel;
    };
    std::vector<Vista> Vistas;
    std::deque<int> Respostas;
    int ExibeMessageDlg(const rtl::String& Msg, uint8_t Tipo, const TBotoesMsg& Botoes, int, int, int IndiceFoco,
                        bool Fechavel) override {
        Vistas.push_back({Msg, Tipo, Botoes, IndiceFoco, Fechavel});
        if (Respostas.empty()) return mrYes;
        const int r = Respostas.front();
        Respostas.pop_front();
        return r;
    }
};

class FormaData : public TForm {
    OX_OBJECT(FormaData, TForm)
public:
    using TForm::TForm;
};

// Days since 30/12/1899, as the stand-in stores dates.
int Dia(int a, int m, int d) { return static_cast<int>(QDate(1899, 12, 30).daysTo(QDate(a, m, d))); }

const char* const kHojeServidor = "2026-03-15";

class DataFutura : public ServidorGeral {
protected:
    void SetUp() override {
        ServidorGeral::SetUp();
        SetExibidorMensagens(&perguntas);
        RegistraClassesOxDataControls();
        Inicia({QStringLiteral("--hoje"), QString::fromLatin1(kHojeServidor)});
        modulo->ConectaServidor();

        form = new FormaData(nullptr);
        form->SetBounds(0, 0, 300, 200);
        ds.FieldDefs().Add("DATA", data::ftDateTime);
        ds.CreateDataSet();
        ds.Append();
        src = new data::TDataSource(form);
        src->SetDataSet(&ds);
        edData = new TOxDBDateEdit(form);
        edData->SetName("DtEntrega");
        edData->SetParent(form);
        edData->SetBounds(10, 10, 120, 21);
        edData->SetDataSource(src);
        edData->SetDataField("DATA");
        outro = new ToxEdit(form);
        outro->SetParent(form);
        outro->SetBounds(10, 40, 120, 21);
        form->Show();
        form->Handle()->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete form;
        SetExibidorMensagens(nullptr);
        ServidorGeral::TearDown();
    }
    // Changes the parameter table in the stand-in's file while it runs.
    void Parametros(const QString& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((banco + QStringLiteral(".oxglo")).toUtf8().constData(), &db), SQLITE_OK);
        char* erro = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &erro);
        EXPECT_EQ(rc, SQLITE_OK) << (erro ? erro : "");
        sqlite3_free(erro);
        sqlite3_close(db);
    }
    void foca(TWinControl* c) {
        c->SetFocus();
        QApplication::processEvents();
    }
    // Types a date into the edit and tries to leave it for the other edit.
    void digitaESai(const QString& texto) {
        foca(edData);
        edData->SelectAll();
        for (QChar c : texto) QTest::keyClick(form->Handle()->windowHandle(), c.toLatin1());
        foca(outro);
    }
    bool focoNaData() { return edData->Focused(); }
    QString ultimo() {
        rtl::Variant v;
        LeUltimoValor("FormaData", "DtEntrega", v);
        return v.AsString();
    }
    static QString Pergunta(const char* limite) {
        return QStringLiteral("A data informada ultrapassa o limite cadastrado para data futura [") +
               QString::fromLatin1(limite) + QStringLiteral("]!\n\nDeseja continuar?");
    }
    // The parameter query went to the application server.
    void consultouServidor() {
        const QStringList pedidos = Pedidos();
        EXPECT_GE(Quantos(pedidos, QStringLiteral(" RDM_Pr_Temp")), 1) << pedidos.join('\n').toStdString();
    }

    Perguntas perguntas;
    FormaData* form = nullptr;
    data::TClientDataSet ds;
    data::TDataSource* src = nullptr;
    TOxDBDateEdit* edData = nullptr;
    ToxEdit* outro = nullptr;
};

TEST_F(DataFutura, AbsoluteLimitAsksAboveItAndNoKeepsTheFocusYesLeaves) {
    Parametros(QStringLiteral("UPDATE GLO_ORVEX2000PARAMETROS SET PAR_CH_LIMITEDATAFUTURA = 'A', "
                              "PAR_DT_LIMITEDATAFUTURA = %1").arg(Dia(2025, 12, 31)));
    digitaESai("31/12/2025");  // on the limit
    EXPECT_TRUE(perguntas.Vistas.empty());
    EXPECT_FALSE(focoNaData());
    EXPECT_EQ(ModoLimiteDataFutura().AsString(), "A");

    perguntas.Respostas = {mrNo};
    digitaESai("01/01/2026");
    ASSERT_EQ(perguntas.Vistas.size(), 1u);
    const Perguntas::Vista& v = perguntas.Vistas[0];
    EXPECT_EQ(v.Texto, Pergunta("31/12/2025"));
    EXPECT_EQ(v.Tipo, tmAtencao);
    EXPECT_EQ(v.Botoes, (TBotoesMsg{bmYes, bmNo}));
    EXPECT_EQ(v.Foco, 0);
    EXPECT_TRUE(v.Fechavel);
    EXPECT_TRUE(focoNaData());  // No: the exit did not happen
    EXPECT_EQ(ultimo(), "31/12/2025");

    perguntas.Respostas = {mrYes};
    foca(outro);  // still modified: asked again
    ASSERT_EQ(perguntas.Vistas.size(), 2u);
    EXPECT_EQ(perguntas.Vistas[1].Texto, Pergunta("31/12/2025"));
    EXPECT_FALSE(focoNaData());
    EXPECT_EQ(ultimo(), "01/01/2026");
    consultouServidor();
}

// A date beyond the limit that the user enters and leaves without typing is
// not checked; the same date typed is.
TEST_F(DataFutura, ADateLeftUnchangedIsNotCheckedEvenBeyondTheLimit) {
    Parametros(QStringLiteral("UPDATE GLO_ORVEX2000PARAMETROS SET PAR_CH_LIMITEDATAFUTURA = 'A', "
                              "PAR_DT_LIMITEDATAFUTURA = %1").arg(Dia(2025, 12, 31)));
    foca(outro);
    ds.FieldByName("DATA")->SetAsFloat(Dia(2099, 1, 1));  // as the record was read
    foca(edData);
    foca(outro);
    EXPECT_TRUE(perguntas.Vistas.empty());
    EXPECT_FALSE(focoNaData());
    perguntas.Respostas = {mrYes};
    digitaESai("01/01/2099");
    ASSERT_EQ(perguntas.Vistas.size(), 1u);
    EXPECT_EQ(perguntas.Vistas[0].Texto, Pergunta("31/12/2025"));
}

TEST_F(DataFutura, DaysLimitCountsFromTheServersToday) {
    Parametros(QStringLiteral("UPDATE GLO_ORVEX2000PARAMETROS SET PAR_CH_LIMITEDATAFUTURA = 'D', "
                              "PAR_DT_LIMITEDATAFUTURA = NULL, PAR_IN_LIMITEDATAFUTURA = 30"));
    // The server's today is 15/03/2026: the limit is 14/04/2026.
    digitaESai("14/04/2026");
    EXPECT_TRUE(perguntas.Vistas.empty());
    EXPECT_EQ(ModoLimiteDataFutura().AsString(), "D");
    EXPECT_EQ(DataLimiteDataFutura().AsDouble(), Dia(2026, 4, 14));
    digitaESai("15/04/2026");
    ASSERT_EQ(perguntas.Vistas.size(), 1u);
    EXPECT_EQ(perguntas.Vistas[0].Texto, Pergunta("14/04/2026"));
    EXPECT_FALSE(focoNaData());  // answered Yes
    EXPECT_EQ(ultimo(), "15/04/2026");
    consultouServidor();
}

// Parameter rows that set no limit: a far date passes without a question.
struct SemLimite {
    const char* nome;
    const char* sql;
};
void PrintTo(const SemLimite& c, std::ostream* os) { *os << c.nome; }

class DataFuturaSemLimite : public DataFutura, public ::testing::WithParamInterface<SemLimite> {};

TEST_P(DataFuturaSemLimite, FarDatePassesUnasked) {
    if (*GetParam().sql) Parametros(QString::fromLatin1(GetParam().sql));
    digitaESai("01/01/2099");
    EXPECT_TRUE(perguntas.Vistas.empty());
    EXPECT_FALSE(focoNaData());
    EXPECT_EQ(ModoLimiteDataFutura().AsString(), "N");
    EXPECT_EQ(ultimo(), "01/01/2099");
    consultouServidor();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, DataFuturaSemLimite,
    ::testing::Values(SemLimite{"ModeNWithAPastDate", "UPDATE GLO_ORVEX2000PARAMETROS SET PAR_CH_LIMITEDATAFUTURA = 'N', "
                                                      "PAR_DT_LIMITEDATAFUTURA = 40000"},
                      SemLimite{"TheSampleRow", ""},
                      SemLimite{"NullMode", "UPDATE GLO_ORVEX2000PARAMETROS SET PAR_CH_LIMITEDATAFUTURA = NULL, "
                                            "PAR_DT_LIMITEDATAFUTURA = 40000"},
                      SemLimite{"NoParameterRow", "DELETE FROM GLO_ORVEX2000PARAMETROS"},
                      SemLimite{"AbsoluteModeWithoutDate", "UPDATE GLO_ORVEX2000PARAMETROS SET "
                                                           "PAR_CH_LIMITEDATAFUTURA = 'A', PAR_DT_LIMITEDATAFUTURA = NULL"}),
    [](const ::testing::TestParamInfo<SemLimite>& i) { return std::string(i.param.nome); });

}  // namespace
