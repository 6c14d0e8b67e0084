// An in-process provider side for the framework's datasets, with a call log and
// injected failures, and the error service that tests read numbers from.
#pragma once

#include "data/DBClient.h"
#include "data/DataPacket.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cUtil.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

using rtl::String;
using rtl::Variant;

// Numbered texts "E<n>:%0|%1...", so a message shows its number and parameters.
class ErrosTeste : public IServicoErros {
public:
    std::vector<TDadosDialogoErro> Dialogos;
    String TextoMensagem(int Numero) override {
        // Maps an error number to how many parameter markers its text gets. For example, 17 maps
        // to 3 and gives "E17:%0|%1|%2", which a message with three parameters fills as
        // "E17:Alterar|Cds_Teste_|chave duplicada". Numbers not listed get no markers, so 3 gives
        // just "E3:".
        static const std::map<int, int> parametros{{1, 2}, {4, 2}, {5, 1}, {6, 1}, {7, 1}, {8, 1},
                                                   {9, 1}, {14, 1}, {15, 2}, {16, 2}, {17, 3}};
        const auto it = parametros.find(Numero);
        QStringList marcas;
        // The text "%%1" filled with i gives "%" plus the number, so markers run from %0 upward
        // and are joined with '|'.
        for (int i = 0; i < (it == parametros.end() ? 0 : it->second); ++i) marcas << QStringLiteral("%%1").arg(i);
        return QStringLiteral("E%1:").arg(Numero) + marcas.join(QLatin1Char('|'));
    }
    // Keeps every dialog's data for the test to inspect and returns 1 without showing anything.
    int MostraDialogoErro(const TDadosDialogoErro& Dados) override {
        Dialogos.push_back(Dados);
        return 1;
    }
};

// Providers by name: metadata, rows, and what each call received.
class ProvedorTeste : public data::IAppServer {
public:
    // Linhas holds the row values in the same order as Campos.
    struct Tabela {
        std::vector<data::TPacketField> Campos;
        std::vector<std::vector<Variant>> Linhas;
    };
    // Keyed by provider name. AS_GetRecords throws for a name that has no entry here.
    std::map<String, Tabela> Tabelas;
    QStringList Chamadas;                // "Method:provider"
    // One decoded packet for each AS_ApplyUpdates call that got past the failure check, in call
    // order.
    std::vector<data::TDataPacket> Deltas;
    // The command text of each AS_GetRecords and AS_Execute call that was not failed, in order.
    std::vector<String> Comandos;
    std::vector<Variant> ParametrosRecebidos;
    // Failures thrown by the next calls of a method ("" = any), in order.
    std::deque<std::pair<String, String>> Falhas;

    // Queues the same failure vezes times. An empty metodo makes the entry fail whatever logged
    // method is called next.
    void Falha(const String& metodo, const String& texto, int vezes = 1) {
        for (int i = 0; i < vezes; ++i) Falhas.emplace_back(metodo, texto);
    }

    // registra runs first, so an injected failure throws before the delta is kept. Otherwise the
    // packet is decoded and kept, and the call reports zero errors.
    Variant AS_ApplyUpdates(const String& P, const Variant& Delta, int, int& ErrorCount, Variant&) override {
        registra("AS_ApplyUpdates", P);
        Deltas.push_back(data::TDataPacket::FromVariant(Delta));
        ErrorCount = 0;
        return Variant::Null();
    }
    // Serves rows in pages, keeping a read position for each provider in posicao_. grReset rewinds
    // it to 0. For example, with 250 rows and Count 100, the first call returns rows 0..99 and
    // leaves the position at 100, and the next call returns 100..199.
    Variant AS_GetRecords(const String& P, int Count, int& RecsOut, int Options, const String& Cmd, Variant& Params,
                          Variant&) override {
        registra("AS_GetRecords", P);
        Comandos.push_back(Cmd);
        ParametrosRecebidos.push_back(Params);
        auto it = Tabelas.find(P);
        if (it == Tabelas.end()) throw rtl::Exception(QStringLiteral("Provider ") + P + QStringLiteral(" not found"));
        if (Options & data::grReset) posicao_[P] = 0;
        data::TDataPacket p;
        p.Fields = it->second.Campos;
        size_t& pos = posicao_[P];
        // A negative Count returns every remaining row. A Count past the end stops at the last
        // row, and a Count of 0 returns nothing.
        const size_t fim = Count < 0 ? it->second.Linhas.size() : std::min(it->second.Linhas.size(), pos + size_t(Count));
        // RowId is the row's index in Linhas, which lets a reply about errors point back to a row.
        for (; pos < fim; ++pos) p.Rows.push_back(data::TPacketRow{data::usUnmodified, int64_t(pos), it->second.Linhas[pos], {}});
        RecsOut = static_cast<int>(p.Rows.size());
        return p.ToVariant();
    }
    // Returns the request unchanged.
    Variant AS_DataRequest(const String& P, const Variant& Data) override {
        registra("AS_DataRequest", P);
        return Data;
    }
    // The provider-name and row-request calls are not logged, so queued failures never fire on
    // them.
    Variant AS_GetProviderNames() override { return Variant(); }
    Variant AS_GetParams(const String& P, Variant&) override {
        registra("AS_GetParams", P);
        return Variant();
    }
    Variant AS_RowRequest(const String&, const Variant&, int, Variant&) override { return Variant(); }
    void AS_Execute(const String& P, const String& Cmd, Variant&, Variant&) override {
        registra("AS_Execute", P);
        Comandos.push_back(Cmd);
    }

