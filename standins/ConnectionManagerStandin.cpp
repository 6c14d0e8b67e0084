/*
 * Answers the connection manager's remote methods from in-memory state. The constructor registers
 * one handler per method name under Servico, and those handlers share the user count, the port
 * table, the default port and the session list with the setters and Sessoes, always under lock_.
 * Login appends a Sessao, Logout removes one, and the reported user count is the configured base
 * plus the open sessions. The port lookup falls back to the default port and fails when the result
 * is 0.
 */
#include "ConnectionManagerStandin.h"
#include "MensagensStandins.h"

namespace standins {

using remoting::Params;

ConnectionManagerStandin::ConnectionManagerStandin(String nome, std::shared_ptr<CallLog> log)
    : Standin(std::move(nome), std::move(log)) {
    const String s = QString::fromLatin1(Servico);
    Registra(s, QStringLiteral("Sum"), [](const Params& in, Params& out) {
        // Both operands are read as integers before adding, so A=2 and B=3 answer 5.
        out.SetResult(in[QStringLiteral("A")].AsVariant().AsInteger() + in[QStringLiteral("B")].AsVariant().AsInteger());
    });
    Registra(s, QStringLiteral("GetServerTime"), [](const Params&, Params& out) {
        out.SetResult(Variant::FromDate(rtl::Now()));
    });
    // With SetUsuarios(3) and two logins not yet logged out, this answers 5.
    Registra(s, QStringLiteral("GetUsuariosConectados"), [this](const Params&, Params& out) {
        std::lock_guard<std::mutex> g(lock_);
        out.SetResult(usuarios_ + static_cast<int>(sessoes_.size()));
    });
    Registra(s, QStringLiteral("GetHTTPServerPort"), [this](const Params& in, Params& out) {
        const String nomeServidor = in[QStringLiteral("pServerName")].AsVariant().AsString();
        std::lock_guard<std::mutex> g(lock_);
        // SetPortaServidor stores names upper-cased, so the lookup upper-cases too. A name never
        // set gets portaPadrao_, which starts at 0.
        const int porta = portas_.value(nomeServidor.toUpper(), portaPadrao_);
        // 0 means not found, whether it was set or defaulted. The reason travels as its own field
        // beside the translated text.
        if (porta == 0) {
            remoting::EROException e(mensagens::Texto(mensagens::kServidorNaoEncontrado).arg(nomeServidor));
            e.Fields.emplace_back(QString::fromLatin1(remoting::kCampoMotivo),
                                  Variant(QString::fromLatin1(remoting::kMotivoServidorNaoEncontrado)));
            throw e;
        }
        out.SetResult(porta);
    });
    Registra(s, QStringLiteral("Login"), [this](const Params& in, Params&) {
        // Every field is recorded as sent, and duplicates are not checked: the same user logging
        // in twice holds two entries.
        Sessao x{in[QStringLiteral("pUserId")].AsVariant().AsInteger(),
                 in[QStringLiteral("pNome")].AsVariant().AsString(),
                 in[QStringLiteral("pPassword")].AsVariant().AsString(),
                 in[QStringLiteral("pComputerName")].AsVariant().AsString(),
                 in[QStringLiteral("pNumeroIP")].AsVariant().AsString(),
                 in[QStringLiteral("pDateId")].AsVariant().AsDouble()};
        std::lock_guard<std::mutex> g(lock_);
        sessoes_.push_back(x);
    });
    Registra(s, QStringLiteral("Logout"), [this](const Params& in, Params&) {
        const String nomeUsuario = in[QStringLiteral("pNome")].AsVariant().AsString();
        const String computador = in[QStringLiteral("pComputerName")].AsVariant().AsString();
        std::lock_guard<std::mutex> g(lock_);
        // Only the first session matching both name and computer (case-sensitive) is removed.
        // Later duplicates stay, and no match changes nothing.
        for (auto it = sessoes_.begin(); it != sessoes_.end(); ++it)
            if (it->Nome == nomeUsuario && it->ComputerName == computador) {
                sessoes_.erase(it);
                break;
            }
    });
    Registra(s, QStringLiteral("RefreshLogin"), [](const Params&, Params&) {});
}

void ConnectionManagerStandin::SetUsuarios(int n) {
    std::lock_guard<std::mutex> g(lock_);
    usuarios_ = n;
}

void ConnectionManagerStandin::SetPortaServidor(const String& nomeServidor, int porta) {
    std::lock_guard<std::mutex> g(lock_);
    portas_.insert(nomeServidor.toUpper(), porta);
}

void ConnectionManagerStandin::SetPortaPadrao(int porta) {
    std::lock_guard<std::mutex> g(lock_);
    portaPadrao_ = porta;
}

// The vector is returned by value, taken while holding the lock, so callers iterate it without the
// mutex.
std::vector<ConnectionManagerStandin::Sessao> ConnectionManagerStandin::Sessoes() const {
    std::lock_guard<std::mutex> g(lock_);
    return sessoes_;
}

}  // namespace standins
