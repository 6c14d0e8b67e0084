#pragma once
// Builds the emulated ERP and portal databases (SQLite files) with sample data.

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

namespace dbgen {

struct Procedimento {
  QString nome;        // as called, e.g. "pck_opf_integracao.prc_opf_integra_ctos"
  QString parametros;  // comma-separated names, empty for none
  QString corpo;       // SQLite statements separated by ";"
};

struct OpcoesGeracao {
  qint64 contratos = 50;
  quint64 semente = 1;
};

class ErroGeracao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The SQLite DDL of each emulated database: the real server's scripts (db/oracle, db/sqlserver,
// embedded at build time) as the emulation translates them, and what the emulated file adds.
QString scriptErp();
QString scriptPortal();

// Procedure bodies stored in ox_procedimento of each database.
QList<Procedimento> procedimentosErp();
QList<Procedimento> procedimentosPortal();

// Splits a text of "-- @procedimento name(params)" sections into procedures.
QList<Procedimento> lerProcedimentos(const QString& texto);

// The .udl file of an emulated database: UTF-16LE with BOM, "[oledb]" section.
// dialeto is "Oracle" or "SQLServer"; arquivoDb is written as given.
QByteArray conteudoUdl(const QString& arquivoDb, const QString& dialeto);

// Creates (replacing) pasta/erp.db, pasta/portal.db, pasta/erp.udl and pasta/portal.udl
// and fills the ERP source tables. Throws ErroGeracao on any failure.
void gerarBases(const QString& pasta, const OpcoesGeracao& opcoes = {});

}  // namespace dbgen
