// Faults during a run: retries on the injectable clock, a database that goes
// away and comes back, a procedure error, bad connections, options.
#include "Apoio.h"
#include "Fixture.h"

using namespace ui;

namespace {

// Adds query helpers on top of the fixture's `conta` and `sql`. Each test injects faults through
// `CapturaInstrucoes::falha`, or through files on disk, and then checks the rows the run left in
// the ERP log and in the portal tables.
class FalhasTest : public IntegradorTest {
protected:
    // Counts the ERP log rows whose description is exactly "##Erro ao executar" plus the step
    // name. The name is put into the SQL by `arg` without quoting, so it must not contain a single
    // quote.
    int erros(const QString& processo) {
        return conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao where log_st_descricao = "
                                                              "'##Erro ao executar %1'").arg(processo));
    }
    // True only when there is exactly one end-of-run row. Zero rows, or two from a repeated run,
    // both give false.
    bool terminouARodada() {
        return conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao where log_st_descricao = "
                                                              "'***Fim da integração (Orvex -> Lumeira)***'")) == 1;
    }
    // Counts the key values that occur more than once, not the extra rows: one key stored three
    // times gives 1. The key may be a list of expressions, as the contract tests pass.
    int duplicados(const QString& tabela, const QString& chave) {
        return conta(QStringLiteral("portal.db"),
                     QStringLiteral("select count(*) from (select %2 from %1 group by %2 having count(*) > 1)").arg(tabela, chave));
    }
    // Takes the text of the earliest matching start row by `log_in_codigo`, keeps what comes
    // before the first space and converts it to int. A text starting with "57 " gives 57; with no
    // such row the empty defaults give 0.
    int aInserir(const QString& descricao) {
        return sql(QStringLiteral("erp.db"), QStringLiteral("select log_st_texto from opf_log_integracao where log_st_descricao = "
                                                            "'Inicio da integração %1' order by log_in_codigo").arg(descricao))
            .value(0).value(0).section(QLatin1Char(' '), 0, 0).toInt();
    }
};

// The bank insert fails on its first three attempts and then works; the run must carry on with
// every later step.
TEST_F(FalhasTest, EtapaQueFalhaTresVezesEDepoisFuncionaSegueARodada) {
    criaBases(10);
    CapturaInstrucoes cap;
    int tentativas = 0;
    // Because `&&` short-circuits, `tentativas` counts only bank inserts. Bank inserts 1 to 3 are
    // refused, and the fourth and later ones pass.
    cap.falha = [&](int, const Instrucao& i) { return i.sql.startsWith(QLatin1String("INSERT INTO integ.banco")) && ++tentativas <= 3; };
    auto* f = criaJanela();
    EXPECT_TRUE(app->Terminated());
    EXPECT_EQ(cap.falhas, 3);
    EXPECT_EQ(erros(QStringLiteral("InsereIntegBanco")), 3);
    // All three '##' rows are the bank errors, so no other step logged a failure.
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao where log_st_descricao like '##%'")), 3);
    // One 300000 ms pause per failed attempt, 3 × 300000 = 900000 ms, all on the fake clock.
    EXPECT_EQ(relogio.clock.Sleeps, (std::vector<unsigned>{300000, 300000, 300000}));
    EXPECT_EQ(relogio.clock.ElapsedMs(), 900000u);
    EXPECT_TRUE(terminouARodada());
    // The portal holds exactly as many banks as the step said it would insert, so three retries
    // left neither gaps nor duplicates.
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from banco")), aInserir(QStringLiteral("Tabela Banco")));
    EXPECT_TRUE(f->LbBancosOK->Visible());
    EXPECT_TRUE(f->LbDashBoardOK->Visible());  // the later steps ran
}

