// A request whose reply never came (the connection broke after it was sent, or
// the server did not answer in time) may have run on the server. Sending it
// again could store a row twice or take a second number, so it is sent again
// only when it provably did not run or running it twice changes nothing. For
// a save, what the server holds is read back by key to tell.
#pragma once

#include "framework/services/cUtilErros.h"
#include "rtl/Variant.h"

#include <utility>
#include <vector>

class TOxClientDataSet;
class TOxRemoteServer;

// The request may or may not have run and was not sent again: the caller
// must not send it again either.
class EOxDesfechoIncerto : public EOxError {
public:
    explicit EOxDesfechoIncerto(const rtl::String& Msg = rtl::String()) : EOxError(Pronta{}, Msg, 0) {}
    rtl::String ClassName() const override { return QStringLiteral("EOxDesfechoIncerto"); }

protected:
    QStringList ancestry() const override {
        QStringList l = EOxError::ancestry();
        l.prepend(QStringLiteral("EOxDesfechoIncerto"));
        return l;
    }
};

// A connection failure after which the request may be sent again: it did not
// run, or running it again changes nothing. The message is the failure's own.
class EOxNaoExecutado : public EOxError {
public:
    explicit EOxNaoExecutado(const rtl::String& Msg = rtl::String()) : EOxError(Pronta{}, Msg, 0) {}
    rtl::String ClassName() const override { return QStringLiteral("EOxNaoExecutado"); }

protected:
    QStringList ancestry() const override {
        QStringList l = EOxError::ancestry();
        l.prepend(QStringLiteral("EOxNaoExecutado"));
        return l;
    }
};

// What the server holds after a save whose reply never came.
enum class TDesfechoGravacao { Gravada, NaoGravada, Incerta };

// One dataset's part of a save: the dataset and the delta that went out.
using TGravacaoEnviada = std::pair<TOxClientDataSet*, rtl::Variant>;

// Reads, through each dataset's own provider (on its server, else Servidor),
// the rows its delta names by key. Gravada: every change is there (inserted
// and edited rows hold the values sent, deleted rows are gone). NaoGravada:
// none is (the server applies a save all or nothing, so it did not run).
// Incerta: anything else, a table without key fields (equal rows cannot be
// told apart), or rows that could not be read. Never raises.
TDesfechoGravacao ConfereGravacao(TOxRemoteServer* Servidor, const std::vector<TGravacaoEnviada>& Enviados);

// After a lost reply the session cannot be trusted: no logout over it, and the
// next request connects and logs in again.
void AbandonaSessao(TOxRemoteServer* Servidor) noexcept;

// The message of a save of unknown outcome whose changes stay pending.
rtl::String MensagemGravacaoIncerta(const rtl::String& Falha);
// The message of a request of unknown outcome that was not sent again.
rtl::String MensagemPedidoIncerto(const rtl::String& Falha);

// Opcodes that only read or whose second run changes nothing: a lost reply to
// one of them is sent again like any connection failure.
bool OpcodeRepetivel(int Opcode);
