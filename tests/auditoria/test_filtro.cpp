// The record filter a data form sends to the audit server, and the process
// it belongs to: the condition's shape from the filter's own description,
// its values checked by SQLite (the values must come back as literals, never
// as SQL), and the occurrences the audit stand-in finds with it over TCP.
#include "ServidorAuditoria.h"

#include "framework/forms/uFormAud_VisualizaLogMod.h"

#include <memory>

namespace {

using Campos = std::vector<std::pair<const char*, data::TFieldType>>;

// An open in-memory dataset of a table with its rows (values by field, in order).
std::unique_ptr<TOxClientDataSet> dataSet(const char* owner, const char* tabela, const char* chave, const Campos& campos,
                                          const std::vector<std::vector<Variant>>& linhas) {
    // Names the dataset CL_ plus the table plus an underscore, the name the owner/table mismatch
    // error quotes; string fields get size 100, others 0. Rows are posted in order and the cursor
    // goes back to the first; owner, table and key are set only after the data is in.
    auto d = std::make_unique<TOxClientDataSet>();
    d->SetName(QStringLiteral("CL_") + QString::fromLatin1(tabela) + QLatin1Char('_'));
    for (const auto& [nome, tipo] : campos) d->FieldDefs().Add(QString::fromLatin1(nome), tipo, tipo == data::ftString ? 100 : 0);
    d->CreateDataSet();
    for (const auto& l : linhas) {
        d->Append();
        for (size_t i = 0; i < campos.size(); ++i) d->FieldByName(QString::fromLatin1(campos[i].first))->SetValue(l[i]);
        d->Post();
    }
    // The first row is current, which is the one record a master contributes to the filter.
    d->First();
    d->TableOwner = QString::fromLatin1(owner);
    d->TableName = QString::fromLatin1(tabela);
    d->SetPkFields(QString::fromLatin1(chave));
    return d;
}

// Turns the filter's 2-D array into one "table | condition" line per index of the first dimension,
// reading columns 0 and 1; a null filter gives an empty list, which is how "no usable dataset"
// shows.
QStringList linhas(const Variant& filtro) {
    QStringList out;
    if (filtro.IsNull()) return out;
    for (int i = filtro.LowBound(1); i <= filtro.HighBound(1); ++i)
        out << rtl::VarToStr(filtro.At({i, 0})) + QStringLiteral(" | ") + rtl::VarToStr(filtro.At({i, 1}));
    return out;
}

class Filtro : public ServidorAuditoria {};

// The master contributes only its current record while the detail contributes every row. Each
// condition lists key fields in key order as F_NEW='v' OR F_OLD='v', joined by ';': the detail's
// first row, A=1 and C=10, gives A_NEW='1' OR A_OLD='1';C_NEW='10' OR C_OLD='10'.
TEST_F(Filtro, MestreDaSoORegistroAtualEODetalheTodos) {
    auto mestre = dataSet("OXTST", "TST_MESTRE", "A;B", {{"A", data::ftInteger}, {"B", data::ftString}},
                          {{Variant(1), Variant(QStringLiteral("x"))}, {Variant(2), Variant(QStringLiteral("y"))}});
    auto detalhe = dataSet("OXTST", "TST_DETALHE", "A;C", {{"A", data::ftInteger}, {"C", data::ftInteger}},
                           {{Variant(1), Variant(10)}, {Variant(1), Variant(11)}, {Variant(1), Variant(12)}});
    // The detail is left on its last row to show that its position limits nothing and is kept, as
    // the final check of C=12 confirms.
    detalhe->Last();
    const Variant f = TFormAud_VisualizaLogMod::MontaFiltroAuditoria({mestre.get(), detalhe.get()});
    EXPECT_EQ(f.LowBound(1), 0);
    EXPECT_EQ(f.LowBound(2), 0);
    EXPECT_EQ(f.HighBound(2), 1);
    EXPECT_EQ(linhas(f), (QStringList{
                             "OXTST.TST_MESTRE | A_NEW='1' OR A_OLD='1';B_NEW='x' OR B_OLD='x'",
                             "OXTST.TST_DETALHE | A_NEW='1' OR A_OLD='1';C_NEW='10' OR C_OLD='10'",
                             "OXTST.TST_DETALHE | A_NEW='1' OR A_OLD='1';C_NEW='11' OR C_OLD='11'",
                             "OXTST.TST_DETALHE | A_NEW='1' OR A_OLD='1';C_NEW='12' OR C_OLD='12'",
                         }));
    // The detail's cursor stays where the form had it.
    EXPECT_EQ(detalhe->FieldByName(QStringLiteral("C"))->AsInteger(), 12);
}

// A null pointer, an empty dataset and a closed dataset are all skipped; when nothing is left the
// result is null rather than an empty array.
TEST_F(Filtro, DataSetsAusentesFechadosOuVaziosNaoContam) {
    auto mestre = dataSet("OXTST", "TST_MESTRE", "A", {{"A", data::ftInteger}}, {{Variant(5)}});
    auto vazio = dataSet("OXTST", "TST_VAZIO", "A", {{"A", data::ftInteger}}, {});
    auto fechado = dataSet("OXTST", "TST_FECHADO", "A", {{"A", data::ftInteger}}, {{Variant(6)}});
    fechado->Close();
    EXPECT_EQ(linhas(TFormAud_VisualizaLogMod::MontaFiltroAuditoria({mestre.get(), nullptr, vazio.get(), fechado.get()})),
              QStringList{"OXTST.TST_MESTRE | A_NEW='5' OR A_OLD='5'"});
    EXPECT_TRUE(TFormAud_VisualizaLogMod::MontaFiltroAuditoria({vazio.get(), fechado.get()}).IsNull());
}

// Two owners against one table is an error naming the dataset; once the table list also has two
// names the call succeeds, but the result holds only OXGLO.TST_A, the first owner paired with the
// first table.
TEST_F(Filtro, OwnerETabelaEmListasDeTamanhosDiferentesFalham) {
    auto d = dataSet("OXGLO;OXTST", "TST_A", "A", {{"A", data::ftInteger}}, {{Variant(1)}});
    try {
        TFormAud_VisualizaLogMod::MontaFiltroAuditoria({d.get()});
        FAIL() << "no error";
    } catch (const EOxError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Propriedade TableOwner e TableName do DataSet (CL_TST_A_ informado de forma errada!"));
    }
    d->TableName = QStringLiteral("TST_A;TST_B");
    EXPECT_EQ(linhas(TFormAud_VisualizaLogMod::MontaFiltroAuditoria({d.get()})),
              QStringList{"OXGLO.TST_A | A_NEW='1' OR A_OLD='1'"});
}

// Values that break a condition built without quoting, each checked by SQLite:
// the condition must select the one row holding the value and no other.
const char* const kValoresDificeis[] = {
    "O'Brien", "x' OR '1'='1", "'; DROP TABLE T; --", "a;b", "Ação Çãõ", "Ελληνικά", "日本語", "", "''", "-- 1",
    "linha 1\nlinha 2", "fim de linha\r\n", "so\rretorno",
};

// Each value is stored through bound parameters, so it lands in both columns exactly as written;
// then the condition built for a dataset holding that value is run as SQL and must select that
// value's row and no other.
TEST_F(Filtro, ValoresComAspasEOutrasEscritasSaoLiteraisParaOSQLite) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Closes the database on every way out of the test, including the early return of a failed
    // ASSERT.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> fecha(db, sqlite3_close);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE T (ID INTEGER, K_NEW TEXT, K_OLD TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    int id = 0;
    for (const char* v : kValoresDificeis) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO T VALUES (?, ?, ?)", -1, &st, nullptr);
        sqlite3_bind_int(st, 1, ++id);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text before the call returns.
        sqlite3_bind_text(st, 2, v, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, v, -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    // Restarted so the n-th value expects id n, the id it got on insert.
    id = 0;
    for (const char* v : kValoresDificeis) {
        ++id;
        auto d = dataSet("OXTST", "TST_K", "K", {{"K", data::ftString}}, {{Variant(QString::fromUtf8(v))}});
        const Variant f = TFormAud_VisualizaLogMod::MontaFiltroAuditoria({d.get()});
        // Element (0, 1) is the condition of the single row, used as-is as the WHERE clause.
        const QByteArray sql = (QStringLiteral("SELECT ID FROM T WHERE ") + rtl::VarToStr(f.At({0, 1}))).toUtf8();
        sqlite3_stmt* st = nullptr;
        // A prepare failure means the condition is not valid SQL; SQLite's message is reported
        // with the value.
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK) << v << ": " << sqlite3_errmsg(db);
        std::vector<int> achados;
        while (sqlite3_step(st) == SQLITE_ROW) achados.push_back(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
        EXPECT_EQ(achados, std::vector<int>{id}) << v;
    }
}

// Runs Inicia after the base SetUp, so every test in it talks to the audit server over TCP.
class FiltroNoServidor : public ServidorAuditoria {
protected:
    void SetUp() override {
        ServidorAuditoria::SetUp();
        Inicia();
    }
};

// Occurrence n stores the n-th difficult value under K and 7 under G, and occurrence 99 repeats
// the first value with G=8. A filter on key K;G with G=7 must find occurrence n alone, sent as SQL
// and as a packet, so a match on K alone or a value read as SQL shows as extra or missing
// occurrences.
TEST_F(FiltroNoServidor, OServidorAchaSoAsOcorrenciasDoRegistro) {
    // Two key fields; each record of the table has its own occurrence, numbered by its position.
    NoAuditoria(QStringLiteral("INSERT INTO ADT_PROCESSO (ADP_IN_CODIGO, ADP_ST_DESCRICAO, ADP_ST_TABELAS) "
                               "VALUES (10, 'Teste', 'OXTST.TST_K')"));
    int n = 0;
    for (const char* v : kValoresDificeis) {
        ++n;
        Ocorrencia(10, n, "2026-03-02 09:15:00", "U",
                   {{"OXTST.TST_K", "K", v, v}, {"OXTST.TST_K", "G", "7", "7"}, {"OXTST.TST_K", "NOME", "a", "b"}});
    }
    // A record sharing the first key with another value of the second.
    Ocorrencia(10, 99, "2026-03-02 09:15:00", "U", {{"OXTST.TST_K", "K", "O'Brien", "O'Brien"}, {"OXTST.TST_K", "G", "8", "8"}});
    n = 0;
    for (const char* v : kValoresDificeis) {
        ++n;
        auto d = dataSet("OXTST", "TST_K", "K;G", {{"K", data::ftString}, {"G", data::ftInteger}},
                         {{Variant(QString::fromUtf8(v)), Variant(7)}});
        const Variant f = TFormAud_VisualizaLogMod::MontaFiltroAuditoria({d.get()});
        // The same filter is searched twice, once per transport flag, and both must agree.
        for (bool comoSQL : {true, false}) {
            DM_Auditoria->BuscaListaOcorrencias(10, f, comoSQL);
            TOxClientDataSet* l = DM_Auditoria->CL_ListaOcorrencias_;
            std::vector<int> achadas;
            for (l->First(); !l->Eof(); l->Next()) achadas.push_back(l->FieldByName(QStringLiteral("ADO_IN_OCORRENCIA"))->AsInteger());
            EXPECT_EQ(achadas, std::vector<int>{n}) << v << (comoSQL ? " as SQL" : " as packet");
            EXPECT_TRUE(DM_Auditoria->RolagemLista());
        }
    }
}

// The date key is written in the server's year-month-day form with time, whatever short format is
// set; the value is the date plus 630/1440 = 0.4375 of a day, 10:30:00. Occurrence 1 holds that
// time and occurrence 2 the same day at midnight, so only 1 may match, proving the time part is
// compared.
TEST_F(FiltroNoServidor, ChaveDeDataVaiNoTextoDoServidor) {
    rtl::FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    auto d = dataSet("OXTST", "TST_D", "D", {{"D", data::ftDateTime}},
                     {{Variant::FromDate(rtl::EncodeDate(2026, 3, 15) + (10 * 60 + 30) / 1440.0)}});
    const Variant f = TFormAud_VisualizaLogMod::MontaFiltroAuditoria({d.get()});
    // The audit server writes dates as yyyy-MM-dd HH:mm:ss.
    EXPECT_EQ(linhas(f), QStringList{"OXTST.TST_D | D_NEW='2026-03-15 10:30:00' OR D_OLD='2026-03-15 10:30:00'"});
    NoAuditoria(QStringLiteral("INSERT INTO ADT_PROCESSO (ADP_IN_CODIGO, ADP_ST_TABELAS) VALUES (11, 'OXTST.TST_D')"));
    Ocorrencia(11, 1, "2026-03-15 10:31:00", "I", {{"OXTST.TST_D", "D", nullptr, "2026-03-15 10:30:00"}});
    Ocorrencia(11, 2, "2026-03-15 10:31:00", "I", {{"OXTST.TST_D", "D", nullptr, "2026-03-15 00:00:00"}});
    DM_Auditoria->BuscaListaOcorrencias(11, f, true);
    ASSERT_EQ(DM_Auditoria->CL_ListaOcorrencias_->RecordCount(), 1);
    EXPECT_EQ(DM_Auditoria->CL_ListaOcorrencias_->FieldByName(QStringLiteral("ADO_IN_OCORRENCIA"))->AsInteger(), 1);
    rtl::ResetFormatSettings();
}

// The process is found by an exact, case-sensitive match of a whole name in its table list:
// process 20's list has surrounding spaces and two names, yet both resolve to 20; a prefix or a
// lower-case name raises the error; OXGLO.GLO_PESSOA resolves to process 1 from the server's
// existing data.
TEST_F(FiltroNoServidor, ProcessoPelaTabelaInteiraComCaixaExata) {
    NoAuditoria(QStringLiteral("INSERT INTO ADT_PROCESSO (ADP_IN_CODIGO, ADP_ST_TABELAS) VALUES (20, ' OXGLO.GLO_A;OXGLO.GLO_AB ');"
                               "INSERT INTO ADT_PROCESSO (ADP_IN_CODIGO, ADP_ST_TABELAS) VALUES (21, 'OXGLO.GLO_AB');"));
    struct Caso {
        const char* Tabela;
        int Processo;  // 0: none
    };
    for (const Caso& c : {Caso{"OXGLO.GLO_A", 20}, Caso{"OXGLO.GLO_AB", 20}, Caso{"OXGLO.GLO", 0}, Caso{"oxglo.glo_a", 0},
                          Caso{"OXGLO.GLO_PESSOA", 1}}) {
        // A one-row filter built by hand, indices 0..0 by 0..1.
        Variant f = Variant::CreateArray({{0, 0}, {0, 1}});
        f.At({0, 0}) = Variant(QString::fromLatin1(c.Tabela));
        f.At({0, 1}) = Variant(QStringLiteral("A_NEW='1' OR A_OLD='1'"));
        if (c.Processo) {
            EXPECT_EQ(TFormAud_VisualizaLogMod::LocalizaProcessoAuditoria(f), c.Processo) << c.Tabela;
        } else {
            try {
                TFormAud_VisualizaLogMod::LocalizaProcessoAuditoria(f);
                ADD_FAILURE() << c.Tabela << " found a process";
            } catch (const EOxError& e) {
                EXPECT_EQ(e.Message, QStringLiteral("Não há nenhum processo de auditoria vinculado às tabelas da tela."));
            }
        }
        // The process dataset is left closed after each lookup, found or not.
        EXPECT_FALSE(DM_Auditoria->CL_Processos_->Active()) << c.Tabela;
    }
}

// An unterminated quote makes the server reject the condition; the error reaches the caller with
// the fixed prefix and a carriage return, and RolagemLista still reports true afterwards.
TEST_F(FiltroNoServidor, FalhaDoServidorVemComOTextoDaOcorrencia) {
    Variant f = Variant::CreateArray({{0, 0}, {0, 1}});
    f.At({0, 0}) = Variant(QStringLiteral("OXTST.TST_K"));
    f.At({0, 1}) = Variant(QStringLiteral("K_NEW='unterminated"));
    try {
        DM_Auditoria->BuscaListaOcorrencias(10, f, true);
        FAIL() << "no error";
    } catch (const EOxError& e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Não foi possível obter os dados da ocorrência\rErro: "))) << e.Message.toStdString();
    }
    EXPECT_TRUE(DM_Auditoria->RolagemLista());
}

// CreateDataSet builds process 12's filter list from the Tag: ten fixed rows marked S, then the
// process's own filter fields marked N, whose FLT_ST_DESCCAMPO repeats the field name and whose
// comment is the stored description. CIDADE comes back before NOME, not in insertion order.
TEST_F(FiltroNoServidor, LinhasDeFiltroFixasEAsDoProcesso) {
    NoAuditoria(QStringLiteral("INSERT INTO ADT_PROCESSOFILTROCAMPO VALUES (12, 'OXTST.TST_K.NOME', 'Nome do cliente');"
                               "INSERT INTO ADT_PROCESSOFILTROCAMPO VALUES (12, 'OXTST.TST_K.CIDADE', 'Cidade');"));
    TOxClientDataSet* f = DM_Auditoria->CL_Filtro_;
    f->SetTag(12);
    f->CreateDataSet();
    QStringList linhas;
    for (f->First(); !f->Eof(); f->Next())
        linhas << QStringList{f->FieldByName(QStringLiteral("FLT_ST_CAMPO"))->AsString(),
                              f->FieldByName(QStringLiteral("FLT_ST_DESCCAMPO"))->AsString(),
                              f->FieldByName(QStringLiteral("FLT_IN_TIPOFILTRO"))->DisplayText(),
                              f->FieldByName(QStringLiteral("FLT_CH_DEFAULT"))->AsString(),
                              f->FieldByName(QStringLiteral("FLT_ST_COMMENT"))->AsString()}
                      .join(QLatin1Char('|'));
    EXPECT_EQ(linhas, (QStringList{
                          "ADO_DT_INCLUSAO|Data da Ocorrência|Que Contenha|S|",
                          "ADO_CH_OPERACAO|Operação Realizada|Que Contenha|S|",
                          "GRU_ST_NOME|Nome do Usuário|Que Contenha|S|",
                          "ADO_ST_CLIENTE|Máquina Cliente|Que Contenha|S|",
                          "ADO_ST_SERVIDOR|Máquina Servidora|Que Contenha|S|",
                          "ADO_ST_SISTEMA|Sistema de Execução|Que Contenha|S|",
                          "ADO_IN_OCORRENCIA|Ocorrência|Que Contenha|S|",
                          "ADO_ST_USUARIOSO|Usuário SO|Que Contenha|S|",
                          "ADO_ST_USUARIODB|Usuário Oracle|Que Contenha|S|",
                          "ADO_ST_OBSERVACAO|Observação|Que Contenha|S|",
                          "OXTST.TST_K.CIDADE|OXTST.TST_K.CIDADE|Que Contenha|N|Cidade",
                          "OXTST.TST_K.NOME|OXTST.TST_K.NOME|Que Contenha|N|Nome do cliente",
                      }));
    // The cursor is on the first row after the list is built, and the dataset used to read the
    // process's fields is closed with no parameters left.
    f->First();
    EXPECT_EQ(f->FieldByName(QStringLiteral("FLT_ST_CAMPO"))->AsString(), QStringLiteral("ADO_DT_INCLUSAO"));
    EXPECT_FALSE(DM_Auditoria->CL_CamposFiltro_->Active());
    EXPECT_EQ(DM_Auditoria->CL_CamposFiltro_->Params().Count(), 0);
    // The type is typed as its text; other texts change nothing.
    data::TField* tipo = f->FieldByName(QStringLiteral("FLT_IN_TIPOFILTRO"));
    f->Edit();
    // Order matters: qualquer comes after Igual a, so its expected 1 is the value Igual a left, an
    // unknown text changing nothing.
    const std::vector<std::pair<const char*, int>> tipos{{"Entre", 5}, {"Igual a", 1}, {"qualquer", 1}, {"Diferente de", 2}};
    for (const auto& [texto, valor] : tipos) {
        tipo->SetText(QString::fromUtf8(texto));
        EXPECT_EQ(tipo->AsInteger(), valor) << texto;
    }
    tipo->SetAsInteger(9);
    EXPECT_EQ(tipo->DisplayText(), String());
    f->Post();
    // The operation row shows its value as the operation's text.
    f->Next();
    // This is the second row, ADO_CH_OPERACAO; after the next move the third row, GRU_ST_NOME,
    // shows the same D as written.
    f->Edit();
    f->FieldByName(QStringLiteral("FLT_ST_VALOR"))->SetAsString(QStringLiteral("D"));
    EXPECT_EQ(f->FieldByName(QStringLiteral("FLT_ST_VALOR"))->DisplayText(), QStringLiteral("Exclusão"));
    f->Next();
    f->Edit();
    f->FieldByName(QStringLiteral("FLT_ST_VALOR"))->SetAsString(QStringLiteral("D"));
    EXPECT_EQ(f->FieldByName(QStringLiteral("FLT_ST_VALOR"))->DisplayText(), QStringLiteral("D"));
}

// Covers the process datasets against the server's data: the occurrence list of process 1 with its
// USUARIO column, a new process's defaults, the display of its system code, the filterable fields
// of process 1 and the columns of its tables.
TEST_F(FiltroNoServidor, DataSetsDoProcessoComSeusParametrosEPadroes) {
    NoAuditoria(QStringLiteral("INSERT INTO ADT_OCORRENCIA (ADP_IN_CODIGO, ADO_IN_OCORRENCIA, USU_IN_CODIGO, GRU_ST_NOME) "
                               "VALUES (1, 50, 0, 'sistema')"));
    TOxClientDataSet* o = DM_Auditoria->CL_Ocorrencia_;
    // The occurrence inserted above has user code 0, and its USUARIO shows only the group name,
    // while the other two show code, dash and name.
    ParametroPorNome(o, QStringLiteral("ADP_IN_CODIGO")).SetAsInteger(1);
    o->Open();
    QStringList usuarios;
    for (o->First(); !o->Eof(); o->Next()) usuarios << o->FieldByName(QStringLiteral("USUARIO"))->AsString();
    // The stand-in's sample occurrences of process 1 were made by users 7 and 8.
    EXPECT_EQ(usuarios, (QStringList{"7 - ana", "8 - joão", "sistema"}));
    o->Close();

    TOxClientDataSet* p = DM_Auditoria->CL_Processos_;
    p->Params().Clear();
    p->Open();
    p->Append();
    EXPECT_EQ(p->FieldByName(QStringLiteral("ADP_CH_STATUS"))->AsString(), QStringLiteral("D"));
    EXPECT_EQ(p->FieldByName(QStringLiteral("ADP_BO_OBRIGATORIO"))->AsString(), QStringLiteral("N"));
    p->Cancel();
    p->First();
    EXPECT_EQ(p->FieldByName(QStringLiteral("SIS_IN_CODIGO"))->DisplayText(), QStringLiteral("Global"));

    // The fields to choose filters from: those of the process marked for filtering.
    DM_Auditoria->CL_Filtro_->SetTag(1);
    // Opened after CL_Filtro_'s Tag is set to 1, the process whose filterable fields are listed.
    TOxClientDataSet* c = DM_Auditoria->CL_FiltraCamposProcesso_;
    c->Open();
    QStringList campos;
    for (c->First(); !c->Eof(); c->Next()) campos << c->FieldByName(QStringLiteral("ADC_ST_CAMPO"))->AsString();
    EXPECT_EQ(campos, QStringList{"PES_ST_NOME"});
    c->Close();

    // The columns of the process's tables, against the ERP schema the audit server reads.
    TOxClientDataSet* t = DM_Auditoria->CL_FiltraCamposTabela_;
    t->Open();
    QStringList colunas;
    for (t->First(); !t->Eof(); t->Next())
        colunas << t->FieldByName(QStringLiteral("TABLE_NAME"))->AsString() + QLatin1Char('.') +
                       t->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
    QStringList esperadas;
    sqlite3* db = nullptr;
    // The expected columns are read straight from the SQLite file beside the test database,
    // upper-cased and ordered by table and column position, so the dataset must list them in that
    // order.
    ASSERT_EQ(sqlite3_open((banco + QStringLiteral(".auditoria.oxglo")).toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT upper(m.name) || '.' || upper(c.name) FROM sqlite_master m, pragma_table_info(m.name) c "
                       "WHERE m.name IN ('GLO_CIDADE', 'GLO_PESSOA') ORDER BY m.name, c.cid",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) esperadas << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Guards against both lists being empty and so comparing equal.
    EXPECT_FALSE(esperadas.isEmpty());
    EXPECT_EQ(colunas, esperadas);
}

// The first call connects and loads the three field rows of occurrence 2 of process 1; after
// standins->Encerra, the same call must fail with the occurrence error prefix and leave the
// dataset closed.
TEST_F(FiltroNoServidor, ServidorQueSumiuDaErroDaOcorrencia) {
    DM_Auditoria->BuscaDadosOcorrencia(1, 2);  // connected once
    EXPECT_EQ(DM_Auditoria->CL_DadosOcorrencia_->RecordCount(), 3);  // the sample update of person 1
    standins->Encerra();
    try {
        DM_Auditoria->BuscaDadosOcorrencia(1, 2);
        FAIL() << "no error";
    } catch (const EOxError& e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Não foi possível obter os dados da ocorrência\rErro: ")))
            << e.Message.toStdString();
    }
    EXPECT_FALSE(DM_Auditoria->CL_DadosOcorrencia_->Active());
}

}  // namespace
