#pragma once
// Conditions of the maintenance forms' search and their splice into a
// provider's SQL text. The form keeps the lists; these routines only build text.

#include "rtl/Classes.h"
#include "rtl/Variant.h"

using rtl::String;

// Condition codes, the order of the search's condition combo.
enum TCondicaoProcurar : uint8_t {
    cpIniciaCom = 0,   // "que Inicie com"
    cpIgual = 1,       // "Igual a"
    cpContem = 2,      // "que Contenha"
    cpMaior = 3,       // "Maior que"
    cpMenor = 4,       // "Menor que"
    cpMaiorIgual = 5,  // "Maior ou Igual a"
    cpMenorIgual = 6,  // "Menor ou Igual a"
    cpDiferente = 7,   // "Diferente de"
    cpNaoContem = 8,   // "que Não Contenha"
    cpEntre = 9,       // "Entre"
};

// Kind of the searched field, from the type code after ";" in a field item
// ("S" text, "D" date, "M" memo, "F" and "I" numeric, anything else untyped).
struct TTipoCampoProcurar {
    bool CampoTexto = false;
    bool CampoData = false;
    bool CampoMemo = false;
    bool CampoNumerico = false;
};
TTipoCampoProcurar TipoCampoProcurar(const String& CodigoTipo);

// Appends the condition line for Coluna to Condicoes. Presenca matters for
// numeric fields only: empty means no value was typed, which turns equality
// into a null test. A numeric condition that needs a value and has none adds
// no line (an empty line would leave a dangling AND in the finished SQL).
// Returns true when the value stored for Parametro is to be compared in upper
// case (see AjustaValorProcurar).
bool MontaFiltroProcurar(rtl::TStrings& Condicoes, const TTipoCampoProcurar& Tipo, const String& Coluna,
                         const String& Parametro, uint8_t Condicao, const String& Presenca);

// Upper-cases a parameter value that MontaFiltroProcurar said is compared in
// upper case: always for "starts with", "contains" and "does not contain";
// for equality only when the value is not a floating-point or currency number.
void AjustaValorProcurar(rtl::Variant& Valor, uint8_t Condicao, bool EmMaiusculas);

// The provider's SQL with the conditions added to each top-level part of a
// union, between the markers, before the part's ORDER BY / GROUP BY /
// CONNECT BY / START WITH tail. Conditions that are all blank leave the SQL
// as it came. A part whose own WHERE holds a top-level OR has that condition
// parenthesised, so the filter narrows the whole of it.
String InsereFiltroProcurar(const String& SQLProvider, const rtl::TStrings& Condicoes);
// A query without its closing clauses whose top-level WHERE condition holds a
// top-level OR, with that condition put in parentheses (on a line of its own
// for the closing one), so that a condition added with AND narrows all of it.
// Any other query comes back as it is.
String AgrupaCondicaoComOr(const String& Consulta);

