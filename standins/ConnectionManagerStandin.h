// Test peer of the connection manager: "OrvexConnectionManagerService".
#pragma once

#include "StandinCommon.h"

#include <QHash>
#include <functional>

namespace standins {

class ConnectionManagerStandin : public Standin {
public:
    static constexpr const char* Servico = "OrvexConnectionManagerService";

    explicit ConnectionManagerStandin(String nome = QStringLiteral("cm"), std::shared_ptr<CallLog> log = {});
    ~ConnectionManagerStandin() override { Para(); }

    // The count "GetUsuariosConectados" answers.
    void SetUsuarios(int n);
    // The port "GetHTTPServerPort" answers for a server name (case ignored).
    void SetPortaServidor(const String& nomeServidor, int porta);
    // Answers for names without a set port: 0 = "not found" failure.
    void SetPortaPadrao(int porta);

    struct Sessao {
        int UserId;
        String Nome, Password, ComputerName, NumeroIP;
        double DateId;
    };
    std::vector<Sessao> Sessoes() const;  // logged in, in login order

private:
    int usuarios_ = 0;
    int portaPadrao_ = 0;
    QHash<QString, int> portas_;
    std::vector<Sessao> sessoes_;
};

}  // namespace standins
