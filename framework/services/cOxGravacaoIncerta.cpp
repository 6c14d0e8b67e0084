#include "cOxGravacaoIncerta.h"

#include "framework/services/cOxAppServer.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxDataAccess.h"
#include "data/DataPacket.h"
#include "remoting/Exceptions.h"

#include <algorithm>
#include <array>

using rtl::String;
using rtl::Variant;

namespace {

bool mesmoValor(const Variant& a, const Variant& b) {
    if (a.IsEmptyOrNull() || b.IsEmptyOrNull()) return a.IsEmptyOrNull() && b.IsEmptyOrNull();
    return a == b || rtl::VarToStr(a) == rtl::VarToStr(b);
}


// A provider of its own over one table, made for a query by key and released
// with the reader: the dataset's provider, its query and its cursor are never
// touched, so rows it does not select or has not fetched read like any other.
class LeitorPorChave {
public:
    LeitorPorChave(TOxRemoteServer* Servidor, const String& Owner, const String& Tabela, const QStringList& Chave)
        : servidor_(Servidor) {
        QStringList condicoes;
        for (int i = 0; i < Chave.size(); ++i) condicoes << QStringLiteral("%1 = :CHAVE%2").arg(Chave[i]).arg(i);
        sql_ = QStringLiteral("SELECT * FROM %1.%2 WHERE %3").arg(Owner, Tabela, condicoes.join(QStringLiteral(" AND ")));
        // Sent directly: a failure here ends the read-back with the outcome
        // unknown, with no retry and no question to the user.
        servidor_->SetConnected(true);
        provedor_ = rtl::VarToStr(servidor_->AS_DataRequest(
            String(), Variant::Of({OpcodeRequisicao(9), Variant(QStringLiteral("PR_OXFASTSCRIPT_")), Variant(Owner), Variant(Tabela),
                                   Variant(sql_)})));
    }
    ~LeitorPorChave() {
        try {
            servidor_->AS_DataRequest(String(), Variant::Of({OpcodeRequisicao(10), Variant(provedor_)}));
        } catch (...) {
            // Releasing is a courtesy to the server.
        }
    }
    // The rows (none or one) holding these key values, with field names.
    data::TDataPacket Le(const std::vector<std::pair<data::TFieldType, Variant>>& Valores) {
        data::TParams params;
        for (size_t i = 0; i < Valores.size(); ++i)
            params.CreateParam(Valores[i].first, QStringLiteral("CHAVE%1").arg(i), data::ptInput).SetValue(Valores[i].second);
        Variant p = params.Pack(), dono;
        int lidas = 0;
        TOxProvedorRemoto provedor(servidor_);
        return data::TDataPacket::FromVariant(
            provedor.AS_GetRecords(provedor_, -1, lidas, data::grMetaData | data::grReset, sql_, p, dono));
    }

private:
    TOxRemoteServer* servidor_;
    String sql_, provedor_;
};

// Every change of one dataset's delta is on the server exactly as sent.
bool deltaGravado(TOxRemoteServer* Servidor, TOxClientDataSet* Ds, const Variant& Delta) {
    const data::TDataPacket d = data::TDataPacket::FromVariant(Delta);
    std::vector<size_t> chave;
    QStringList nomes;
    for (size_t k = 0; k < d.Fields.size(); ++k)
        if (d.Fields[k].ProviderFlags & data::pfInKey) {
            chave.push_back(k);
            nomes << d.Fields[k].Name;
        }
    // Without a key equal rows cannot be told apart; without a table there is
    // nothing to read it from.
    if (chave.empty() || Ds->TableOwner.isEmpty() || Ds->TableName.isEmpty()) return false;
    LeitorPorChave leitor(Ds->ServidorRemoto() ? Ds->ServidorRemoto() : Servidor, Ds->TableOwner, Ds->TableName, nomes);
    // The row stored under the key these values hold, or none.
    auto le = [&](const std::vector<Variant>& v, data::TDataPacket& lido) -> const data::TPacketRow* {
        std::vector<std::pair<data::TFieldType, Variant>> valores;
        for (size_t k : chave) {
            if (k >= v.size() || v[k].IsEmptyOrNull()) return nullptr;
            valores.emplace_back(d.Fields[k].DataType, v[k]);
        }
        lido = leitor.Le(valores);
        if (lido.Rows.size() > 1) throw EOxError(QStringLiteral("Mais de uma linha com a mesma chave"));
        return lido.Rows.empty() ? nullptr : &lido.Rows.front();
    };
    // The row read holds these values in the fields given.
    auto tem = [&](const data::TDataPacket& lido, const data::TPacketRow& linha, const std::vector<Variant>& v,
                   const std::vector<size_t>& campos) {
        for (size_t k : campos) {
            const int i = lido.FieldIndex(d.Fields[k].Name);
            if (i < 0 || !mesmoValor(linha.Values[static_cast<size_t>(i)], v[k])) return false;
        }
        return true;
    };
    // This delta inserts a row under the key of v.
    auto inseridoNaChave = [&](const std::vector<Variant>& v) {
        for (const data::TPacketRow& r : d.Rows) {
            if (r.Status != data::usInserted) continue;
            bool mesma = true;
            for (size_t k : chave)
                if (k >= r.Values.size() || k >= v.size() || !mesmoValor(r.Values[k], v[k])) mesma = false;
            if (mesma) return true;
        }
        return false;
    };
    // The row read holds another value than v in a column it has.
    auto difere = [&](const data::TDataPacket& lido, const data::TPacketRow& linha, const std::vector<Variant>& v) {
        for (size_t k = 0; k < d.Fields.size() && k < v.size(); ++k) {
            const int i = lido.FieldIndex(d.Fields[k].Name);
            if (i >= 0 && !mesmoValor(linha.Values[static_cast<size_t>(i)], v[k])) return true;
        }
        return false;
    };
    for (const data::TPacketRow& linha : d.Rows) {
        data::TDataPacket lido;
        switch (linha.Status) {
        case data::usInserted: {
            std::vector<size_t> escritos;  // the values the row was sent with
            for (size_t k = 0; k < d.Fields.size() && k < linha.Values.size(); ++k)
                if (!linha.Values[k].IsEmptyOrNull()) escritos.push_back(k);
            const data::TPacketRow* a = le(linha.Values, lido);
            if (!a || !tem(lido, *a, linha.Values, escritos)) return false;
            break;
        }
        case data::usModified: {
            if (linha.Original.size() != linha.Values.size()) return false;
            std::vector<size_t> mudados;
            bool chaveMudou = false;
            for (size_t k = 0; k < d.Fields.size() && k < linha.Values.size(); ++k)
                if (!mesmoValor(linha.Values[k], linha.Original[k])) {
                    mudados.push_back(k);
                    chaveMudou = chaveMudou || std::find(chave.begin(), chave.end(), k) != chave.end();
                }
            const data::TPacketRow* a = le(linha.Values, lido);
            if (!a || !tem(lido, *a, linha.Values, mudados)) return false;
            // A new key: the row left its old one.
            if (data::TDataPacket antigo; chaveMudou && le(linha.Original, antigo)) return false;
            break;
        }
        case data::usDeleted:
            // A key that cannot be read with proves nothing.
            for (size_t k : chave)
                if (k >= linha.Values.size() || linha.Values[k].IsEmptyOrNull()) return false;
            if (const data::TPacketRow* a = le(linha.Values, lido)) {
                // Its key taken again by a row of the same save: the row there
                // must be that one (checked as an insert) and differ from the
                // one deleted, or nothing shows the delete ran.
                if (!inseridoNaChave(linha.Values) || !difere(lido, *a, linha.Values)) return false;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

}  // namespace

TDesfechoGravacao ConfereGravacao(TOxRemoteServer* Servidor, const std::vector<TGravacaoEnviada>& Enviados) {
    try {
        for (const auto& [ds, delta] : Enviados)
            if (!deltaGravado(Servidor, ds, delta)) return TDesfechoGravacao::Incerta;
        return TDesfechoGravacao::Gravada;
    } catch (...) {
        // The rows could not be read: nothing can be told.
        return TDesfechoGravacao::Incerta;
    }
}

void AbandonaSessao(TOxRemoteServer* Servidor) noexcept {
    if (!Servidor) return;
    Servidor->Logado = false;
    try {
        Servidor->SetConnected(false);
    } catch (...) {
        // The failure being handled is the one that matters.
    }
}

String MensagemGravacaoIncerta(const String& Falha) {
    return QStringLiteral("A resposta do servidor à gravação não chegou (a conexão caiu, o tempo de espera acabou ou o "
                          "servidor foi reiniciado), e não foi possível confirmar que as alterações foram gravadas: o "
                          "servidor pode não tê-las gravado, ou gravá-las ainda. Elas não foram enviadas de novo e "
                          "continuam pendentes nesta janela. Antes de gravar novamente, confira no servidor (por "
                          "exemplo, consultando os registros em outra janela) se cada alteração já está lá: gravar de "
                          "novo o que já foi gravado pode duplicar registros ou desfazer o que outro usuário alterou "
                          "depois.\r\n( ") +
           Falha + QStringLiteral(" )");
}

String MensagemPedidoIncerto(const String& Falha) {
    return QStringLiteral("A resposta do servidor não chegou (a conexão caiu, o tempo de espera acabou ou o servidor foi "
                          "reiniciado), e não é possível saber se o pedido foi executado. Para não executá-lo em dobro, "
                          "ele não foi enviado de novo.\r\n( ") +
           Falha + QStringLiteral(" )");
}

bool PodeTerExecutado(const rtl::Exception& E) {
    return remoting::RequestMayHaveRun(E) || E.Message.contains(QLatin1String("SERVER WAS RESET"), Qt::CaseInsensitive);
}

bool OpcodeRepetivel(int Opcode) {
    // The padrão, the server's dates, the levels' data packets, the session
    // id, versions, message records, audit data, window information and
    // scripts. Providers made or released, the keep-alive, a provider's
    // command, the form's number and the working period told to the server,
    // next codes and module and idle notices all change something there.
    // The query a table provider runs (56), sent before each fetch, sets the
    // same text again: sent twice it leaves the provider as once.
    static constexpr std::array<int, 17> leituras{1, 16, 22, 23, 24, 45, 46, 54, 56, 63, 67, 204, 205, 211, 508, 543, 544};
    return std::find(leituras.begin(), leituras.end(), Opcode) != leituras.end();
}
