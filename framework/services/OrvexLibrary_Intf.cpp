/*
 * Gives the login service's session variables a wire form and sends the login requests.
 * TVariaveisStruct converts itself to and from a remoting struct value with the fields Nome and
 * Valor. TVariaveisStructArray keeps its items already converted inside one array value, so
 * ToValue returns that value by reference with no conversion step. InicializaOrvexLibrary
 * registers both type names once, and the constructors and ToValue that build such values call it
 * first.
 */
#include "OrvexLibrary_Intf.h"

#include <mutex>

using remoting::Value;

void InicializaOrvexLibrary() {
    static std::once_flag once;
    // call_once runs the lambda a single time, even when several threads arrive together. The
    // struct is registered first because the array registration names it as the element type.
    std::call_once(once, [] {
        remoting::RegisterStructType(QString::fromLatin1(TVariaveisStruct::TypeName),
                                     {{QStringLiteral("Nome"), QStringLiteral("String")},
                                      {QStringLiteral("Valor"), QStringLiteral("Variant")}});
        remoting::RegisterArrayType(QString::fromLatin1(TVariaveisStructArray::TypeName),
                                    QString::fromLatin1(TVariaveisStruct::TypeName));
    });
}

Value TVariaveisStruct::ToValue() const {
    InicializaOrvexLibrary();
    Value v = Value::Struct(QString::fromLatin1(TypeName));
    v.Field(QStringLiteral("Nome")) = Value(Nome);
    v.Field(QStringLiteral("Valor")) = Value(Valor);
    return v;
}

TVariaveisStruct TVariaveisStruct::FromValue(const Value& v) {
    return TVariaveisStruct{v.Field(QStringLiteral("Nome")).AsVariant().AsString(),
                            v.Field(QStringLiteral("Valor")).AsVariant()};
}

TVariaveisStructArray::TVariaveisStructArray() {
    InicializaOrvexLibrary();
    items_ = Value::Array(QString::fromLatin1(TypeName));
}

TVariaveisStruct TVariaveisStructArray::Item(int Index) const { return TVariaveisStruct::FromValue(items_.Item(Index)); }

void TVariaveisStructArray::SetItem(int Index, const TVariaveisStruct& Item) { items_.Item(Index) = Item.ToValue(); }

int TVariaveisStructArray::Add(const TVariaveisStruct& Item) {
    items_.Add(Item.ToValue());
    // Returns the index of the appended item: with 3 items already present, Add returns 3.
    return items_.Count() - 1;
}

void TVariaveisStructArray::Delete(int Index) { items_.Delete(Index); }

void TVariaveisStructArray::Resize(int Count) { items_.Resize(Count); }

void TVariaveisStructArray::Assign(const TVariaveisStructArray& Source) {
    items_.Clear();
    // Each source item is decoded to a struct and encoded again through Add, rather than taken as
    // a raw value.
    for (int i = 0; i < Source.Count(); ++i) Add(Source.Item(i));
}

TVariaveisStructArray TVariaveisStructArray::FromValue(const Value& v) {
    TVariaveisStructArray a;
    // Goes through Add, so every item is re-encoded as this program's TVariaveisStruct, whatever
    // type name v's items carried.
    for (const Value& item : v.Items()) a.Add(TVariaveisStruct::FromValue(item));
    return a;
}

TLoginService_Proxy::TLoginService_Proxy(std::shared_ptr<remoting::Channel> Canal) : client_(std::move(Canal)) {
    // Registers the types so that they exist before this proxy sends its first request.
    InicializaOrvexLibrary();
}

void TLoginService_Proxy::Login(int pUserId, const String& pUserName, const String& pPassword,
                                const TVariaveisStructArray& pVariaveis) {
    remoting::Params p;
    p.Add(QStringLiteral("pUserId"), pUserId);
    p.Add(QStringLiteral("pUserName"), pUserName);
    p.Add(QStringLiteral("pPassword"), pPassword);
    // The array goes as its whole remoting value, with its struct items inside.
    p.Add(QStringLiteral("pVariaveis"), pVariaveis.ToValue());
    client_.Call(QString::fromLatin1(ServicoLoginService), QStringLiteral("Login"), p);
}

void TLoginService_Proxy::Logout() { client_.Call(QString::fromLatin1(ServicoLoginService), QStringLiteral("Logout")); }

bool TLoginService_Proxy::ServerEmUso() {
    // Only ServerEmUso reads a reply; Login and Logout ignore theirs.
    return client_.CallResult(QString::fromLatin1(ServicoLoginService), QStringLiteral("ServerEmUso")).AsVariant().AsBoolean();
}
