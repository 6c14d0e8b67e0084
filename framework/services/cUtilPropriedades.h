// cUtilPropriedades: published properties read and written by name, with a
// typed routine per kind (the search for open forms is in cUtilJanelas).
// Names match without regard to case; a missing property is never an error.
#pragma once

#include "classes/Component.h"

#include <cstdint>

using rtl::String;


// Property names may go through object properties: "Font.Color".
bool ExistePropriedade(const classes::TObject* Obj, const String& Nome);

bool GetPropObjeto(const classes::TObject* Obj, const String& Nome, classes::TObject*& Valor);
// Ordinal of any property of that name (an object reference included); 0 when missing.
int64_t GetPropOrdinal(const classes::TObject* Obj, const String& Nome);
// True only when the ordinal value is exactly 1.
bool GetPropBoolean(const classes::TObject* Obj, const String& Nome);
// Text of any property of that name; '' when missing.
void GetPropTexto(const classes::TObject* Obj, const String& Nome, String& Valor);
bool GetPropEnum(const classes::TObject* Obj, const String& Nome, uint8_t& Valor);
bool GetPropString(const classes::TObject* Obj, const String& Nome, String& Valor);
bool GetPropInteger(const classes::TObject* Obj, const String& Nome, int& Valor);

void SetPropObjeto(classes::TObject* Obj, const String& Nome, classes::TObject* Valor);
void SetPropEnum(classes::TObject* Obj, const String& Nome, uint8_t Valor);
void SetPropString(classes::TObject* Obj, const String& Nome, const String& Valor);
// Integer, character, enumeration, set and wide-character properties take the
// value; object properties take it as an object reference.
void SetPropOrdinal(classes::TObject* Obj, const String& Nome, int64_t Valor);
void SetPropFloat(classes::TObject* Obj, const String& Nome, double Valor);

// The object's class or an ancestor has that name (case-insensitive).
bool HerdaDeClasse(const classes::TObject* Obj, const String& NomeClasse);
