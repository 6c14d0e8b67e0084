// Test peer of one application-server object: the login service
// "LoginService" and the data requests by opcode ("IAppServer.AS_DataRequest");
// with providers switched on, also the provider methods of "IAppServer"
// (ProvedoresStandin.h).
//
// Numbered requests answered here: 0, 41, 55, 61 and 71 (Null), 45 (the session's
// id: how many logins there were), 16 and 54 (the
// server's date and time), 46 (the version), 2 [2, table] (the table's next
// code, 1, 2, ... per table; with providers on, the last one given is kept in
// OXGLO.STANDIN_PROXIMO_CODIGO) and 22, 23, 24 (a data packet of one row whose
// fields VALOR_1.. hold the values received, in order), 63 [63, number] (the
// message record kept under that number: an array 0..7 with the number at 0,
// the kind letter at 2, message, cause, solution and additional information
// at 4 to 7; an unknown number gives kind "E" and "Erro não encontrado!"),
// 67 (the database client's version, a text) and 532 [532, number] (Null).
// The module notices 68 [68, module, opened, remote session] and 50 [50,
// module] answer Null and, with providers on, append a row to
// OXGLO.STANDIN_AVISO_MODULO (opcode, module, the rest as text).
//
// Provider methods, parameters by name (out and in-out ones come back):
//   AS_GetRecords(ProviderName, Count, out RecsOut, Options, CommandText, in-out Params, in-out OwnerData) -> packet
//   AS_ApplyUpdates(ProviderName, Delta, MaxErrors, out ErrorCount, in-out OwnerData) -> refused rows or Null
//   AS_Execute(ProviderName, CommandText, in-out Params, in-out OwnerData)
//   AS_GetParams(ProviderName, in-out OwnerData) -> packed params
//   AS_RowRequest(ProviderName, Row, RequestType, in-out OwnerData) -> packet
//   AS_GetProviderNames() -> array of names
#pragma once

#include "ProvedoresStandin.h"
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
    ~AppServerStandin() override { Para(); }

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
    // A message record that opcode 63 gives under its number (a few samples
    // are kept from the start, so the error dialog can be tried by hand).
    struct Mensagem {
        String Tipo, Texto, Causa, Solucao, Adicional;
    };
    void SetMensagem(int Numero, const Mensagem& m);
    static constexpr const char* VersaoCliente = "19.3.0";  // opcode 67
    // The answer of opcode 46 (VersaoServidor until set).
    void SetVersao(const String& Versao);

    // Serves providers from SQLite (empty file name: in memory); opcodes 1,
    // 9, 10 and 56 and the requests to a named provider go to them. Answers
    // set with SetResposta still come first.
    ProvedoresStandin& AtivaProvedores(const String& arquivo = String());
    ProvedoresStandin* Provedores() const { return provedores_.get(); }

protected:
    // On the providers' database (AtivaProvedores).
    void ExecutaDeOutroUsuario(const String& sql) override;

private:
    Variant dataRequest(const String& provider, const Variant& dados);
    std::map<int, Resposta> respostas_;
    std::vector<Login> logins_;
    std::vector<int> opcodes_;
    bool logado_ = false;
    std::unique_ptr<ProvedoresStandin> provedores_;
    String versao_ = QString::fromLatin1(VersaoServidor);
    std::map<int, Mensagem> mensagens_;
    std::map<int, int> codigos_;  // the last code given per table (opcode 2)
};

}  // namespace standins
