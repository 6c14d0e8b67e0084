/*
 * Gives EOxROException its wire form as two named fields, and a dispatcher hook that rebuilds each
 * failure the dispatcher reports from a fresh instance, replacing the error's class name and all
 * its fields.
 */
#include "cOxROException.h"

void EOxROException::WriteFields(remoting::FieldList& out) const {
    out = {{QStringLiteral("ErrorCode"), rtl::Variant(ErrorCode)},
           {QStringLiteral("ErrorMessage"), rtl::Variant(ErrorMessage)}};
}

void EOxROException::ReadFields(const remoting::FieldList& in) {
    Fields = in;
    // A missing or null ErrorCode reads as 0; the whole incoming list is kept in Fields first.
    ErrorCode = Field(QStringLiteral("ErrorCode")).IsEmptyOrNull() ? 0 : Field(QStringLiteral("ErrorCode")).AsInteger();
    ErrorMessage = rtl::VarToStr(Field(QStringLiteral("ErrorMessage")));
}

void RegistraOxROException() { remoting::RegisterExceptionClass<EOxROException>(); }

void DesregistraOxROException() { remoting::UnregisterExceptionClass(QStringLiteral("EOxROException")); }

void ConverteErroOxRO(remoting::RemoteError& Erro) {
    EOxROException e(Erro.Message, Erro.Message, 0);
    Erro.ClassName = e.ClassName();
    Erro.Fields.clear();
    e.WriteFields(Erro.Fields);
}

void InstalaErroOxRO(remoting::Dispatcher& Dispatcher) { Dispatcher.OnError = ConverteErroOxRO; }