// The portal's connection file disappears between two contract batches. The step must fail once,
// pause, and on retry send only what is still staged.
TEST_F(FalhasTest, PortalSomeEntreDoisLotesEVoltaNaTentativaSeguinte) {
    criaBases(200);
    const QString udl = caminho(QStringLiteral("portal.udl"));
    const QString fora = caminho(QStringLiteral("portal.udl.fora"));
    CapturaInstrucoes cap;
    int exclusoes = 0;
    // `exclusoes` limits the rename to the first staging delete block. Returning false means no
    // statement is refused directly: the failure comes only from the missing file.
    cap.falha = [&](int, const Instrucao& i) {
        // Right after the first contract batch is in, the portal's .udl goes away ...
        if (i.sql.startsWith(QLatin1String("begin Delete oxopf.opf_tmp_integra_ctos")) && ++exclusoes == 1) QFile::rename(udl, fora);
        // ... and is back by the time the failure is logged, before the pause.
        if (i.sql.contains(QLatin1String("'##Erro ao executar InsereIntegContrato'"))) QFile::rename(fora, udl);
        return false;
    };
    auto* f = criaJanela();
    EXPECT_TRUE(app->Terminated());
    // One logged error and one pause: the retry succeeded at the first try.
    EXPECT_EQ(erros(QStringLiteral("InsereIntegContrato")), 1);
    EXPECT_EQ(relogio.clock.Sleeps, std::vector<unsigned>{300000});
    EXPECT_TRUE(terminouARodada());
    // Nothing lost, nothing doubled: the first attempt's batch and the rest.
    const int total = aInserir(QStringLiteral("Tabela Contrato"));
    // More than 120 rows means the copy spans several batches, which the rename between batches
    // needs in order to matter.
    EXPECT_GT(total, 120);
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from contrato")), total);
    // Zero repeated keys shows that the batch committed before the outage was not sent again. Null
    // contract numbers are folded to '' so they group as one value.
    EXPECT_EQ(duplicados(QStringLiteral("contrato"), QStringLiteral("ifnull(contrato_nro,''), cod_bloco, unidade, cod_orvex")), 0);
    // The staging table ends empty, so every delete block ran, including the one after the retry.
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_tmp_integra_ctos")), 0);
    EXPECT_TRUE(f->lbCtosOK->Visible());
}

// Both databases refuse everything from the second contract batch until the step's retry pause
// begins.
TEST_F(FalhasTest, BaseForaDoArPorUmTempoNoMeioDaCopia) {
    criaBases(200);
    CapturaInstrucoes cap;
    int lotes = 0;
    // From the second contract batch on, every statement on either side fails
    // (the step's error row too) until the retry pause; then all is back.
    cap.falha = [&](int, const Instrucao& i) {
        // This branch is reached only for contract inserts, so `lotes` counts batches; the second
        // one is refused.
        if (i.sql.startsWith(QLatin1String("INSERT INTO integ.contrato(")) && ++lotes == 2) return true;
        // Once `lotes` reaches 2, every statement fails while `Sleeps` is still empty. The first
        // recorded pause ends the outage.
        return lotes >= 2 && relogio.clock.Sleeps.empty();
    };
    criaJanela();
    EXPECT_TRUE(app->Terminated());
    EXPECT_EQ(relogio.clock.Sleeps, std::vector<unsigned>{300000});
    // No error row even though an attempt failed and a pause followed: the run goes on to its
    // pause when writing the log fails.
    EXPECT_EQ(erros(QStringLiteral("InsereIntegContrato")), 0);  // its write was refused and ignored
    EXPECT_TRUE(terminouARodada());
    const int total = aInserir(QStringLiteral("Tabela Contrato"));
    // Every staged contract reached the portal after the outage, and none twice.
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from contrato")), total);
    EXPECT_EQ(duplicados(QStringLiteral("contrato"), QStringLiteral("ifnull(contrato_nro,''), cod_bloco, unidade, cod_orvex")), 0);
}

