#include "cOxGravacaoIncerta.h"

#include "framework/services/cOxAppServer.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxDataAccess.h"
#include "data/DataPacket.h"

#include <algorithm>
#include <array>

using rtl::String;
using rtl::Variant;

namespace {

bool mesmoValor(const Variant& a, const Variant& b) {
    if (a.IsEmptyOrNull() || b.IsEmptyOrNull()) return a.IsEmptyOrNull() && b.IsEmptyOrNull();
    return a == b || rtl::VarToStr(a) == rtl::VarToStr(b);
}

}  // namespace

TDesfechoGravacao ConfereGravacao(TOxRemoteServer* Servidor, const std::vector<TGravacaoEnviada>& Enviados) {
    try {
        int gravadas = 0, ausentes = 0;
        for (const auto& [ds, delta] : Enviados) {
            const data::TDataPacket d = data::TDataPacket::FromVariant(delta);
            std::vector<int> chave;
            for (int k = 0; k < static_cast<int>(d.Fields.size()); ++k)
                if (d.Fields[static_cast<size_t>(k)].ProviderFlags & data::pfInKey) chave.push_back(k);
            if (chave.empty()) return TDesfechoGravacao::Incerta;
            TOxRemoteServer* r = ds->ServidorRemoto() ? ds->ServidorRemoto() : Servidor;
            r->SetConnected(true);
            // The read below starts the provider over: rows the dataset has
            // not fetched yet come first, or they would never come.
            while (ds->GetNextPacket() > 0) {
            }
            TOxProvedorRemoto provedor(r);
            int lidas = 0;
            Variant params = ds->Params().Pack(), dono;
            const data::TDataPacket atual = data::TDataPacket::FromVariant(provedor.AS_GetRecords(
                ds->ProviderName(), -1, lidas, data::grMetaData | data::grReset, ds->CommandText, params, dono));
            // Delta field k is field onde[k] of the rows read (-1: not read).
            std::vector<int> onde;
            for (const data::TPacketField& f : d.Fields) onde.push_back(atual.FieldIndex(f.Name));
            for (int k : chave)
                if (onde[static_cast<size_t>(k)] < 0) return TDesfechoGravacao::Incerta;
            // The row read with the key of these values, or nullptr.
            auto acha = [&](const std::vector<Variant>& v) -> const data::TPacketRow* {
                for (const data::TPacketRow& linha : atual.Rows) {
                    bool igual = true;
                    for (int k : chave)
                        igual = igual && mesmoValor(linha.Values[static_cast<size_t>(onde[static_cast<size_t>(k)])],
                                                    v[static_cast<size_t>(k)]);
                    if (igual) return &linha;
                }
                return nullptr;
            };
            // The row holds these values in the given fields (those not read aside).
            auto tem = [&](const data::TPacketRow* linha, const std::vector<Variant>& v, const std::vector<int>& campos) {
                for (int k : campos)
                    if (onde[static_cast<size_t>(k)] >= 0 &&
                        !mesmoValor(linha->Values[static_cast<size_t>(onde[static_cast<size_t>(k)])], v[static_cast<size_t>(k)]))
                        return false;
                return true;
            };
            for (const data::TPacketRow& linha : d.Rows) {
                std::vector<int> campos;  // the fields this row writes
                for (int k = 0; k < static_cast<int>(d.Fields.size()); ++k) {
                    const size_t i = static_cast<size_t>(k);
                    if (linha.Status == data::usInserted ? !linha.Values[i].IsEmptyOrNull()
                        : linha.Status == data::usModified ? i < linha.Original.size() &&
                                                                 !mesmoValor(linha.Values[i], linha.Original[i])
                                                           : false)
                        campos.push_back(k);
                }
                if (linha.Status == data::usModified && linha.Original.size() != linha.Values.size())
                    return TDesfechoGravacao::Incerta;
                switch (linha.Status) {
                case data::usInserted:
                    if (const data::TPacketRow* a = acha(linha.Values)) {
                        if (!tem(a, linha.Values, campos)) return TDesfechoGravacao::Incerta;
                        ++gravadas;
                    } else {
                        ++ausentes;
                    }
                    break;
                case data::usModified:
                    if (const data::TPacketRow* a = acha(linha.Values); a && tem(a, linha.Values, campos))
                        ++gravadas;
                    else if (const data::TPacketRow* o = acha(linha.Original); o && tem(o, linha.Original, campos))
                        ++ausentes;
                    else
                        return TDesfechoGravacao::Incerta;
                    break;
                case data::usDeleted:
                    if (acha(linha.Values)) ++ausentes;
                    else ++gravadas;
                    break;
                default:
                    break;
                }
            }
        }
        if (ausentes == 0) return TDesfechoGravacao::Gravada;
        if (gravadas == 0) return TDesfechoGravacao::NaoGravada;
        return TDesfechoGravacao::Incerta;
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
    return QStringLiteral("A resposta do servidor à gravação não chegou (a conexão caiu ou o tempo de espera acabou), e "
                          "não foi possível confirmar que as alterações foram gravadas. Para não gravá-las em dobro, elas "
                          "não foram enviadas de novo e continuam pendentes: confira os dados no servidor antes de gravar "
                          "novamente.\r\n( ") +
           Falha + QStringLiteral(" )");
}

String MensagemPedidoIncerto(const String& Falha) {
    return QStringLiteral("A resposta do servidor não chegou (a conexão caiu ou o tempo de espera acabou), e não é "
                          "possível saber se o pedido foi executado. Para não executá-lo em dobro, ele não foi enviado "
                          "de novo.\r\n( ") +
           Falha + QStringLiteral(" )");
}

bool OpcodeRepetivel(int Opcode) {
    // Reads (padrão, providers, dates, data packets, versions, messages,
    // scripts, window information), the release of a provider, the keep-alive
    // and the settings of the session (a provider's command, the form's
    // number, the working period). Every other opcode may change data: a next
    // code taken, a module opened or closed, an error or idle time recorded.
    static constexpr std::array<int, 22> repetiveis{1,  9,  10, 16, 22, 23,  24,  45,  46,  54,  55,
                                                    56, 61, 63, 67, 71, 204, 205, 211, 508, 543, 544};
    return std::find(repetiveis.begin(), repetiveis.end(), Opcode) != repetiveis.end();
}
