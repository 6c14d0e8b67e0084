// The README's steps for the framework's windows, as a newcomer follows them:
// scripts/janelas.sh starts the stand-ins, names their manager in
// Config/OrvexClient.xml and opens a window of OxJanelas offscreen, which
// prints what it shows. The rows come from the stand-ins' sample people; the
// English and Portuguese word lists are Debian's (wamerican, wbrazilian).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Saida {
    int status = -1;
    QStringList linhas;
    QString erros;
};

// The README's command with the window's arguments; MENSAGENS as the README shows.
Saida roda(const QStringList& argumentos, const QString& mensagens = {}, const QString& imagem = {}) {
    static QTemporaryDir pasta;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULA_BUILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("BUILD"), QStringLiteral(PASTA_BUILD));
    env.insert(QStringLiteral("BANCO"), pasta.filePath(QStringLiteral("standins.db")));
    env.insert(QStringLiteral("GERENCIADOR"), QStringLiteral("0"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!mensagens.isEmpty()) env.insert(QStringLiteral("MENSAGENS"), mensagens);
    p.setProcessEnvironment(env);
    QStringList args{QStringLiteral(RAIZ_PROJETO "/scripts/janelas.sh")};
    args << argumentos << QStringLiteral("--textos") << QStringLiteral("--sai");
    if (!imagem.isEmpty()) args << QStringLiteral("--imagem") << imagem;
    p.start(QStringLiteral("bash"), args);
    Saida s;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        s.erros = QStringLiteral("did not end");
        return s;
    }
    s.status = p.exitCode();
    s.linhas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    s.erros = QString::fromUtf8(p.readAllStandardError());
    return s;
}

TEST(Janelas, TheReadmesCommandOpensThePeoplesWindowAndShowsItsRows) {
    const Saida s = roda({QStringLiteral("manutencao")});
    ASSERT_EQ(s.status, 0) << s.erros.toStdString();
    // The first person of the stand-ins' sample: code 1, "Pessoa 001", in city 2.
    bool achou = false;
    for (const QString& l : s.linhas) achou |= l.startsWith(QStringLiteral("linha: 1|Pessoa 001|2|"));
    EXPECT_TRUE(achou) << s.linhas.join('\n').toStdString();
}

QSet<QString> palavras(const char* arquivo) {
    QSet<QString> r;
    QFile f(QString::fromLatin1(arquivo));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& l : f.readAll().split('\n')) r.insert(QString::fromUtf8(l).toLower());
    return r;
}

// Every window of the README's list, and the error dialog's kinds: no word of
// what it shows is English unless it is Portuguese too. Pictures go to
// $OX_IMAGENS when it is set.
TEST(Janelas, NoWindowShowsAnEnglishWordOfOurs) {
    const QSet<QString> ingles = palavras("/usr/share/dict/american-english");
    const QSet<QString> portugues = palavras("/usr/share/dict/brazilian");
    ASSERT_FALSE(ingles.isEmpty());
    ASSERT_FALSE(portugues.isEmpty());
    const QString mensagens = QString::fromUtf8(
        "mensagem 20 A O período informado está encerrado.||Escolha outro período.\n"
        "mensagem 21 I A importação terminou sem pendências.\n"
        "mensagem 22 C Deseja gravar as alterações?\n"
        "mensagem 23 E O registro não pôde ser gravado.|A cidade não existe.|Escolha uma cidade cadastrada.");
    const struct {
        const char* nome;
        QStringList argumentos;
    } janelas[] = {
        {"manutencao", {"manutencao"}}, {"edicao", {"edicao"}},       {"exclusao", {"exclusao"}},
        {"procurar", {"procurar"}},
        {"consulta", {"consulta"}},     {"auditoria", {"auditoria"}}, {"designer", {"designer"}},
        {"editor", {"editor"}},         {"erro_A", {"erro", "20"}},   {"erro_I", {"erro", "21"}},
        {"erro_C", {"erro", "22"}},     {"erro_E", {"erro", "23"}},
    };
    // The system's own words that English shares: proper names ("Oracle",
    // "Eureka"), "Logs" and "OK" as the windows' designers wrote them, "SO"
    // (sistema operacional) and the states' codes of the sample cities.
    const QSet<QString> doSistema{"oracle", "eureka", "logs", "ok", "so", "pr", "sc", "sp"};
    const QString imagens = qEnvironmentVariable("OX_IMAGENS");
    const QRegularExpression palavra(QStringLiteral("[A-Za-zÀ-ÿ]{2,}"));
    for (const auto& j : janelas) {
        SCOPED_TRACE(j.nome);
        const QString png = imagens.isEmpty() ? QString() : imagens + QLatin1Char('/') + QString::fromLatin1(j.nome) + ".png";
        const Saida s = roda(j.argumentos, mensagens, png);
        ASSERT_EQ(s.status, 0) << s.erros.toStdString();
        ASSERT_TRUE(s.linhas.filter(QStringLiteral("janela: ")).size() == 1) << s.linhas.join('\n').toStdString();
        QStringList estrangeiras;
        for (const QString& l : s.linhas) {
            if (l.startsWith(QStringLiteral("PRONTO")) || l.startsWith(QStringLiteral("IMAGEM"))) continue;
            const QString texto = l.section(QStringLiteral(": "), 1).remove(QLatin1Char('&'));
            for (auto it = palavra.globalMatch(texto); it.hasNext();) {
                const QString w = it.next().captured().toLower();
                if (ingles.contains(w) && !portugues.contains(w) && !doSistema.contains(w))
                    estrangeiras << w + QStringLiteral(" (") + l + ')';
            }
        }
        EXPECT_TRUE(estrangeiras.isEmpty()) << estrangeiras.join('\n').toStdString();
    }
}

}  // namespace