    // Matches on "method:" so that only calls to that exact method name are counted.
    int Quantas(const String& metodo) const {
        int n = 0;
        for (const String& c : Chamadas)
            if (c.startsWith(metodo + QLatin1Char(':'))) ++n;
        return n;
    }

private:
    // Each logged call is recorded before the failure check, so failed calls still count in
    // Quantas. Only the head of the queue is examined: if the head names another method, this call
    // passes even when later entries name it.
    void registra(const char* metodo, const String& provider) {
        const String m = QString::fromLatin1(metodo);
        Chamadas << m + QLatin1Char(':') + provider;
        if (!Falhas.empty() && (Falhas.front().first.isEmpty() || Falhas.front().first == m)) {
            const String texto = Falhas.front().second;
            Falhas.pop_front();
            throw rtl::Exception(texto);
        }
    }
    // Next row index per provider. A provider not yet read starts at 0 through the map's default
    // value.
    std::map<String, size_t> posicao_;
};

// Builds field metadata for a provider table. Size and Required default to 0 and false.
inline data::TPacketField Campo(const char* nome, data::TFieldType tipo, int tamanho = 0, bool obrigatorio = false) {
    data::TPacketField f;
    f.Name = QString::fromLatin1(nome);
    f.DataType = tipo;
    f.Size = tamanho;
    f.Required = obrigatorio;
    return f;
}

// Process-wide settings every test leaves as it found them.
class BaseDataSets : public ::testing::Test {
protected:
    // Routes error texts and dialogs to erros, and turns interface mode off so that retry
    // decisions never wait on a question.
    void SetUp() override {
        SetServicoErros(&erros);
        ModoSemInterface = true;  // no question is ever asked in these tests
        MinutosKeepAlive = 0;
    }
    // Puts back the globals that tests change, so that later tests start from the defaults.
    void TearDown() override {
        SetServicoErros(nullptr);
        ModoSemInterface = false;
        AtualizandoCampos = false;
        UsaCache = false;
        PastaCache.clear();
    }
    // A dataset over the provider "P" of the double.
    std::unique_ptr<TOxClientDataSet> Novo(const String& provider = QStringLiteral("P")) {
        auto ds = std::make_unique<TOxClientDataSet>();
        // This fixed name is what appears as the dataset parameter in error texts, for example in
        // E17.
        ds->SetName(QStringLiteral("Cds_Teste_"));
        ds->SetAppServer(&prov);
        ds->SetProviderName(provider);
        ds->Titulo = QStringLiteral("Clientes");
        return ds;
    }
    ErrosTeste erros;
    ProvedorTeste prov;
};

// Runs f and reports the number carried by an EOxError, -1 for any other rtl::Exception, and 0
// when nothing is thrown.
template <class F>
int NumeroErro(F&& f) {
    try {
        f();
    } catch (const EOxError& e) {
        return e.NumeroErro;
    } catch (const rtl::Exception&) {
        return -1;
    }
    return 0;
}
