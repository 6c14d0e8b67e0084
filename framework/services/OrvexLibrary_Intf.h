// The application server's login service ("LoginService" of "OrvexLibrary")
// and the session-variable structures its login carries.
#pragma once

#include "remoting/Client.h"
#include "remoting/Types.h"

#include <memory>

using rtl::String;

inline constexpr const char* LibraryName_OrvexLibrary = "OrvexLibrary";
inline constexpr const char* IID_ILoginService = "{BD3CD830-1B6B-407D-8F2A-2084DFAE7CBF}";
inline constexpr const char* ServicoLoginService = "LoginService";

// One session variable: Nome, then Valor.
struct TVariaveisStruct {
    static constexpr const char* TypeName = "TVariaveisStruct";
    String Nome;
    rtl::Variant Valor;

    remoting::Value ToValue() const;
    static TVariaveisStruct FromValue(const remoting::Value& v);
};

// The list of session variables sent with a login. A bad index raises
// "Array index out of bounds (%d)." ("Invalid index %d" on delete).
class TVariaveisStructArray {
public:
    static constexpr const char* TypeName = "TVariaveisStructArray";
    TVariaveisStructArray();

    int Count() const { return items_.Count(); }
    TVariaveisStruct Item(int Index) const;
    void SetItem(int Index, const TVariaveisStruct& Item);
    int Add(const TVariaveisStruct& Item);  // the new item's index
    void Delete(int Index);
    void Resize(int Count);  // new items are empty
    void Clear() { items_.Clear(); }
    void Assign(const TVariaveisStructArray& Source);

    const remoting::Value& ToValue() const { return items_; }
    static TVariaveisStructArray FromValue(const remoting::Value& v);

private:
    remoting::Value items_;
};

// Registers both types so they can travel; runs once.
void InicializaOrvexLibrary();

class ILoginService {
public:
    virtual ~ILoginService() = default;
    virtual void Login(int pUserId, const String& pUserName, const String& pPassword,
                       const TVariaveisStructArray& pVariaveis) = 0;
    virtual void Logout() = 0;
    virtual bool ServerEmUso() = 0;
};

// One request per call, parameters by name in the interface's order.
class TLoginService_Proxy : public ILoginService {
public:
    explicit TLoginService_Proxy(std::shared_ptr<remoting::Channel> Canal);
    void SetChannel(std::shared_ptr<remoting::Channel> Canal) { client_.SetChannel(std::move(Canal)); }

    void Login(int pUserId, const String& pUserName, const String& pPassword,
               const TVariaveisStructArray& pVariaveis) override;
    void Logout() override;
    bool ServerEmUso() override;

private:
    remoting::Client client_;
};
