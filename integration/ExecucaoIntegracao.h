// The integration run apart from any window: both connections, the steps with
// their retry, the logs of both databases, and what a run carries from one
// attempt of a step to the next. Whoever shows the run implements
// AcompanhaExecucao; the run itself knows no widget.
#pragma once

#include "AcompanhaExecucao.h"
#include "ConjuntoTextos.h"
#include "Etapas.h"
#include "TravaBases.h"
#include "ado/ADODB.h"

#include <unordered_map>
#include <vector>

namespace integracao {

using rtl::String;

struct Coluna;
struct DefLote;
struct DefRecarga;

// Conexao.ini beside the program: the two .udl paths and the two options
// (anything but "N" leaves an option on).
String ArquivoConexaoIni();
// exigeArquivo: a missing file is an error (during a run), not empty paths.
ParametrosExecucao LeConexaoIni(bool exigeArquivo);
void GravaConexaoIni(const ParametrosExecucao& p);

class ExecucaoIntegracao : public classes::TComponent {
    OX_OBJECT(ExecucaoIntegracao, classes::TComponent)
public:
    explicit ExecucaoIntegracao(AcompanhaExecucao& acompanhamento, classes::TComponent* AOwner = nullptr);
    ~ExecucaoIntegracao() override;

    ado::TADOConnection* Conecta_SQLServer;
    ado::TADOConnection* Conecta_Oracle;
    ado::TADOQuery* Qr_SQl_Temp_;
    ado::TADOQuery* Cl_Temp_;
    ado::TADOQuery* Cl_TempDel_;

    // A whole run: connections, start rows, every step with its retry, end
    // rows. Does nothing while a run is under way (a click or tick that
    // arrives while the run processes its messages).
    void Executa();

    // Connections and statements
    void ConectarOracle();
    void ConectarSQLServer();
    // Checks both paths and opens both connections, Oracle first.
    void ConectaBases();
    void ReconectaOracle();
    void ReconectaSQLServer();
    void ExecutaSQLOracle(const String& Sql, bool Bloco);
    void ExecutaSQLServer(const String& Sql);
    int TotalInserirOracle(const String& Tabela);
    int TotalInseridoSQLServer(const String& Tabela);
    void GravaLogConexao(const String& Linha);

    // Logs
    int ProximoCodigoLog();
    void GravaLogInicioOracle(const String& Descricao, int Quantidade);
    void GravaLogFimOracle(const String& Descricao, int Quantidade);
    void GravaLogErroOracle(const String& Descricao, const String& Texto);
    void GravaLogErroConexao(const String& Banco, const String& Texto);
    void GravaLogInicioSQLServer(const String& Tabela);
    void GravaLogFimSQLServer(const String& Tabela, int Quantidade);
    void GravaLogErroSQLServer(const String& Tabela, const String& Texto);

    // Steps
    void ExecutaProcesso(const String& Processo);
    void OcultaIndicadores();
    bool ExisteContratoRepasse();
    void LimpaTabelas();
    void ExecutaProcedureOracle(const String& Procedimento);
    void LimpaTabelasSQLServer();
    void ExecutaProcRetorno();
    // One step of the run, once, as the run takes it (no retry).
    void ExecutaEtapa(const String& chave);

    unsigned char FalhaConexao() const { return FalhaConexao_; }
    const String& UltimaMensagemErro() const { return UltimaMensagemErro_; }
    bool EmExecucao() const { return emExecucao_; }
    // Some run of the process is under way (the signal watcher leaves the
    // signal to it).
    static bool HaExecucaoEmCurso();

private:
    AcompanhaExecucao& acompanhamento_;

    void conectar(bool oracle);
    // Reads Conexao.ini again; whoever shows the run shows what it read.
    void releParametros();
    void reconectar(bool oracle);
    // Keeps the statement's failure text and raises it.
    [[noreturn]] void falhaInstrucao(const rtl::Exception& e, const String& Sql);
    [[noreturn]] void falhaComTexto(const String& texto);
    void enviaAoPortal(const String& sql, const QString& espera);
    void gravaLogOracle(const String& descricao, const String& textoSql);
    void gravaLogSQLServer(const String& tabela, const String& atividade, const String& registros);
    // The ERP start row of a copy whose staging table is counted.
    void inicioComFonte(const QString& descricao, const QString& tabela);
    static QString descricaoLog(const Etapa& e);
    static QString rotuloLog(const Etapa& e);
    void comecoDaEtapa();
    void inicioDaEtapa(const Etapa& e);
    void fimDaEtapa(const Etapa& e);
    void marca(int linha);
    int linhaDoProcesso(const String& processo) const;
    void executaRodada();
    bool passoAtual(const String& processo);
    void travaBases();

