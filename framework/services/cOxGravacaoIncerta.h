// A request whose reply never came (the connection broke after it was sent,
// the server did not answer in time, or answered "SERVER WAS RESET") may have
// run on the server, or may still run there later. Sending it again could
// store a row twice, take a second number or undo what a user did since, so
// only a read is ever sent again. For a save, what the server holds is read
// back by key to tell whether it is done.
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

// A connection failure after which a read is sent again. The message is the
// failure's own.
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

// What the server holds after a save whose reply never came. Nothing found is
// no proof that the save did not run: it may still run.
enum class TDesfechoGravacao { Gravada, Incerta };

// One dataset's part of a save: the dataset and the delta that went out.
using TGravacaoEnviada = std::pair<TOxClientDataSet*, rtl::Variant>;

// Reads back each row a delta names, by its key alone, from the dataset's
// table (TableOwner.TableName) through a provider made for that read and
// released after it (on the dataset's server, else Servidor); the dataset
// itself, its query and its unfetched rows are left alone. Gravada: every
// change is there exactly as sent (inserted and edited rows hold the values
// sent, deleted rows are gone). Incerta: anything else, a dataset without a
// table or a delta without key fields, or rows that could not be read.
// Never raises.
TDesfechoGravacao ConfereGravacao(TOxRemoteServer* Servidor, const std::vector<TGravacaoEnviada>& Enviados);

// After a lost reply the session cannot be trusted: no logout over it, and the
// next request connects and logs in again.
void AbandonaSessao(TOxRemoteServer* Servidor) noexcept;

// The message of a save of unknown outcome whose changes stay pending.
rtl::String MensagemGravacaoIncerta(const rtl::String& Falha);
// The message of a request of unknown outcome that was not sent again.
rtl::String MensagemPedidoIncerto(const rtl::String& Falha);

// The failure leaves unknown whether the server ran the request: its reply was
// lost, it timed out, or the server answered "SERVER WAS RESET".
bool PodeTerExecutado(const rtl::Exception& E);

// Opcodes that only read: a lost reply to one of them is sent again like any
// connection failure. Every other one may create, change or number something.
bool OpcodeRepetivel(int Opcode);
