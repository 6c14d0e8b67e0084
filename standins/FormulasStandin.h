// The numbered requests of the per-form scripts and of the window
// information, answered from the stand-in's tables:
//   [508, form]            -> [title, system code, system name] of OXGLO.GLO_JANELA
//                             (empty texts and 0 for an unknown form)
//   [510]                  -> Null; OXGLO.GLO_FORMULA gains FOR_CH_STATUS when it lacks it
//   [543, 60, padrão, name] -> packet of the OXGLO.GLO_FORMULA rows of table 60, that
//                             padrão and that name (FOR_ST_NOME compared as stored)
//   [544, 60, padrão, name] -> the texts of the scripts linked to name: the rows named
//                             name + "_" + anything, by code, joined with line feeds
#pragma once

namespace standins {

class AppServerStandin;

// Adds the table of windows with sample rows, the organisations' fantasy
// names (ORG_ST_FANTASIA, "Orvex " + ORG_ST_NOME) and the answers above.
void AdicionaRespostasFormulas(AppServerStandin& Servidor);

}  // namespace standins
