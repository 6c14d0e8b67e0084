/*
 * Stands in for the application server: it registers remote handlers on the login and data
 * services and answers them from in-memory state and, once AtivaProvedores has run, from a
 * ProvedoresStandin. AS_DataRequest calls without a provider name are dispatched on the opcode in
 * the first element of Data; each opcode is recorded, responses set through SetResposta take
 * precedence over the built-in answers, and unknown opcodes are echoed back. Logins, the login
 * flag, the message table, the version, custom responses and the opcode history share lock_, and
 * the getters return copies. The AS_GetRecords family of calls exists only after AtivaProvedores.
 */
#include "AppServerStandin.h"
#include "MensagensStandins.h"

#include "FormulasStandin.h"
#include "rtl/SysUtils.h"

namespace standins {

using remoting::Params;
using remoting::Value;

// The struct and array types are registered before the handlers that read them, in the
// constructor, so they are in place before any call arrives.
AppServerStandin::AppServerStandin(String nome, std::shared_ptr<CallLog> log)
    : Standin(std::move(nome), std::move(log)) {
    // The login's session variables, as the server side reads them.
    remoting::RegisterStructType(QStringLiteral("TVariaveisStruct"),
                                 {{QStringLiteral("Nome"), QStringLiteral("String")},
                                  {QStringLiteral("Valor"), QStringLiteral("Variant")}});
    remoting::RegisterArrayType(QStringLiteral("TVariaveisStructArray"), QStringLiteral("TVariaveisStruct"));
    const String login = QString::fromLatin1(ServicoLogin);
    // The whole Login is built before the lock is taken, so a malformed pVariaveis throws before
    // anything is recorded and a failed login leaves logins_ and logado_ as they were.
    Registra(login, QStringLiteral("Login"), [this](const Params& in, Params&) {
        Login l{in[QStringLiteral("pUserId")].AsVariant().AsInteger(),
                in[QStringLiteral("pUserName")].AsVariant().AsString(),
                in[QStringLiteral("pPassword")].AsVariant().AsString(),
                {}};
        const Value& vars = in[QStringLiteral("pVariaveis")];
        if (!vars.IsArray())
            throw remoting::EROProtocolError(mensagens::Texto(mensagens::kVariaveisInvalidas));
        // Each item is read by the TVariaveisStruct field names registered above; an empty array
        // gives a login with no variables.
        for (const Value& item : vars.Items())
            l.Variaveis.emplace_back(item.Field(QStringLiteral("Nome")).AsVariant().AsString(),
                                     item.Field(QStringLiteral("Valor")).AsVariant());
        std::lock_guard<std::mutex> g(lock_);
        // Every login is appended, repeats included; the list's size is what opcode 45 returns as
        // the session id.
        logins_.push_back(std::move(l));
        logado_ = true;
    });
    // Only the flag is cleared; recorded logins stay, so opcode 45's count keeps growing across
    // logout and login.
    Registra(login, QStringLiteral("Logout"), [this](const Params&, Params&) {
        std::lock_guard<std::mutex> g(lock_);
        logado_ = false;
    });
    // The framework raises 1 for an empty required field [label, title] and 17 for a change the server
    // refused [kind, dataset, the server's text].
    mensagens_[1] = {QStringLiteral("E"), QStringLiteral("O campo \"%0\" de %1 é obrigatório."),
                     QStringLiteral("O campo ficou vazio."), QStringLiteral("Preencha o campo e grave de novo."),
                     String()};
    mensagens_[17] = {QStringLiteral("E"), QStringLiteral("Não foi possível %0 o registro de %1: %2"),
                      QStringLiteral("O registro não atende às regras da tabela."),
                      QStringLiteral("Corrija o registro e grave de novo."), String()};
    // The first field is the message type: E for the two errors, C for this confirmation, A for
    // the period notice; fields given as String() come back empty in opcode 63's answer.
    mensagens_[2] = {QStringLiteral("C"), QStringLiteral("Confirma a exclusão do registro?"), String(), String(),
                     String()};
    mensagens_[3] = {QStringLiteral("A"), QStringLiteral("O período informado está encerrado."), String(),
                     QStringLiteral("Escolha outro período."), String()};
    // Answers true whatever the input.
    Registra(login, QStringLiteral("ServerEmUso"), [](const Params&, Params& out) { out.SetResult(true); });
    // Only AS_DataRequest is registered on the data service here; the other AS_ calls are added by
    // AtivaProvedores.
    Registra(QString::fromLatin1(ServicoDados), QStringLiteral("AS_DataRequest"), [this](const Params& in, Params& out) {
        out.SetResult(dataRequest(in[QStringLiteral("ProviderName")].AsVariant().AsString(),
                                  in[QStringLiteral("Data")].AsVariant()));
    });
}

namespace {

// One row holding the values after the opcode, each as text or number.
Variant ecoEmPacote(const Variant& dados) {
    data::TDataPacket p;
    data::TPacketRow linha;
    // Example: Data [22, 'abc', 7] with low bound 0 gives VALOR_1 (wide string, size 255, 'abc')
    // and VALOR_2 (integer, 7) in one row; the opcode at the low bound is skipped and names count
    // from 1.
    for (int i = dados.LowBound() + 1; i <= dados.HighBound(); ++i) {
        data::TPacketField f;
        f.Name = QStringLiteral("VALOR_%1").arg(i - dados.LowBound());
        // Only the three string variant types count as text; any other type, floats and dates
        // included, is stored through AsInteger.
        const bool texto = dados[i].VarType() == rtl::varString || dados[i].VarType() == rtl::varUString ||
                           dados[i].VarType() == rtl::varOleStr;
        f.DataType = texto ? data::ftWideString : data::ftInteger;
        f.Size = texto ? 255 : 0;
        p.Fields.push_back(f);
        linha.Values.push_back(texto ? dados[i] : Variant(dados[i].AsInteger()));
    }
    // The single row always gets RowId 1.
    linha.RowId = 1;
    p.Rows.push_back(linha);
    return p.ToVariant();
}

}  // namespace

// Adds or replaces the entry opcode 63 returns for Numero, the ones preset in the constructor
// included.
void AppServerStandin::SetMensagem(int Numero, const Mensagem& m) {
    std::lock_guard<std::mutex> g(lock_);
    mensagens_[Numero] = m;
}

// The value opcode 46 answers with.
void AppServerStandin::SetVersao(const String& Versao) {
    std::lock_guard<std::mutex> g(lock_);
    versao_ = Versao;
}

// Precedence: a provider name goes straight to the providers or fails; otherwise the opcode is
// recorded, then a SetResposta response is tried, then the providers for opcodes 1, 9, 10 and 56,
// then the built-in switch.
Variant AppServerStandin::dataRequest(const String& provider, const Variant& dados) {
    if (!provider.isEmpty() && provedores_) return provedores_->Comando(provider, dados);
    // A provider name with no providers active is an error rather than falling through to opcode
    // handling.
    if (!provider.isEmpty())
        throw remoting::EROException(mensagens::Texto(mensagens::kProvedorNaoEncontrado).arg(provider));
    // A non-array or empty Data has no opcode to dispatch on.
    if (!dados.IsArray() || dados.Count() == 0)
        throw remoting::EROException(mensagens::Texto(mensagens::kPedidoSemOpcode));
    const int opcode = dados[dados.LowBound()].AsInteger();
    Resposta r;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Recorded before any answer is chosen, so calls that later throw are still listed by
        // Opcodes.
        opcodes_.push_back(opcode);
        // The flag is cleared here, even when a custom response then handles opcode 41.
        if (opcode == 41) logado_ = false;
        auto it = respostas_.find(opcode);
        if (it != respostas_.end()) r = it->second;
    }
    // The response was copied out under the lock and is called after its release, so it may itself
    // call SetResposta, Logins or other locking members without deadlocking on the non-recursive
    // mutex.
    if (r) return r(dados);
    if (provedores_ && (opcode == 1 || opcode == 9 || opcode == 10 || opcode == 56)) return provedores_->Opcode(dados);
    switch (opcode) {
        case 0:   // probe
        case 41:  // logout
        case 55:  // keep-alive
        case 61:  // the form's number before a data form's apply
        case 71:  // the working period's last day before a data form's apply
            return Variant();
        case 45: {  // the session's id: the number of logins so far
            std::lock_guard<std::mutex> g(lock_);
            return Variant(static_cast<double>(logins_.size()));
        }
        case 16:
        case 54:
            return Variant::FromDate(rtl::Now());
        case 46: {
            std::lock_guard<std::mutex> g(lock_);
            return Variant(versao_);
        }
        case 2: {
            if (dados.Count() < 2) throw remoting::EROException(mensagens::Texto(mensagens::kOpcodeSemArgumento).arg(2).arg(mensagens::Texto(mensagens::kCodigoTabela)));
            const int tabela = dados[dados.LowBound() + 1].AsInteger();
            std::lock_guard<std::mutex> g(lock_);
            // Without providers each table counts in memory from 1: the first request for table 5
            // gives 1, the next 2.
            if (!provedores_) return Variant(++codigos_[tabela]);
            // With providers the counter lives in STANDIN_PROXIMO_CODIGO: the upsert inserts 1 or
            // adds 1 and the select reads the value back; lock_ is still held, so two requests
            // through this standin cannot interleave between the statements.
            provedores_->Executa(QStringLiteral("INSERT INTO OXGLO.STANDIN_PROXIMO_CODIGO VALUES (%1, 1) ON CONFLICT "
                                                "(TAB_IN_CODIGO) DO UPDATE SET PRC_IN_ULTIMO = PRC_IN_ULTIMO + 1")
                                     .arg(tabela));
            return Variant(provedores_->Consulta(
                QStringLiteral("SELECT PRC_IN_ULTIMO FROM OXGLO.STANDIN_PROXIMO_CODIGO WHERE TAB_IN_CODIGO = %1").arg(tabela))
                               .AsInteger());
        }
        case 22:
        case 23:
        case 24:
            return ecoEmPacote(dados);
        case 63: {
            if (dados.Count() < 2) throw remoting::EROException(mensagens::Texto(mensagens::kOpcodeSemArgumento).arg(63).arg(mensagens::Texto(mensagens::kNumeroMensagem)));
            const int numero = dados[dados.LowBound() + 1].AsInteger();
            // Indexed 0 to 7: 0 the number, 2 the type, 4 the text, 5 the cause, 6 the solution, 7
            // the additional text; 1 and 3 stay empty.
            Variant r = Variant::CreateArray(0, 7);
            r[0] = numero;
            std::lock_guard<std::mutex> g(lock_);
            auto it = mensagens_.find(numero);
            // An unknown number still gets an answer, an error-type entry with a fixed text,
            // rather than an exception.
            if (it == mensagens_.end()) {
                r[2] = QStringLiteral("E");
                r[4] = QStringLiteral("Erro não encontrado!");
                return r;
            }
            r[2] = it->second.Tipo;
            r[4] = it->second.Texto;
            r[5] = it->second.Causa;
            r[6] = it->second.Solucao;
            r[7] = it->second.Adicional;
            return r;
        }
        case 67:
            return Variant(QString::fromLatin1(VersaoCliente));
        case 532:
            return Variant();
        case 50:  // module closed: [50, module]
        case 68:  // module opened: [68, module, opened, remote session]
            if (provedores_) {
                // Missing trailing arguments become SQL NULL: [50, 7] inserts (50, '7', NULL,
                // NULL).
                auto arg = [&dados](int i) {
                    return i < dados.Count() ? rtl::QuotedStr(rtl::VarToStr(dados[dados.LowBound() + i])) : QStringLiteral("NULL");
                };
                provedores_->Executa(QStringLiteral("INSERT INTO OXGLO.STANDIN_AVISO_MODULO (AVI_IN_OPCODE, MOD_IN_CODIGO, "
                                                    "AVI_ST_ABERTO, AVI_ST_SESSAO) VALUES (%1, %2, %3, %4)")
                                         .arg(opcode)
                                         .arg(arg(1), arg(2), arg(3)));
            }
            // Without providers the notice is accepted and dropped.
            return Variant();
        default:
            // Any other opcode gets the request array back unchanged.
            return dados;
    }
}

