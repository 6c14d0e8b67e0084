#include "FormulasStandin.h"

#include "AppServerStandin.h"
#include "data/DBClient.h"

namespace standins {

namespace {

// CREATE IF NOT EXISTS and INSERT OR IGNORE let this run against a file from an earlier run:
// existing rows keep their values.
const char* const kJanelas = R"SQL(
CREATE TABLE IF NOT EXISTS OXGLO.GLO_JANELA (JAN_IN_CODIGO NUMBER(9) NOT NULL PRIMARY KEY,
  JAN_ST_TITULO VARCHAR(100), SIS_IN_CODIGO NUMBER(9));
INSERT OR IGNORE INTO OXGLO.GLO_JANELA VALUES (1111, 'Listagem', 1), (210, 'Cadastro de Clientes', 1),
  (320, 'Pedidos de Compra', 2);
)SQL";

// Null and Empty both read as the empty text.
String texto(const Variant& v) { return v.IsNull() || v.IsEmpty() ? String() : v.AsString(); }

}  // namespace

void AdicionaRespostasFormulas(AppServerStandin& Servidor) {
    ProvedoresStandin* pv = Servidor.Provedores();
    if (!pv) return;
    pv->Executa(QString::fromUtf8(kJanelas));
    if (pv->Consulta(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('GLO_ORGANIZACAO', 'OXGLO') "
                                    "WHERE name = 'ORG_ST_FANTASIA'"))
            .AsInteger() == 0) {
        pv->Executa(QStringLiteral("ALTER TABLE OXGLO.GLO_ORGANIZACAO ADD COLUMN ORG_ST_FANTASIA VARCHAR(60)"));
        pv->Executa(QStringLiteral("UPDATE OXGLO.GLO_ORGANIZACAO SET ORG_ST_FANTASIA = 'Orvex ' || ORG_ST_NOME"));
    }
    pv->AdicionaProvedor(QStringLiteral("Pr_FormsCache_"), QStringLiteral("OXGLO"), QStringLiteral("GLO_FORMULA"),
                         QStringLiteral("SELECT * FROM OXGLO.GLO_FORMULA WHERE FOR_TAB_IN_CODIGO = :T AND "
                                        "FOR_PAD_IN_CODIGO = :P AND FOR_ST_NOME = :N ORDER BY FOR_IN_CODIGO"));
    // A missing argument becomes an empty Variant instead of an out-of-range index: arg of [508,
    // 210] at index 3 gives Empty.
    auto arg = [](const Variant& pedido, int i) {
        return i < pedido.Count() ? pedido[pedido.LowBound() + i] : Variant();
    };
    Servidor.SetResposta(508, [pv, arg](const Variant& pedido) {
        // The form code is formatted into the SQL as an integer. An unknown form yields Null title
        // and system, answered as '' and 0.
        const int janela = arg(pedido, 1).AsInteger();
        const Variant titulo =
            pv->Consulta(QStringLiteral("SELECT JAN_ST_TITULO FROM OXGLO.GLO_JANELA WHERE JAN_IN_CODIGO = %1").arg(janela));
        const Variant sistema =
            pv->Consulta(QStringLiteral("SELECT SIS_IN_CODIGO FROM OXGLO.GLO_JANELA WHERE JAN_IN_CODIGO = %1").arg(janela));
        // With no system row, code 0 is looked up, and the resulting Null name is answered as ''.
        const Variant nome = pv->Consulta(QStringLiteral("SELECT SIS_ST_NOME FROM OXGLO.GLO_SISTEMA WHERE SIS_IN_CODIGO = %1")
                                              .arg(sistema.IsNull() ? 0 : sistema.AsInteger()));
        return Variant::Of({Variant(texto(titulo)), Variant(sistema.IsNull() ? 0 : sistema.AsInteger()), Variant(texto(nome))});
    });
    Servidor.SetResposta(510, [pv](const Variant&) {
        const bool tem = pv->Consulta(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('GLO_FORMULA', 'OXGLO') "
                                                     "WHERE name = 'FOR_CH_STATUS'"))
                             .AsInteger() > 0;
        if (!tem) {
            pv->Executa(QStringLiteral("ALTER TABLE OXGLO.GLO_FORMULA ADD COLUMN FOR_CH_STATUS CHAR(1)"));
            // The cached column list is dropped so the next packet header of GLO_FORMULA includes
            // the new column.
            pv->EsqueceTabela(QStringLiteral("OXGLO"), QStringLiteral("GLO_FORMULA"));
        }
        return Variant::Null();
    });
    Servidor.SetResposta(543, [pv, arg](const Variant& pedido) {
        // The values bind to the named parameters :T, :P and :N of the provider's query, so the
        // name needs no quoting here.
        const Variant params = Variant::Of({Variant::Of({Variant(QStringLiteral("T")), Variant(arg(pedido, 1).AsInteger())}),
                                            Variant::Of({Variant(QStringLiteral("P")), Variant(arg(pedido, 2).AsInteger())}),
                                            Variant::Of({Variant(QStringLiteral("N")), Variant(texto(arg(pedido, 3)))})});
        int lidas = 0;
        // grReset and grMetaData reopen the cursor with these parameters on each request. A count
        // of -1 puts every matching row in the one packet.
        return pv->GetRecords(QStringLiteral("Pr_FormsCache_"), -1, lidas, data::grReset | data::grMetaData, String(), params);
    });
    Servidor.SetResposta(544, [pv, arg](const Variant& pedido) {
        // Single quotes are doubled because the name is spliced into an SQL string literal.
        const String nome = texto(arg(pedido, 3)).replace(QLatin1Char('\''), QStringLiteral("''"));
        // The prefix test takes size+1 characters and compares them with name plus '_'. For CALC
        // it matches CALC_1 and CALC_X but not CALC or CALCX. GROUP_CONCAT over the ordered
        // subquery joins the texts with char(10), and no match gives Null, answered as ''.
        const Variant r = pv->Consulta(
            QStringLiteral("SELECT GROUP_CONCAT(FOR_ST_FORMULA, char(10)) FROM (SELECT FOR_ST_FORMULA FROM OXGLO.GLO_FORMULA "
                           "WHERE FOR_TAB_IN_CODIGO = %1 AND FOR_PAD_IN_CODIGO = %2 AND substr(FOR_ST_NOME, 1, %3) = '%4' "
                           "ORDER BY FOR_IN_CODIGO)")
                .arg(arg(pedido, 1).AsInteger())
                .arg(arg(pedido, 2).AsInteger())
                .arg(nome.size() + 1)
                .arg(nome + QLatin1Char('_')));
        return Variant(texto(r));
    });
}

}  // namespace standins