// The portal procedure fails on its first call only.
TEST_F(FalhasTest, ProcedureDoPortalFalhaUmaVez) {
    criaBases(10);
    CapturaInstrucoes cap;
    // `cap.falhas` counts the statements refused so far, so only the first `exec
    // sp_integracao_orvex` fails.
    cap.falha = [&](int, const Instrucao& i) { return i.sql == QLatin1String("exec sp_integracao_orvex") && cap.falhas == 0; };
    auto* f = criaJanela();
    EXPECT_TRUE(app->Terminated());
    const auto erro = sql(QStringLiteral("erp.db"), QStringLiteral("select log_st_texto from opf_log_integracao where log_st_descricao = "
                                                                   "'##Erro ao executar Exec_SP_Integracao_Orvex'"));
    ASSERT_EQ(erro.size(), 1);
    // The stored text is a fixed prefix with the procedure name, then CRLF, then the database
    // message.
    EXPECT_TRUE(erro[0][0].startsWith(QStringLiteral("##Erro ao executar a procedure sp_integracao_orvex:\r\nfalha injetada")));
    EXPECT_EQ(relogio.clock.Sleeps, std::vector<unsigned>{300000});
    // After the successful retry the OK mark shows and the X from the failed attempt is hidden
    // again.
    EXPECT_TRUE(f->LbExecPrcSqlOK->Visible());
    EXPECT_FALSE(f->LbExecPrcSqlX->Visible());
    // The portal's `contrato_retorno` has rows after the retry.
    EXPECT_GT(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from contrato_retorno")), 0);
    EXPECT_TRUE(terminouARodada());
}

// A connection file that exists as a path but cannot be opened as a file.
TEST_F(FalhasTest, UdlIlegivelFalhaAConexaoSemDialogo) {
    criaBases(10);
    // A .udl that cannot be read as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ilegivel.udl")));
    escreveIni(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n")
                   .arg(caminho(QStringLiteral("ilegivel.udl")), caminho(QStringLiteral("erp.udl"))));
    auto* f = criaJanela();
    // The failure is counted and logged, but no dialog is shown and the program stays up.
    EXPECT_EQ(f->Execucao().FalhaConexao(), 1);
    EXPECT_FALSE(app->Terminated());
    EXPECT_TRUE(dialogos.dialogs.Messages.empty());
    const auto erro = sql(QStringLiteral("erp.db"), QStringLiteral("select log_st_texto from opf_log_integracao where log_st_descricao = "
                                                                   "'##Erro ao conectar a base de dados SQL Server'"));
    ASSERT_EQ(erro.size(), 1);
    EXPECT_TRUE(erro[0][0].startsWith(QStringLiteral("Não foi possível estabelecer conexão com o Sql Server através da udl indicada no caminho: ") +
                                      caminho(QStringLiteral("ilegivel.udl")) + QStringLiteral("  Erro: ")));
    // The portal log stays empty because the portal was never reached.
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from log")), 0);
}

// The Oracle path names a missing file while SQL Server connects.
TEST_F(FalhasTest, OracleFalhaComSqlServerNoArOPrimeiroTiqueEncerra) {
    criaBases(10);
    escreveIni(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n")
                   .arg(caminho(QStringLiteral("portal.udl")), caminho(QStringLiteral("nao_existe.udl"))));
    auto* f = criaJanela();
    EXPECT_EQ(f->Execucao().FalhaConexao(), 0);  // the SQL Server attempt comes last
    EXPECT_FALSE(app->Terminated());
    EXPECT_TRUE(dialogos.dialogs.Messages.empty());
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from log")), 0);  // stopped at the first ERP log row
    QFile log(caminho(QStringLiteral("LogConexao.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Splitting on CRLF and dropping empty parts keeps a trailing CRLF from adding an empty third
    // line.
    const QStringList linhas = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2);
    // Both results are padded to one width, so "Falha" and "OK" are each followed by spaces.
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Conexão com o Oracle     : Falha   ")));
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("Conexão com o SQL Server : OK      ")));
    // The timer fires at 3600000 ms. One millisecond short, nothing happens; the next millisecond
    // ends the program.
    relogio.clock.Advance(3600000 - 1);
    EXPECT_FALSE(app->Terminated());
    relogio.clock.Advance(1);
    EXPECT_TRUE(app->Terminated());
    // The tick ended the program without starting a run.
    EXPECT_EQ(f->ExecucoesTimer(), 0);
}

// With the statement option off, the statement steps are skipped but the portal's statement table
// is still emptied.
TEST_F(FalhasTest, ExtratoDesligadoPulaSuasEtapasMasEsvaziaOPortal) {
    criaBases(10);
    escreveIni(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n[INTEGRAEXTRATO]\r\nBOOLEAN=N\r\n")
                   .arg(caminho(QStringLiteral("portal.udl")), caminho(QStringLiteral("erp.udl"))));
    // A stale portal statement row that the run must remove.
    sql(QStringLiteral("portal.db"), QStringLiteral("insert into extrato(contrato_nro, parcela_nro) values('velho', '001')"));
    CapturaInstrucoes cap;
    auto* f = criaJanela();
    EXPECT_TRUE(app->Terminated());
    EXPECT_TRUE(terminouARodada());
    EXPECT_FALSE(f->ck_IntegrarExtrato->Checked());
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from extrato")), 0);
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_tmp_integra_extratocli")), 0);
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao where log_st_descricao like '%extrato%'")), 0);
    // Neither the statement step nor the Oracle procedures logged an end row.
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from log where tabela in ('Extrato', 'Procedures Oracle') and atividade = 'FIM'")), 0);
    // The Oracle procedures phase still logged its start, once.
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from log where tabela = 'Procedures Oracle' and atividade = 'INI'")), 1);
    // The ERP statement procedure was never sent, and the portal truncate was sent exactly once;
    // that truncate is what empties the portal table.
    EXPECT_TRUE(cap.textos(false, QStringLiteral("Begin\noxopf.pck_opf_integracao.prc_opf_integra_extrato_cli")).isEmpty());
    EXPECT_EQ(cap.textos(true, QStringLiteral("truncate table integ.extrato")).size(), 1);
    EXPECT_FALSE(f->LbPopulaOK->Visible());
    EXPECT_FALSE(f->LbExtratoOK->Visible());
    EXPECT_TRUE(f->LbDashBoardOK->Visible());
}

// Calls the bank copy step directly, outside a run, twice. Each round refills staging with two
// rows and empties the portal, and `<< vez` tells which round failed.
TEST_F(FalhasTest, CopiaChamadaDuasVezesForaDaRodadaEnviaTudoNasDuas) {
    auto* f = janelaConectada(10);
    for (int vez = 1; vez <= 2; ++vez) {
        sql(QStringLiteral("erp.db"), QStringLiteral("delete from opf_tmp_integra_banco; insert into opf_tmp_integra_banco(codigo, nome, cod_orvex) "
                                                     "values('001', 'Um', 1), ('002', 'Dois', 2)"));
        sql(QStringLiteral("portal.db"), QStringLiteral("delete from banco"));
        f->Execucao().ExecutaEtapa(QStringLiteral("InsereIntegBanco"));
        EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from banco")), 2) << vez;
    }
}

}  // namespace