// Only the first call creates the providers; later calls return the existing ones and ignore
// arquivo, so the handlers below are registered once.
ProvedoresStandin& AppServerStandin::AtivaProvedores(const String& arquivo) {
    if (provedores_) return *provedores_;
    provedores_ = std::make_unique<ProvedoresStandin>(arquivo);
    // The handlers capture this raw pointer; provedores_ keeps the same object, as nothing here
    // resets it.
    ProvedoresStandin* pv = provedores_.get();
    const String s = QString::fromLatin1(ServicoDados);
    auto nome = [](const Params& in) { return in[QStringLiteral("ProviderName")].AsVariant().AsString(); };
    // OwnerData is optional on input; when absent an empty Variant goes back in its place.
    auto owner = [](const Params& in) {
        return in.Has(QStringLiteral("OwnerData")) ? in[QStringLiteral("OwnerData")].AsVariant() : Variant();
    };
    Registra(s, QStringLiteral("AS_GetRecords"), [pv, nome, owner](const Params& in, Params& out) {
        int recsOut = 0;
        const Variant params = in.Has(QStringLiteral("Params")) ? in[QStringLiteral("Params")].AsVariant() : Variant();
        const Variant pacote = pv->GetRecords(nome(in), in[QStringLiteral("Count")].AsVariant().AsInteger(), recsOut,
                                              in[QStringLiteral("Options")].AsVariant().AsInteger(),
                                              in[QStringLiteral("CommandText")].AsVariant().AsString(), params);
        // recsOut is filled by GetRecords through its reference argument and returned as an out
        // parameter.
        out.Add(QStringLiteral("RecsOut"), recsOut, remoting::ParamFlag::Out);
        out.Add(QStringLiteral("Params"), params, remoting::ParamFlag::InOut);
        out.Add(QStringLiteral("OwnerData"), owner(in), remoting::ParamFlag::InOut);
        out.SetResult(pacote);
    });
    Registra(s, QStringLiteral("AS_ApplyUpdates"), [pv, nome, owner](const Params& in, Params& out) {
        int erros = 0;
        // A data form's combined apply names "provider,server;" per delta.
        if (const Variant d = in[QStringLiteral("Delta")].AsVariant();
            nome(in).contains(QLatin1Char(';')) || (d.IsArray() && (d.VarType() & 0x0FFF) == rtl::varVariant)) {
            pv->ApplyUpdatesCombinado(nome(in), in[QStringLiteral("Delta")].AsVariant());
            // The combined path reports zero errors and a null result unless ApplyUpdatesCombinado
            // throws.
            out.Add(QStringLiteral("ErrorCount"), 0, remoting::ParamFlag::Out);
            out.Add(QStringLiteral("OwnerData"), owner(in), remoting::ParamFlag::InOut);
            out.SetResult(Variant());
            return;
        }
        const Variant r = pv->ApplyUpdates(nome(in), in[QStringLiteral("Delta")].AsVariant(),
                                           in[QStringLiteral("MaxErrors")].AsVariant().AsInteger(), erros);
        out.Add(QStringLiteral("ErrorCount"), erros, remoting::ParamFlag::Out);
        out.Add(QStringLiteral("OwnerData"), owner(in), remoting::ParamFlag::InOut);
        out.SetResult(r);
    });
    Registra(s, QStringLiteral("AS_Execute"), [pv, nome, owner](const Params& in, Params& out) {
        const Variant params = in.Has(QStringLiteral("Params")) ? in[QStringLiteral("Params")].AsVariant() : Variant();
        pv->Execute(nome(in), in[QStringLiteral("CommandText")].AsVariant().AsString(), params);
        out.Add(QStringLiteral("Params"), params, remoting::ParamFlag::InOut);
        out.Add(QStringLiteral("OwnerData"), owner(in), remoting::ParamFlag::InOut);
    });
    Registra(s, QStringLiteral("AS_GetParams"), [pv, nome, owner](const Params& in, Params& out) {
        out.Add(QStringLiteral("OwnerData"), owner(in), remoting::ParamFlag::InOut);
        out.SetResult(pv->GetParams(nome(in)));
    });
    Registra(s, QStringLiteral("AS_RowRequest"), [pv, nome, owner](const Params& in, Params& out) {
        out.Add(QStringLiteral("OwnerData"), owner(in), remoting::ParamFlag::InOut);
        out.SetResult(pv->RowRequest(nome(in), in[QStringLiteral("Row")].AsVariant()));
    });
    Registra(s, QStringLiteral("AS_GetProviderNames"), [pv](const Params&, Params& out) { out.SetResult(pv->ProviderNames()); });
    // Runs after the provider services are registered and the providers exist.
    AdicionaRespostasFormulas(*this);
    return *provedores_;
}

void AppServerStandin::ExecutaDeOutroUsuario(const String& sql) {
    if (!provedores_) Standin::ExecutaDeOutroUsuario(sql);
    provedores_->Executa(sql);
}

// Replaces any earlier response for the opcode; dataRequest tries these before the provider
// opcodes and the built-in switch.
void AppServerStandin::SetResposta(int opcode, Resposta r) {
    std::lock_guard<std::mutex> g(lock_);
    respostas_[opcode] = std::move(r);
}

// Returns a copy taken under the lock, so the caller can read it while calls continue.
std::vector<AppServerStandin::Login> AppServerStandin::Logins() const {
    std::lock_guard<std::mutex> g(lock_);
    return logins_;
}

bool AppServerStandin::Logado() const {
    std::lock_guard<std::mutex> g(lock_);
    return logado_;
}

// A copy of every opcode dispatched so far, in arrival order, repeats included.
std::vector<int> AppServerStandin::Opcodes() const {
    std::lock_guard<std::mutex> g(lock_);
    return opcodes_;
}

}  // namespace standins
