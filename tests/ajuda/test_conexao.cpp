// The desktop's connection check, run as its own process in a network of
// its own: without any interface, and behind an interface whose gateway
// never answers (name queries vanish). It answers False, within its bound.
#include "framework/services_ui/cHelpOrvex.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Resposta {
    bool iniciou = false;
    int conectado = -1;
    long long ms = -1;
    QString erro;
};

// Runs the probe through sh; the probe's path is $0 of the script.
Resposta Sonda(const QStringList& antes, const QString& script, int limite) {
    QProcess p;
    QStringList args = antes;
    args << QStringLiteral("sh") << QStringLiteral("-c") << script + QStringLiteral(" && exec \"$0\" ") +
                                                             QString::number(limite)
         << QStringLiteral(PROGRAMA_SONDA);
    p.start(args.takeFirst(), args);
    Resposta r;
    if (!p.waitForFinished(60000)) return r;
    r.iniciou = true;
    r.erro = QString::fromLocal8Bit(p.readAllStandardError());
    const QStringList partes = QString::fromLatin1(p.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (partes.size() == 2) {
        r.conectado = partes[0].toInt();
        r.ms = partes[1].toLongLong();
    }
    return r;
}

bool RedeIsolada() {
    QProcess p;
    p.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("true")});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(ConexaoInternet, NoInterfaceAnswersFalseAtOnce) {
    if (!RedeIsolada()) GTEST_SKIP() << "no user namespaces on this machine";
    const Resposta r = Sonda({QStringLiteral("unshare"), QStringLiteral("-rn")}, QStringLiteral("true"), 3000);
    ASSERT_TRUE(r.iniciou);
    EXPECT_EQ(r.conectado, 0) << r.erro.toStdString();
    EXPECT_GE(r.ms, 0);
    EXPECT_LT(r.ms, 1000);
}

TEST(ConexaoInternet, AGatewayThatNeverAnswersAnswersFalseWithinTheBound) {
    if (!RedeIsolada()) GTEST_SKIP() << "no user namespaces on this machine";
    // A tunnel nobody reads: the default route exists, its packets go nowhere.
    const Resposta r = Sonda({QStringLiteral("unshare"), QStringLiteral("-rn")},
                             QStringLiteral("ip tuntap add dev t0 mode tun && ip link set t0 up && "
                                            "ip addr add 192.0.2.9/24 dev t0 && ip route add default via 192.0.2.1"),
                             300);
    ASSERT_TRUE(r.iniciou);
    ASSERT_GE(r.ms, 0) << r.erro.toStdString();
    EXPECT_EQ(r.conectado, 0);
    EXPECT_LT(r.ms, 1300);
}

// A network of its own with an interface up, a default route, and the
// knowledge base's name in its hosts file: the check answers True, quickly.
TEST(ConexaoInternet, ARouteAndANameThatResolvesAnswerTrue) {
    if (!RedeIsolada()) GTEST_SKIP() << "no user namespaces on this machine";
    QTemporaryDir dir;
    const QString hosts = dir.filePath(QStringLiteral("hosts"));
    QFile f(hosts);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("127.0.0.1 localhost\n192.0.2.50 " + QUrl(QString::fromLatin1(EnderecoBaseConhecimento)).host().toLatin1() +
            "\n");
    f.close();
    const Resposta r = Sonda({QStringLiteral("unshare"), QStringLiteral("-rnm")},
                             QStringLiteral("mount --bind %1 /etc/hosts && ip link set lo up && "
                                            "ip tuntap add dev t0 mode tun && ip link set t0 up && "
                                            "ip addr add 192.0.2.9/24 dev t0 && ip route add default via 192.0.2.1")
                                 .arg(hosts),
                             3000);
    ASSERT_TRUE(r.iniciou);
    ASSERT_GE(r.ms, 0) << r.erro.toStdString();
    EXPECT_EQ(r.conectado, 1) << r.erro.toStdString();
    EXPECT_LT(r.ms, 1000);
}

// On this machine as it is, the check agrees with the system's own tools: a
// default route ("ip route") and the knowledge base's name resolved by the
// system resolver ("getent hosts").
TEST(ConexaoInternet, ThisMachineAnswersAsItsRouteAndResolverSay) {
    const QString host = QUrl(QString::fromLatin1(EnderecoBaseConhecimento)).host();
    QProcess rota;
    rota.start(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("show"), QStringLiteral("default")});
    ASSERT_TRUE(rota.waitForFinished(10000));
    QProcess nome;
    nome.start(QStringLiteral("timeout"), {QStringLiteral("3"), QStringLiteral("getent"), QStringLiteral("hosts"), host});
    ASSERT_TRUE(nome.waitForFinished(10000));
    const bool esperado = !rota.readAllStandardOutput().trimmed().isEmpty() && nome.exitCode() == 0;
    const Resposta r = Sonda({}, QStringLiteral("true"), 3000);
    ASSERT_TRUE(r.iniciou);
    ASSERT_GE(r.ms, 0) << r.erro.toStdString();
    EXPECT_EQ(r.conectado, esperado ? 1 : 0);
    EXPECT_LT(r.ms, 3500);
}

}  // namespace