namespace {

// With 121 rows the final batch holds only row 121, and its failure must name that row.
TEST_F(FalhasTest, LoteFinalQueFalhaNomeiaAChaveDaSuaLinha) {
    auto* f = janelaConectada(4);
    // The recursive CTE yields 1 to 121: `codigo` '001' to '121' and names "Banco 1" to "Banco
    // 121".
    sql(QStringLiteral("erp.db"), QStringLiteral("delete from opf_tmp_integra_banco; "
                                                 "with recursive i(n) as (select 1 union all select n + 1 from i where n < 121) "
                                                 "insert into opf_tmp_integra_banco(codigo, nome, cod_orvex) "
                                                 "select printf('%03d', n), 'Banco ' || n, n from i"));
    CapturaInstrucoes cap;
    int lotes = 0;
    // Only the second bank insert, the one-row final batch, is refused.
    cap.falha = [&](int, const Instrucao& i) { return i.sql.startsWith(QLatin1String("INSERT INTO integ.banco")) && ++lotes == 2; };
    QString mensagem;
    // If nothing is thrown, `mensagem` stays empty and the checks below fail.
    try {
        f->Execucao().ExecutaEtapa(QStringLiteral("InsereIntegBanco"));
    } catch (const rtl::Exception& e) {
        mensagem = e.Message;
    }
    ASSERT_EQ(cap.falhas, 1);
    // The database message, then the row label and the key of the batch's row.
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("falha injetada"))) << mensagem.left(200).toStdString();
    // After the database text come CRLF, the row's name, a colon and the statement.
    EXPECT_TRUE(mensagem.contains(QStringLiteral("\r\nBanco 121:INSERT INTO integ.banco"))) << mensagem.left(600).toStdString();
    // The run keeps the same text as its last error message.
    EXPECT_EQ(f->Execucao().UltimaMensagemErro(), mensagem);
}