    void executaEtapa(const Etapa& e);
    void recarga(const Etapa& e, const DefRecarga& d);
    void copiaCidade(const Etapa& e);
    void executaProcedurePortal(const Etapa& e);
    void copiaRetorno(const Etapa& e);
    void copiaDashboard(const Etapa& e);
    void copiaParaErp(const QStringList& select, const QString& tabela, const std::vector<Coluna>& cols,
                      bool depoisProcRetorno);

    // The batched copy: staging rows to the portal, 120 a batch, each batch's
    // staging rows then deleted.
    using Impressao = ContagemTextos::Impressao;
    struct LinhaLote {
        QString insert;
        QString del;
        QString chave;         // key field's text, for the row error
        Impressao impressao;   // of insert
        Impressao apagar;      // of the values the delete matches on
        bool novo;             // its INSERT is in this batch's text
        bool gravada = false;  // that batch is committed to the portal
    };
    // One attempt of a copy: the batch being built, the rows whose delete
    // block has succeeded since the staging rows were read (by the values
    // their delete matches on), and the INSERTs queued but not yet committed.
    struct TentativaLote {
        std::vector<LinhaLote> lote;
        ConjuntoTextos apagadas;
        ContagemTextos naFila;
        // No earlier attempt of the step read the whole of staging: this one
        // sends every row it reads, and counts them.
        bool contando = false;
        bool linhaAtualNoLote = false;  // the cursor's current row is in lote (or flushed)
    };
    void copiaLote(const Etapa& e, const DefLote& d);
    void leLote(const DefLote& d, TentativaLote& t, int linha);
    void acrescentaLote(TentativaLote& t, LinhaLote&& l);
    void descarregaLote(TentativaLote& t);
    void guardaDevidas(const DefLote& d, const TentativaLote& t);
    [[noreturn]] void erroLinhaLote(const DefLote& d, const TentativaLote& t, const rtl::Exception& e, const QString& chave);
    // Rows of this kind the portal still lacks, besides those queued now.
    int falta(const TentativaLote& t, const Impressao& i) const;
    void limpaContagens();

    String UltimaMensagemErro_;
    String SqlInsert;
    String SqlDelete;
    unsigned char FalhaConexao_ = 0;
    int QtdeInserida = 0;
    int QtdeLote = 0;
    bool emExecucao_ = false;
    // What a batched copy hands from a failed attempt to the next one of the
    // same step; empty outside ExecutaProcesso, so a copy run on its own
    // starts afresh.
    bool emProcesso_ = false;
    // The step's rows counted by their INSERT text: those its first whole
    // reading of staging found, and those committed to the portal since. A
    // later attempt sends a row only while the portal still lacks one of its
    // kind, so what stays in staging after being copied (a delete that did
    // not match) is never sent twice, whatever the delete looked like.
    ContagemTextos lidas_;
    bool lidasCompletas_ = false;
    ContagemTextos gravadas_;
    // Rows not yet in the portal whose staging rows may be gone (a delete of
    // the same key ran): a retry no longer reads them, so it sends them from
    // here. Kept until the counts say the portal holds them.
    struct LinhaDevida {
        QString insert;
        QString del;
        QString chave;  // key field's text, for the row error
        Impressao apagar;
    };
    std::unordered_map<Impressao, LinhaDevida, ImpressaoEspalha> devidas_;
    // Held from the first run on, while the engine lives.
    TravaBases trava_;
};

// The longest beginning of s whose UTF-8 takes at most bytes bytes: the ERP's
// text columns are sized in bytes, and accented or CJK text takes two or
// three per character.
QString cortaUtf8(const QString& s, int bytes);

}  // namespace integracao
