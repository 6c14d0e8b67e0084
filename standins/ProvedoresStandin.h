// The providers of the application-server stand-in, served from SQLite: the
// ERP's global table OXGLO.GLO_CONFIG and a few sample ERP tables (keys, a
// sequence, a foreign key, a lookup target), data packets with field metadata,
// paging, apply of deltas in one transaction with refused rows, the lookup
// commands and the numbered requests that deal with providers.
//
// Providers: registered by name (AdicionaProvedor), or made on request by
// opcode 9 and released by opcode 10:
//   [9, "PR_OXFASTSCRIPT_", owner, table]       -> new provider name (SELECT * of the table)
//   [9, "PR_OXFASTSCRIPT_", owner, table, sql]  -> new provider name for that SQL
//   [9, name]                                   -> [name, SQL text] of a registered provider; for a
//                                                  provider made on request, a new copy's name and SQL
//   [10, name]                                  -> Null; unknown names ignored
//   [56, name, owner, table, sql]               -> Null; the provider's SQL changes (an open
//                                                  cursor stays while the SQL is the same); a
//                                                  provider of another table is refused as unknown
// Names made on request are never handed out twice, also across restarts on the same file.
//   [1, branch, table code, text, date, sign]   -> [padrão, number] from OXGLO.GLO_PADRAO
// Lookup commands, AS_DataRequest on a provider, answered with data packets:
//   ["E", params, field, value, keys]   one row, field EXISTE: count of rows with field = value
//   ["P", params, "A;B", text]          rows where the first field of the list that matches equals the text
//   ["L", params, "A;B", values]        the row of that key (values an array when several)
//   ["M", params, "A;B", ""]            one row, field MAXIMO: the maximum of the last field
//   ["S", sequence, ""]                 one row, field NEXTVAL: the sequence's next value
//   ["SQLAtual"]                        the provider's SQL text as it stands now
// Field attributes of the packets: DISPLAYLABEL, PrimaryKey, ForeingKey,
// TableSource and FieldNameFK (the lookup target), Protegido, Habilitado,
// Required; key fields carry pfInKey, required ones the required flag.
#pragma once

#include "data/DataPacket.h"
#include "rtl/Variant.h"

#include <map>
#include <memory>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace standins {

using rtl::String;
using rtl::Variant;

class ProvedoresStandin {
public:
    static constexpr const char* PrefixoFastScript = "PR_OXFASTSCRIPT_";
    static constexpr const char* ProvedorConfig = "Pr_Config_";
    static constexpr int RegistrosExemplo = 250;  // rows of OXGLO.GLO_PESSOA

    // An empty file name keeps every schema in memory.
    explicit ProvedoresStandin(const String& arquivo = String());
    ~ProvedoresStandin();
    ProvedoresStandin(const ProvedoresStandin&) = delete;
    ProvedoresStandin& operator=(const ProvedoresStandin&) = delete;

    // A provider reachable by name; the table is the one its changes go to.
    void AdicionaProvedor(const String& nome, const String& owner, const String& tabela, const String& sql);
    // Providers alive now (registered and made on request), in creation order.
    QStringList Provedores() const;
    // Forgets every provider, as a restarted server does; the data stays.
    void EsqueceProvedores();

    // Runs statements directly (test set-up: rows, triggers that refuse changes).
    void Executa(const String& sql);
    // The first column of the first row, Null when there is none.
    Variant Consulta(const String& sql);
    // Every row of a query as a data packet (parameters by name, as a provider's).
    Variant Pacote(const String& sql, const Variant& params = Variant());
    // Reads a table's columns again at its next use (after its columns changed).
    void EsqueceTabela(const String& owner, const String& tabela);
    // Each page of the database files read through the memory they are
    // mapped to, as a server that has served a while has them; the bytes read.
    qint64 AquecePaginas();

    // The numbered requests above (the whole request array).
    Variant Opcode(const Variant& pedido);
    // A lookup command sent to a provider.
    Variant Comando(const String& provedor, const Variant& dados);

    // The application-server interface.
    Variant GetRecords(const String& provedor, int count, int& recsOut, int options, const String& commandText,
                       const Variant& params);
    Variant ApplyUpdates(const String& provedor, const Variant& delta, int maxErrors, int& errorCount);
    // A data form's combined apply: Provedores lists "provider,server;" per
    // delta, Deltas holds the packets in that order (unassigned elements and a
    // final Null after them). All or nothing: a refused row undoes every
    // packet and raises its message with the provider's name.
    void ApplyUpdatesCombinado(const String& Provedores, const Variant& Deltas);
    void Execute(const String& provedor, const String& commandText, const Variant& params);
    Variant GetParams(const String& provedor);
    Variant RowRequest(const String& provedor, const Variant& row);
    Variant ProviderNames() const;

private:
    struct Adiantado;
    struct Coluna;
    struct Provedor;
    struct Tabela;
    Provedor& provedor(const String& nome);
    const Tabela& tabela(const String& owner, const String& nome);
    String novoProvedor(const String& owner, const String& tabela, const String& sql);
    sqlite3_stmt* prepara(const String& sql, const Variant& params);
    // Up to count rows (all when negative) as a packet; lidas gets how many.
    // Rows read ahead (antes) go first; fins gets where the rows begin, then where each ends.
    Variant le(sqlite3_stmt* st, const Provedor* p, int count, bool& temLinha, int64_t& proximoId, int* lidas = nullptr,
               Adiantado* antes = nullptr, std::vector<qsizetype>* fins = nullptr);
    Variant pacote(const String& sql, const Variant& params, const Provedor* p);
    // The provider's cursor opened anew on sql (first row read).
    void abre(Provedor& p, const String& sql, const Variant& params);
    void agendaLeitura(const Provedor& p, int count);
    void adianta(const String& nome, uint64_t geracao, int count);
    // Reads the open cursor on into its rows read ahead, count rows a packet, until it holds alvo of them.
    void leAdiante(Provedor& p, size_t alvo, int count);
    // Before a write: every open cursor reads the rest of its rows, so that it
    // gives the rows of its query as they stood when it was opened.
    void preservaCursores();
    void mapeiaArquivos();
    Variant padrao(const Variant& pedido);

    sqlite3* db_ = nullptr;
    mutable std::recursive_mutex lock_;
    std::map<QString, std::unique_ptr<Provedor>> provedores_;  // by upper-cased name
    QStringList ordem_;
    std::map<QString, std::unique_ptr<Tabela>> tabelas_;  // "OWNER.TABLE"
    // Names of providers made on request go on from the last run's: the
    // server never hands out a name twice, so a client still holding one from
    // before a restart is told it is unknown instead of reaching another
    // client's provider. Numbers are reserved in the file a block at a time.
    void reservaNomes();
    int64_t seq_ = 0;
    int64_t reservado_ = 0;  // the last number reserved
    uint64_t versaoTabelas_ = 0;  // moves when a table's columns are to be read again
};

}  // namespace standins
