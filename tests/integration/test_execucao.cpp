/*
 * End-to-end runs of the integrator window against the emulated ERP and portal bases. Each test
 * seeds both bases with criaBases, sometimes bends them with updates or triggers that fail on
 * purpose, and creates the window; when the ini gives paths, the window runs the integration right
 * away. The results are then checked in the ERP and portal log tables, the copied tables, the
 * window's labels, the clock's recorded sleeps and the run report's outcome and exit code. Hourly
 * ticks come either from advancing the fixture clock or from calling TimerTimer inside the
 * ProcessaMensagens hook, which the run calls while it works.
 */
#include "Apoio.h"
#include "Fixture.h"
#include "integration/RelatorioExecucao.h"

using namespace ui;

namespace {
// Each pair gives a portal table and the description used in that table's ERP start and end rows;
// "Contrato_Status" is spelled exactly as the table is named.
const char* kTabelasPortal[][2] = {
    {"contrato", "Tabela Contrato"}, {"contrato_cessao", "Tabela Contrato Cessão"},
    {"contrato_participante", "Tabela Contrato Participante"}, {"cliente", "Tabela Cliente"},
    {"cliente_contato", "Tabela Cliente Contato"}, {"banco", "Tabela Banco"},
    {"Contrato_Status", "Tabela Contrato_Status"}, {"extrato", "Tabela Extrato"}};
}

