#include "RelatorioExecucao.h"

#include <QRegularExpression>
#include <cstdio>

namespace integracao {

namespace {

QString carimbo() { return rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), rtl::Now()); }

void escreve(FILE* saida, const QString& linha) {
    const QByteArray b = (linha + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), saida);
    std::fflush(saida);
}

}  // namespace

RelatorioExecucao& Relatorio() {
    static RelatorioExecucao r;
    return r;
}

void RelatorioExecucao::inicioRodada() {
    etapas_.clear();
    etapaAtual_.clear();
    encerrada_ = false;
}

void RelatorioExecucao::etapa(const QString& chave) {
    etapaAtual_ = chave;
    atual(QString());
}

RelatorioExecucao::Etapa& RelatorioExecucao::atual(const QString& descricao) {
    const QString nome = etapaAtual_.isEmpty() ? descricao : etapaAtual_;
    for (auto& e : etapas_)
        if (e.nome == nome) return e;
    etapas_.append(Etapa{nome});
    return etapas_.last();
}

void RelatorioExecucao::paraInserir(const QString& descricao, int quantidade) {
    Etapa& e = atual(descricao);
    e.paraInserir = quantidade;
    e.inseridos = -1;
}

void RelatorioExecucao::inseridos(const QString& descricao, int quantidade) { atual(descricao).inseridos = quantidade; }

void RelatorioExecucao::erro(const QString& onde, const QString& mensagem, bool tentativaFalhou) {
    if (tentativaFalhou && !etapaAtual_.isEmpty()) ++atual(QString()).erros;
    const QString primeira = mensagem.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0, QString::SectionSkipEmpty);
    escreve(stderr, QStringLiteral("%1 ERRO em %2: %3").arg(carimbo(), onde, primeira.left(500)));
}

void RelatorioExecucao::espera(const QString& porque, rtl::TDateTime ate) {
    escreve(stderr, QStringLiteral("%1 %2 (até %3)").arg(carimbo(), porque, rtl::FormatDateTime(QStringLiteral("hh:nn"), ate)));
}

void RelatorioExecucao::fimRodada(DesfechoExecucao desfecho) {
    ultimo_ = desfecho;
    encerrada_ = true;
    etapaAtual_.clear();
    static const char* const textos[] = {"nenhuma", "concluída", "abandonada", "interrompida"};
    escreve(stdout, QStringLiteral("Resumo da integração (%1):").arg(QString::fromUtf8(textos[static_cast<int>(desfecho)])));
    const auto num = [](int n) { return n < 0 ? QStringLiteral("-") : QString::number(n); };
    escreve(stdout, QStringLiteral("  %1 %2 %3 %4")
                        .arg(QStringLiteral("Etapa"), -34)
                        .arg(QStringLiteral("a inserir"), 10)
                        .arg(QStringLiteral("inseridos"), 10)
                        .arg(QStringLiteral("erros"), 6));
    for (const auto& e : etapas_)
        escreve(stdout, QStringLiteral("  %1 %2 %3 %4")
                            .arg(e.nome, -34)
                            .arg(num(e.paraInserir), 10)
                            .arg(num(e.inseridos), 10)
                            .arg(e.erros, 6));
}

int RelatorioExecucao::codigoSaida() const {
    switch (ultimo_) {
    case DesfechoExecucao::Concluida: return 0;
    case DesfechoExecucao::Abandonada: return 1;
    case DesfechoExecucao::Interrompida: return 2;
    case DesfechoExecucao::Nenhuma: return 3;
    }
    return 2;
}

}  // namespace integracao