// Counts the reloads of Conexao.ini that every reconnect makes: each read
// finds the portal's path written the other way and changes the edit.
TEST_F(FalhasTest, ExtratoDeCincoMilLinhasReconectaDuasVezesPorConta) {
    auto* f = janelaConectada(4);
    // 5000 rows. Integer division groups them into contract numbers 'C0' (n 1 to 99) up to 'C50'
    // (n 5000).
    sql(QStringLiteral("erp.db"), QStringLiteral("delete from opf_tmp_integra_extratocli; "
                                                 "with recursive i(n) as (select 1 union all select n + 1 from i where n < 5000) "
                                                 "insert into opf_tmp_integra_extratocli(contrato_nro, parcela_nro) "
                                                 "select 'C' || (n / 100), n from i"));
    // Two spellings of one path; the "/./" form makes every rewrite change the edit's text, so
    // `OnChange` fires on each reload.
    const QString caminhos[] = {caminho(QStringLiteral("portal.udl")), dir.path() + QStringLiteral("/./portal.udl")};
    int leituras = 0;
    auto escreve = [&](int i) {
        escreveIni(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n")
                       .arg(caminhos[i % 2], caminho(QStringLiteral("erp.udl"))));
    };
    // Starts with the "/./" spelling.
    escreve(1);
    // Each reload counts a read and writes the other spelling. Read 1 writes `caminhos[0]`, read 2
    // writes `caminhos[1]`, and so on.
    f->Ed_SQLSERVER->OnChange = [&](ui::TObject*) { escreve(++leituras + 1); };
    CapturaInstrucoes cap;
    // -1 marks "not reached".
    int naLeitura = -1, naContagem = -1;
    cap.falha = [&](int, const Instrucao& i) {
        // Notes the read count when the staged rows are read and when the portal count is taken.
        // The difference is the number of reconnects in between.
        if (i.sql.startsWith(QLatin1String("select contrato_nro"))) naLeitura = leituras;
        if (i.sql == QLatin1String("select count(*)total_inserido from integ.extrato")) naContagem = leituras;
        return false;
    };
    f->Execucao().ExecutaEtapa(QStringLiteral("InsereIntegExtrato"));
    ASSERT_GE(naLeitura, 0);
    // 42 batches (41 of 120 and one of 80), each reconnecting before its
    // INSERT, and the two reconnects of the 2500th and 5000th rows.
    EXPECT_EQ(cap.textos(true, QStringLiteral("INSERT INTO integ.Extrato")).size(), 42);
    EXPECT_EQ(naContagem - naLeitura, 42 + 2);
    // All 5000 rows reached the portal despite 44 reconnects.
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from extrato")), 5000);
}

// Conexao.ini removed in the middle of the bank copy: every attempt that
// follows fails naming the settings file, not an empty .udl path.
TEST_F(FalhasTest, ConexaoIniRemovidoNaRodadaENomeadoNoErro) {
    criaBases(10);
    const QString ini = caminho(QStringLiteral("Conexao.ini"));
    CapturaInstrucoes cap;
    cap.falha = [&](int, const Instrucao& i) {
        // The file is removed at every bank insert; only the first removal finds it.
        if (i.sql.startsWith(QLatin1String("INSERT INTO integ.banco"))) QFile::remove(ini);
        return false;
    };
    ::testing::internal::CaptureStderr();
    auto* f = criaJanela();
    const QString erros = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(app->Terminated());
    // 70 pauses for 71 attempts, all failing. The program still ends.
    EXPECT_EQ(relogio.clock.Sleeps.size(), 70u);
    const QString esperado = QStringLiteral("arquivo de configuração %1 não encontrado").arg(ini);
    // One line per attempt, each naming the step and the missing settings file.
    EXPECT_EQ(erros.count(QStringLiteral("ERRO em InsereIntegBanco (tentativa ")), 71) << erros.toStdString();
    EXPECT_EQ(erros.count(esperado), 71) << erros.toStdString();
    // No attempt went on to open an empty connection path.
    EXPECT_FALSE(erros.contains(QStringLiteral("File name ''"))) << erros.toStdString();
    EXPECT_TRUE(f->Execucao().UltimaMensagemErro().contains(esperado)) << f->Execucao().UltimaMensagemErro().toStdString();
}

}  // namespace