TEST_F(IntegradorTest, ExecucaoCompletaNaCriacaoEncerraOPrograma) {
    criaBases(200);
    // One contract whose association manages transfers gets an amount with four decimals and a
    // text that looks like SQL, both checked on the portal below.
    sql(QStringLiteral("erp.db"),
        QStringLiteral("update opf_contrato set cto_re_valor = 1234.5678, cto_st_loteassociativo = '1); drop table x; --' "
                       "where cto_in_codigo = (select min(c.cto_in_codigo) from opf_contrato c join opf_associativo a "
                       "on a.ass_in_codigo = c.ass_in_codigo where a.ass_bo_gestaorepasse = 'S')"));
    auto* f = criaJanela();
    // A complete, successful run at creation ends the program.
    EXPECT_TRUE(app->Terminated());
    EXPECT_EQ(integracao::Relatorio().codigoSaida(), 0);
    EXPECT_EQ(f->Execucao().FalhaConexao(), 0);
    EXPECT_TRUE(dialogos.dialogs.Messages.empty());

    // Each batched table: what was counted to insert is what landed, and staging was emptied of it.
    for (const auto& t : kTabelasPortal) {
        const QString descricao = QString::fromUtf8(t[1]);
        const auto inicio = sql(QStringLiteral("erp.db"),
                                QStringLiteral("select ifnull(log_st_texto,'') from opf_log_integracao where log_st_descricao = "
                                               "'Inicio da integração %1'").arg(descricao));
        ASSERT_EQ(inicio.size(), 1) << t[0];
        // The start row's text begins with the count, so "1523 registro(s) para inserir" gives
        // 1523; a NULL text reads as '' and gives 0.
        const int aInserir = inicio[0][0].section(QLatin1Char(' '), 0, 0).toInt();
        EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(t[0]))), aInserir) << t[0];
        EXPECT_EQ(sql(QStringLiteral("erp.db"), QStringLiteral("select log_st_texto from opf_log_integracao where log_st_descricao = "
                                                                "'Fim da integração %1'").arg(descricao))[0][0],
                  QStringLiteral("Inserido(s) %1 registro(s)").arg(aInserir));
    }
    EXPECT_GT(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from contrato")), 120);  // more than one batch
    // The amount arrives as the portal's decimal(15,2) column keeps it, and the data-borne text as data.
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from contrato where abs(vlr_contrato - 1234.57) < 1e-9")), 1);
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from contrato where lote_associativo = '1); drop table x; --'")), 1);
    EXPECT_GT(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_tmp_integra_ctos_retorno")), 0);
    EXPECT_GT(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_tmp_repassedashboard")), 0);

    const auto erp = sql(QStringLiteral("erp.db"), QStringLiteral("select log_st_descricao from opf_log_integracao order by log_in_codigo"));
    EXPECT_EQ(erp.first()[0], QStringLiteral("***Inicio da integração (Orvex -> Lumeira)***"));
    EXPECT_EQ(erp.last()[0], QStringLiteral("***Fim da integração (Orvex -> Lumeira)***"));
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao where log_st_descricao like '##%'")), 0);
    // The portal log holds exactly a start and an end row for Contrato, and the end row carries
    // the number of contracts copied.
    EXPECT_EQ(sql(QStringLiteral("portal.db"), QStringLiteral("select ifnull(tabela,'-'), atividade, ifnull(registros,'-') from log where tabela = 'Contrato'")),
              (QList<QStringList>{{QStringLiteral("Contrato"), QStringLiteral("INI"), QStringLiteral("-")},
                                  {QStringLiteral("Contrato"), QStringLiteral("FIM"),
                                   QString::number(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from contrato")))}}));

    for (TLabel* ok : {f->LbPopulaOK, f->lbCtosOK, f->LbBancosOK, f->LbCidadeOK, f->LbExecPrcSqlOK, f->LbRetornoOK, f->LbDashBoardOK})
        EXPECT_TRUE(ok->Visible()) << ok->Name().toStdString();
    EXPECT_FALSE(f->lbCtosX->Visible());

    QFile log(caminho(QStringLiteral("LogConexao.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2);
    // After the status label come the date of Now() and a space, then the time.
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Conexão com o Oracle     : OK      ") + rtl::DateToStr(rtl::Now()) + QLatin1Char(' ')));
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("Conexão com o SQL Server : OK      ")));
}

TEST_F(IntegradorTest, SemContratosDeGestaoDeRepasseNenhumaEtapaRoda) {
    criaBases(20);
    // With no association marked 'S', no contract qualifies and only the start, notice and end
    // rows are written.
    sql(QStringLiteral("erp.db"), QStringLiteral("update opf_associativo set ass_bo_gestaorepasse = 'N'"));
    auto* f = criaJanela();
    EXPECT_TRUE(app->Terminated());
    EXPECT_EQ(sql(QStringLiteral("erp.db"), QStringLiteral("select log_st_descricao, ifnull(log_st_texto, 'NULL') from opf_log_integracao order by log_in_codigo")),
              (QList<QStringList>{{QStringLiteral("***Inicio da integração (Orvex -> Lumeira)***"), QStringLiteral("NULL")},
                                  {QStringLiteral("Não foram encontrados contratos de Gestão de Repasses."), QStringLiteral("NULL")},
                                  {QStringLiteral("***Fim da integração (Orvex -> Lumeira)***"), QStringLiteral("NULL")}}));
    // The portal log receives two rows and no row for any table.
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from log")), 2);
    EXPECT_FALSE(f->LbPopulaOK->Visible());
}

TEST_F(IntegradorTest, ExclusaoDaStagingFalhaUmaVezSemDuplicarLinhas) {
    criaBases(200);
    // The first staging delete block of the contract copy fails once, after
    // its INSERT batch was committed on the portal.
    sql(QStringLiteral("erp.db"),
        QStringLiteral("create trigger falha_exclusao before delete on opf_tmp_integra_ctos "
                       "when not exists (select 1 from opf_log_integracao where log_st_descricao = '##Erro ao executar InsereIntegContrato') "
                       "begin select raise(abort, 'exclusao recusada'); end"));
    criaJanela();
    EXPECT_TRUE(app->Terminated());
    const auto erros = sql(QStringLiteral("erp.db"), QStringLiteral("select log_st_texto from opf_log_integracao where log_st_descricao = '##Erro ao executar InsereIntegContrato'"));
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0][0].contains(QStringLiteral("exclusao recusada")));
    // A single wait of 300,000 ms before the step was retried.
    EXPECT_EQ(relogio.clock.Sleeps, std::vector<unsigned>{300000});
    const int aInserir = sql(QStringLiteral("erp.db"), QStringLiteral("select log_st_texto from opf_log_integracao where log_st_descricao = 'Inicio da integração Tabela Contrato' order by log_in_codigo"))[0][0]
                             .section(QLatin1Char(' '), 0, 0).toInt();
    EXPECT_GT(aInserir, 120);
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from contrato")), aInserir);
    // No key appears twice, so the retry did not insert again the batch that was already
    // committed.
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from (select ifnull(contrato_nro,''), cod_bloco, unidade, cod_orvex from contrato group by 1, 2, 3, 4 having count(*) > 1)")), 0);
}

TEST_F(IntegradorTest, EtapaQueSempreFalhaEAbandonadaAposSetentaERetentativas) {
    criaBases(10);
    // Every insert into banco is refused, so each attempt at this step fails.
    sql(QStringLiteral("portal.db"), QStringLiteral("create trigger recusa before insert on banco begin select raise(abort, 'banco recusado'); end"));
    auto* f = criaJanela();
    EXPECT_TRUE(app->Terminated());
    // One wait after each of the 70 failed attempts.
    EXPECT_EQ(relogio.clock.Sleeps.size(), 70u);
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao where log_st_descricao = '##Erro ao executar InsereIntegBanco'")), 70);
    const auto final = sql(QStringLiteral("erp.db"), QStringLiteral("select log_st_texto from opf_log_integracao where log_st_descricao = "
                                                                     "'##Não foi possível executar o processo InsereIntegBanco. Foram realizadas 70 tentativas. A integração será abortada.'"));
    ASSERT_EQ(final.size(), 1);
    EXPECT_TRUE(final[0][0].contains(QStringLiteral("banco recusado")));
    EXPECT_TRUE(final[0][0].contains(QStringLiteral("Banco ")));
    const auto portal = sql(QStringLiteral("portal.db"), QStringLiteral("select atividade from log where tabela = 'Banco' and atividade like '###ERRO: %'"));
    ASSERT_EQ(portal.size(), 1);
    // The portal's error text is kept within 190 characters.
    EXPECT_LE(portal[0][0].size(), 190);
    // Abandoned: no end rows and no later step.
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao where log_st_descricao like '***Fim%'")), 0);
    // The step that would follow the bank copy never started.
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao where log_st_descricao = 'Inicio da integração Tabela Empreendimento'")), 0);
    EXPECT_FALSE(f->LbBancosOK->Visible());
    EXPECT_TRUE(f->LbBancosX->Visible());
    EXPECT_EQ(integracao::Relatorio().ultimoDesfecho(), integracao::DesfechoExecucao::Abandonada);
    EXPECT_EQ(integracao::Relatorio().codigoSaida(), 1);
}

TEST_F(IntegradorTest, TiqueQueComecariaOutraRodadaDuranteUmaRodadaEDescartado) {
    criaBases(10);
    escreveIni(QString());
    auto* f = criaJanela();
    criaBases(10);
    const QString udl = caminho(QStringLiteral("portal.udl")), fora = caminho(QStringLiteral("portal.udl.fora"));
    // With its data link file moved away, the portal fails the connection check.
    ASSERT_TRUE(QFile::rename(udl, fora));
    f->ArquivoIni(QStringLiteral("L"));
    CapturaInstrucoes cap;
    // The portal fails its connection check and is back for the first log write.
    cap.falha = [&](int, const Instrucao& i) {
        // Returning false injects no failure; the hook only puts the file back at the first
        // instruction sent to the ERP.
        if (!i.portal && QFile::exists(fora)) QFile::rename(fora, udl);
        return false;
    };
    int tiques = 0;
    // Every message pump during the run delivers a tick, as a running timer would.
    f->ProcessaMensagens = [&] {
        ++tiques;
        f->TimerTimer(f->Timer);
    };
    f->Bt_Exec_Integracao->Click();
    EXPECT_EQ(f->Execucao().FalhaConexao(), 1);
    EXPECT_GT(tiques, 10);
    EXPECT_EQ(f->ExecucoesTimer(), 0);  // no run started inside the run
    EXPECT_FALSE(f->FimPendente());
    // The run failed, so the program stays open for the hourly re-runs.
    EXPECT_FALSE(app->Terminated());
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao where log_st_descricao like '***Inicio%'")), 1);
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao where log_st_descricao like '***Fim%'")), 1);
}

TEST_F(IntegradorTest, FalhaDoSqlServerNaPartidaReexecutaPeloTimer) {
    criaBases(10);
    escreveIni(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n")
                   .arg(caminho(QStringLiteral("nao_existe.udl")), caminho(QStringLiteral("erp.udl"))));
    auto* f = criaJanela();
    // The failed connection at creation keeps the program open for the timer.
    EXPECT_FALSE(app->Terminated());
    EXPECT_EQ(f->Execucao().FalhaConexao(), 1);
    EXPECT_TRUE(dialogos.dialogs.Messages.empty());  // the connection tab shows nothing
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao where log_st_descricao = '##Erro ao conectar a base de dados SQL Server'")), 1);
    // Each simulated hour starts one re-run, counted by ExecucoesTimer.
    for (int hora = 1; hora <= 4; ++hora) {
        relogio.clock.Advance(3600000);
        EXPECT_EQ(f->ExecucoesTimer(), hora);
        EXPECT_FALSE(app->Terminated()) << hora;
    }
    relogio.clock.Advance(3600000);
    // The fifth hour ends the program without running again.
    EXPECT_TRUE(app->Terminated());
    // Started with both paths, nobody is there: no re-run's failure asked for a dialog.
    EXPECT_TRUE(dialogos.dialogs.Messages.empty());
    // The connection never came back: the program does not end as a success.
    EXPECT_EQ(integracao::Relatorio().codigoSaida(), 2);
    QFile log(caminho(QStringLiteral("LogConexao.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Five failures: the one at creation and those of the four hourly re-runs.
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(QStringLiteral("Conexão com o SQL Server : Falha   ")), 5);
}

TEST_F(IntegradorTest, ExecucoesNuncaSeAninham) {
    criaBases(10);
    escreveIni(QString());  // no paths: nothing runs at creation
    auto* f = criaJanela();
    criaBases(10);
    // Off the connection tab, a failed connection would show a dialog and stop the caller.
    f->PC_Integracao->SetActivePage(f->Ts_Integracao);
    f->ArquivoIni(QStringLiteral("L"));
    int chamadas = 0;
    bool terminouNoMeio = false;
    f->ProcessaMensagens = [&] {
        ++chamadas;
        f->Bt_Exec_Integracao->Click();  // a click while the run works
        f->TimerTimer(f->Timer);         // and an hourly tick, due to end the program
        terminouNoMeio = terminouNoMeio || app->Terminated();
    };
    f->Bt_Exec_Integracao->Click();
    EXPECT_GT(chamadas, 10);
    // The tick did not cut the run short, and was not lost: the program ends
    // once the run is done.
    EXPECT_FALSE(terminouNoMeio);
    EXPECT_TRUE(app->Terminated());
    // Ending the program also stops the timer.
    EXPECT_FALSE(f->Timer->Enabled());
    EXPECT_FALSE(f->Execucao().EmExecucao());
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao where log_st_descricao like '***Inicio%'")), 1);
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao where log_st_descricao like '***Fim%'")), 1);
}

// Two complete runs one after the other over the same data write the same
// values: every amount is stored as its column's declared scale keeps it, so
// the round trip through the portal and back changes nothing the second time.
TEST_F(IntegradorTest, DuasExecucoesSeguidasGravamOsMesmosValores) {
    criaBases(2000);
    criaJanela();
    ASSERT_TRUE(app->Terminated());
    ASSERT_EQ(integracao::Relatorio().codigoSaida(), 0);
    const auto primeira = dadosDoPar(dir.path());
    // A new application, not yet terminated, lets the second window run at creation just as the
    // first did.
    delete app;
    app = new ui::TApplication();
    criaJanela();
    ASSERT_TRUE(app->Terminated());
    ASSERT_EQ(integracao::Relatorio().codigoSaida(), 0);
    const auto segunda = dadosDoPar(dir.path());
    ASSERT_FALSE(primeira.value(QStringLiteral("portal.contrato")).isEmpty());
    // An empty text means the two snapshots of both bases match.
    EXPECT_EQ(diferenca(primeira, segunda), QString());
}
