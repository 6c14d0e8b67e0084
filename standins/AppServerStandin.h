// Test peer of one application-server object: the login service
// "LoginService" and the data requests by opcode ("IAppServer.AS_DataRequest").
#pragma once

#include "StandinCommon.h"

#include <functional>
#include <map>

namespace standins {

class AppServerStandin : public Standin {
public:
    static constexpr const char* ServicoLogin = "LoginService";
    static constexpr const char* ServicoDados = "IAppServer";
    static constexpr const char* VersaoServidor = "4.0.0";

    explicit AppServerStandin(String nome = QStringLiteral("app"), std::shared_ptr<CallLog> log = {});

    // The answer of one opcode, given the whole request array. Opcodes without
    // an answer of their own echo the request back.
    using Resposta = std::function<Variant(const Variant& pedido)>;
    void SetResposta(int opcode, Resposta r);

    struct Login {
        int UserId;
        String UserName, Password;
        std::vector<std::pair<String, Variant>> Variaveis;  // in the order sent
    };
    std::vector<Login> Logins() const;
    bool Logado() const;  // a login not yet ended by opcode 41
    // The opcodes received, in order.
    std::vector<int> Opcodes() const;

private:
    Variant dataRequest(const String& provider, const Variant& dados);
    std::map<int, Resposta> respostas_;
    std::vector<Login> logins_;
    std::vector<int> opcodes_;
    bool logado_ = false;
};

}  // namespace standins
