#include "AppServerStandin.h"

namespace standins {

using remoting::Params;
using remoting::Value;

AppServerStandin::AppServerStandin(String nome, std::shared_ptr<CallLog> log)
    : Standin(std::move(nome), std::move(log)) {
    const String login = QString::fromLatin1(ServicoLogin);
    Registra(login, QStringLiteral("Login"), [this](const Params& in, Params&) {
        Login l{in[QStringLiteral("pUserId")].AsVariant().AsInteger(),
                in[QStringLiteral("pUserName")].AsVariant().AsString(),
                in[QStringLiteral("pPassword")].AsVariant().AsString(),
                {}};
        const Value& vars = in[QStringLiteral("pVariaveis")];
        if (!vars.IsArray())
            throw remoting::EROProtocolError(QStringLiteral("pVariaveis must be an array of TVariaveisStruct"));
        for (const Value& item : vars.Items())
            l.Variaveis.emplace_back(item.Field(QStringLiteral("Nome")).AsVariant().AsString(),
                                     item.Field(QStringLiteral("Valor")).AsVariant());
        std::lock_guard<std::mutex> g(lock_);
        logins_.push_back(std::move(l));
        logado_ = true;
    });
    Registra(login, QStringLiteral("Logout"), [this](const Params&, Params&) {
        std::lock_guard<std::mutex> g(lock_);
        logado_ = false;
    });
    Registra(login, QStringLiteral("ServerEmUso"), [](const Params&, Params& out) { out.SetResult(true); });
    Registra(QString::fromLatin1(ServicoDados), QStringLiteral("AS_DataRequest"), [this](const Params& in, Params& out) {
        out.SetResult(dataRequest(in[QStringLiteral("ProviderName")].AsVariant().AsString(),
                                  in[QStringLiteral("Data")].AsVariant()));
    });
}

Variant AppServerStandin::dataRequest(const String& provider, const Variant& dados) {
    if (!provider.isEmpty())
        throw remoting::EROException(QStringLiteral("Provider %1 not found").arg(provider));
    if (!dados.IsArray() || dados.Count() == 0)
        throw remoting::EROException(QStringLiteral("A request needs an opcode"));
    const int opcode = dados[dados.LowBound()].AsInteger();
    Resposta r;
    {
        std::lock_guard<std::mutex> g(lock_);
        opcodes_.push_back(opcode);
        if (opcode == 41) logado_ = false;
        auto it = respostas_.find(opcode);
        if (it != respostas_.end()) r = it->second;
    }
    if (r) return r(dados);
    switch (opcode) {
        case 0:   // probe
        case 41:  // logout
        case 55:  // keep-alive
            return Variant();
        case 16:
            return Variant::FromDate(rtl::Now());
        case 46:
            return Variant(QString::fromLatin1(VersaoServidor));
        default:
            return dados;
    }
}

void AppServerStandin::SetResposta(int opcode, Resposta r) {
    std::lock_guard<std::mutex> g(lock_);
    respostas_[opcode] = std::move(r);
}

std::vector<AppServerStandin::Login> AppServerStandin::Logins() const {
    std::lock_guard<std::mutex> g(lock_);
    return logins_;
}

bool AppServerStandin::Logado() const {
    std::lock_guard<std::mutex> g(lock_);
    return logado_;
}

std::vector<int> AppServerStandin::Opcodes() const {
    std::lock_guard<std::mutex> g(lock_);
    return opcodes_;
}

}  // namespace standins
