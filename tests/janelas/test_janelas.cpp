// The README's steps for the framework's windows, as a newcomer follows them:
// scripts/janelas.sh starts the stand-ins, names their manager in
// Config/OrvexClient.xml and opens a window of OxJanelas offscreen, which
// prints what it shows. The rows come from the stand-ins' sample people; the
// English and Portuguese word lists are Debian's (wamerican, wbrazilian).
#include "tests/Desktop.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

struct Saida {
    int status = -1;
    QStringList linhas;
    QString erros;
};

// The stand-ins' file of the README's command below.
QString bancoRoda() {
    static QTemporaryDir pasta;
    return pasta.filePath(QStringLiteral("standins.db"));
}

// The README's command with the window's arguments; MENSAGENS as the README shows.
Saida roda(const QStringList& argumentos, const QString& mensagens = {}, const QString& imagem = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULA_BUILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("BUILD"), QStringLiteral(PASTA_BUILD));
    env.insert(QStringLiteral("BANCO"), bancoRoda());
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

// The people's window and its edit dialog are titled by their own caption (the
// dialog's "Pessoa", the window's dataset title "Pessoas") followed by the
// company at work, the first active organisation of the stand-ins' table by
// its order, and the working period, this month of this year.
TEST(Janelas, TheTitlesNameTheWindowAndTheActiveCompany) {
    const QDate antes = QDate::currentDate();
    const Saida edicao = roda({QStringLiteral("edicao")});
    const Saida manutencao = roda({QStringLiteral("manutencao")});
    const QDate depois = QDate::currentDate();
    ASSERT_EQ(edicao.status, 0) << edicao.erros.toStdString();
    ASSERT_EQ(manutencao.status, 0) << manutencao.erros.toStdString();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {bancoRoda() + QStringLiteral(".oxglo"),
                                             QStringLiteral("SELECT ORG_ST_FANTASIA FROM GLO_ORGANIZACAO WHERE "
                                                            "FIL_CH_STATUS = 'A' ORDER BY ORG_ST_ORDEM LIMIT 1")});
    ASSERT_TRUE(sqlite.waitForFinished(20000));
    const QString empresa = QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(empresa.isEmpty()) << sqlite.readAllStandardError().toStdString();
    auto periodo = [&](QDate d) {
        return QStringLiteral("[%1 - %2/%3]").arg(empresa, QStringLiteral("JanFevMarAbrMaiJunJulAgoSetOutNovDez").mid((d.month() - 1) * 3, 3)).arg(d.year());
    };
    // A month that turns while the programs run makes either month right.
    for (const auto& [saida, legenda] : {std::pair{&edicao, "Pessoa"}, std::pair{&manutencao, "Pessoas"}}) {
        const QString titulo = saida->linhas.filter(QStringLiteral("janela: ")).value(0);
        const QString esperado = QStringLiteral("janela: %1 ").arg(QString::fromLatin1(legenda));
        if (titulo != esperado + periodo(depois)) EXPECT_EQ(titulo, esperado + periodo(antes));
    }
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

// What a desktop tool prints for one command on the desktop of `amb`.
QString ferramenta(const QProcessEnvironment& amb, const QString& nome, const QStringList& argumentos) {
    QProcess x;
    x.setProcessEnvironment(amb);
    x.start(nome, argumentos);
    x.waitForFinished(20000);
    return QString::fromUtf8(x.readAllStandardOutput()).trimmed();
}
QString xdotool(const QProcessEnvironment& amb, const QStringList& argumentos) {
    return ferramenta(amb, QStringLiteral("xdotool"), argumentos);
}

// The README's command started on `desktop` (false, with the reason, where
// the desktop or its tools are missing); `banco` is the stand-ins' file.
bool iniciaNaTela(teste::Desktop& desktop, QProcess& programa, QProcessEnvironment& amb, const QString& banco,
                  const QStringList& argumentos, QString& motivo) {
    if (!desktop.Inicia(motivo)) return false;
    for (const char* f : {"xdotool", "xprop", "xclip"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(f)).isEmpty()) {
            motivo = QString::fromLatin1(f) + QStringLiteral(" is not installed (scripts/setup.sh installs it)");
            return false;
        }
    amb = desktop.Ambiente();
    amb.insert(QStringLiteral("PULA_BUILD"), QStringLiteral("1"));
    amb.insert(QStringLiteral("BUILD"), QStringLiteral(PASTA_BUILD));
    amb.insert(QStringLiteral("BANCO"), banco);
    amb.insert(QStringLiteral("GERENCIADOR"), QStringLiteral("0"));
    programa.setProcessEnvironment(amb);
    programa.start(QStringLiteral("bash"), QStringList{QStringLiteral(RAIZ_PROJETO "/scripts/janelas.sh")} + argumentos);
    if (!programa.waitForStarted(20000)) {
        motivo = QStringLiteral("bash did not start");
        return false;
    }
    return true;
}

// The id of the visible window titled exactly `titulo`, awaited while the
// program runs; empty once it ended (the limit only keeps a broken desktop
// from hanging the test).
QString esperaJanelaComo(QProcess& programa, const QProcessEnvironment& amb, const QString& padrao) {
    QDeadlineTimer limite(60000);
    while (programa.state() == QProcess::Running && !limite.hasExpired()) {
        const QString id = xdotool(amb, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), padrao})
                               .section(QLatin1Char('\n'), 0, 0);
        if (!id.isEmpty()) return id;
        programa.waitForFinished(50);
    }
    return {};
}
QString esperaJanela(QProcess& programa, const QProcessEnvironment& amb, const QString& titulo) {
    QString padrao = titulo;
    padrao.replace(QRegularExpression(QStringLiteral(R"(([\\^$.|?*+()\[\]{}]))")), QStringLiteral(R"(\\\1)"));
    return esperaJanelaComo(programa, amb, QLatin1Char('^') + padrao + QLatin1Char('$'));
}

// A desktop, the stand-ins' file and the README's command run on it.
struct Sessao {
    teste::Desktop desktop;
    QTemporaryDir pasta;
    QProcessEnvironment amb;
    QProcess programa;
    QString motivo;
    bool Inicia(const QStringList& argumentos) {
        return iniciaNaTela(desktop, programa, amb, pasta.filePath(QStringLiteral("standins.db")), argumentos, motivo);
    }
    // The program's window matching `padrao`; empty (with what the program
    // printed as errors in `motivo`) when it ended first.
    QString Espera(const QString& padrao) {
        const QString id = esperaJanelaComo(programa, amb, padrao);
        if (id.isEmpty()) motivo = QString::fromLocal8Bit(programa.readAllStandardError());
        return id;
    }
};

// Keys typed into a window, as the user types them once it has the focus.
void teclas(const QProcessEnvironment& amb, const QString& janela, const QStringList& teclas) {
    xdotool(amb, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), janela});
    for (const QString& t : teclas) xdotool(amb, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), t});
}

// On a desktop with a window manager, the editor's "Abrir..." given a damaged
// document shows an error box; closed with its button, the program still
// runs and its editor answers (a second "Abrir..." shows the box again). The
// program ends when its main window, the editor, is closed, with status 0.
TEST(Janelas, ClosingAnErrorBoxOfTheEditorLeavesTheProgramRunning) {
    teste::Desktop desktop;
    QTemporaryDir pasta;
    const QString danificado = pasta.filePath(QStringLiteral("danificado.rtf"));
    {
        QFile f(danificado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1 {Pessoa");
    }
    QProcessEnvironment amb;
    QProcess programa;
    QString motivo;
    if (!iniciaNaTela(desktop, programa, amb, pasta.filePath(QStringLiteral("standins.db")),
                      {QStringLiteral("editor"), QStringLiteral("--textos")}, motivo))
        GTEST_SKIP() << "no desktop: " << motivo.toStdString();
    // The editor's title is the first text it prints once it is on screen.
    QString titulo;
    while (titulo.isEmpty() && programa.waitForReadyRead(60000))
        while (programa.canReadLine()) {
            const QString l = QString::fromUtf8(programa.readLine()).chopped(1);
            if (l.startsWith(QStringLiteral("janela: "))) titulo = l.mid(8);
        }
    ASSERT_FALSE(titulo.isEmpty()) << programa.readAllStandardError().toStdString();
    const QString editor = esperaJanela(programa, amb, titulo);
    ASSERT_FALSE(editor.isEmpty());
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        teclas(amb, editor, {QStringLiteral("alt+a"), QStringLiteral("b")});  // Arquivo > Abrir...
        const QString dialogo = esperaJanela(programa, amb, QStringLiteral("Abrindo Arquivo"));
        ASSERT_FALSE(dialogo.isEmpty()) << "the program ended";
        xdotool(amb, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialogo});
        xdotool(amb, {QStringLiteral("type"), danificado});
        xdotool(amb, {QStringLiteral("key"), QStringLiteral("Return")});
        const QString caixa = esperaJanela(programa, amb, QStringLiteral("Erro"));
        ASSERT_FALSE(caixa.isEmpty()) << "the program ended";
        teclas(amb, caixa, {QStringLiteral("Return")});  // its OK button
    }
    ASSERT_EQ(programa.state(), QProcess::Running);
    // Closed through the window manager, as its title bar's button does.
    teclas(amb, editor, {QStringLiteral("alt+F4")});
    ASSERT_TRUE(programa.waitForFinished(60000));
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0) << programa.readAllStandardError().toStdString();
}

// A click on the editor's "Fechar" button, at the right of its bottom bar.
void clicaFecharDoEditor(const QProcessEnvironment& amb, const QString& editor) {
    xdotool(amb, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), editor});
    const QStringList g = xdotool(amb, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), editor})
                              .split(QLatin1Char('\n'));
    int largura = 0, altura = 0;
    for (const QString& l : g) {
        if (l.startsWith(QStringLiteral("WIDTH="))) largura = l.mid(6).toInt();
        if (l.startsWith(QStringLiteral("HEIGHT="))) altura = l.mid(7).toInt();
    }
    xdotool(amb, {QStringLiteral("mousemove"), QStringLiteral("--window"), editor, QString::number(largura - 46),
                  QString::number(altura - 15), QStringLiteral("click"), QStringLiteral("1")});
}

// The program's main window closed by its own "Fechar" ends the program with
// status 0, as closing it through the window manager does.
TEST(Janelas, ClosingTheMainWindowByItsFecharEndsTheProgram) {
    const struct {
        const char* janela;
        bool botaoDoEditor;  // else Alt+F, the button's key
    } casos[] = {{"manutencao", false}, {"editor", true}, {"auditoria", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.janela);
        Sessao sessao;
        if (!sessao.Inicia({QString::fromLatin1(c.janela)}))
            GTEST_SKIP() << "no desktop: " << sessao.motivo.toStdString();
        const QString janela = sessao.Espera(QStringLiteral("."));
        ASSERT_FALSE(janela.isEmpty()) << sessao.motivo.toStdString();
        QProcess& programa = sessao.programa;
        const QProcessEnvironment& amb = sessao.amb;
        if (c.botaoDoEditor) clicaFecharDoEditor(amb, janela);
        else teclas(amb, janela, {QStringLiteral("alt+f")});
        const bool terminou = programa.waitForFinished(60000);
        if (!terminou) programa.kill(), programa.waitForFinished();
        ASSERT_TRUE(terminou) << "still running with no window: "
                              << xdotool(amb, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--name"), QStringLiteral(".")}).toStdString();
        EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programa.exitCode(), 0) << programa.readAllStandardError().toStdString();
    }
}

// The editor's field holds 80 characters: 90 typed and saved on "Fechar" are
// refused by a box over the editor; after its OK the editor still runs with
// the typed text (the save failed, nothing is lost), a second "Fechar" asks
// again and, not saving, ends the program with status 0.
TEST(Janelas, ARefusedSaveOnClosingTheEditorKeepsItWithTheTypedText) {
    teste::Desktop desktop;
    QTemporaryDir pasta;
    QProcessEnvironment amb;
    QProcess programa;
    QString motivo;
    if (!iniciaNaTela(desktop, programa, amb, pasta.filePath(QStringLiteral("standins.db")), {QStringLiteral("editor")},
                      motivo))
        GTEST_SKIP() << "no desktop: " << motivo.toStdString();
    const QString editor = esperaJanelaComo(programa, amb, QStringLiteral("."));
    ASSERT_FALSE(editor.isEmpty()) << programa.readAllStandardError().toStdString();
    const QString digitado = QStringLiteral("Acrescimo").repeated(10);
    xdotool(amb, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), editor});
    xdotool(amb, {QStringLiteral("type"), digitado});
    clicaFecharDoEditor(amb, editor);
    const QString pergunta = esperaJanela(programa, amb, QStringLiteral("Confirmar"));
    ASSERT_FALSE(pergunta.isEmpty()) << "the program ended";
    teclas(amb, pergunta, {QStringLiteral("Return")});  // OK: save
    const QString recusa = esperaJanela(programa, amb, QStringLiteral("Erro"));
    ASSERT_FALSE(recusa.isEmpty()) << "the program ended";
    // The box belongs to the editor: the window manager keeps it over it.
    const QString dono = ferramenta(amb, QStringLiteral("xprop"), {QStringLiteral("-id"), recusa, QStringLiteral("WM_TRANSIENT_FOR")});
    EXPECT_TRUE(dono.endsWith(QStringLiteral("0x") + QString::number(editor.toULongLong(), 16))) << dono.toStdString();
    teclas(amb, recusa, {QStringLiteral("Return")});
    ASSERT_EQ(programa.state(), QProcess::Running);
    ASSERT_EQ(esperaJanelaComo(programa, amb, QStringLiteral(".")), editor);
    // The editor's whole text, copied as the user copies it.
    teclas(amb, editor, {QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
    const QString texto = ferramenta(amb, QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                                   QStringLiteral("clipboard")});
    EXPECT_TRUE(texto.contains(digitado)) << texto.toStdString();
    clicaFecharDoEditor(amb, editor);
    const QString outra = esperaJanela(programa, amb, QStringLiteral("Confirmar"));
    ASSERT_FALSE(outra.isEmpty()) << "the typed text was lost: no question on closing";
    teclas(amb, outra, {QStringLiteral("Escape")});  // Cancelar: not saved
    ASSERT_TRUE(programa.waitForFinished(60000));
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0) << programa.readAllStandardError().toStdString();
}

// Numbers a desktop tool prints after `chave` ("Width: 622"), in order.
QList<int> numerosApos(const QString& texto, const QString& chave) {
    QList<int> r;
    const int i = texto.indexOf(chave);
    if (i < 0) return r;
    const QString resto = texto.mid(i + chave.size()).section(QLatin1Char('\n'), 0, 0);
    for (auto it = QRegularExpression(QStringLiteral("-?\\d+")).globalMatch(resto); it.hasNext();)
        r << it.next().captured().toInt();
    return r;
}

// Where the window manager put a window: its client area's place and width
// (xwininfo) and its frame's top left (the client's place less the frame's
// extents, _NET_FRAME_EXTENTS: left, right, top, bottom).
struct NaTela {
    int clienteX = 0, clienteY = 0, largura = 0, molduraX = 0, molduraY = 0;
};
NaTela naTela(const QProcessEnvironment& amb, const QString& janela) {
    const QString info = ferramenta(amb, QStringLiteral("xwininfo"), {QStringLiteral("-id"), janela});
    const QString bordas = ferramenta(amb, QStringLiteral("xprop"), {QStringLiteral("-id"), janela,
                                                                    QStringLiteral("_NET_FRAME_EXTENTS")});
    NaTela t;
    t.clienteX = numerosApos(info, QStringLiteral("Absolute upper-left X:")).value(0);
    t.clienteY = numerosApos(info, QStringLiteral("Absolute upper-left Y:")).value(0);
    t.largura = numerosApos(info, QStringLiteral("Width:")).value(0);
    const QList<int> e = numerosApos(bordas, QStringLiteral("="));
    t.molduraX = t.clienteX - e.value(0);
    t.molduraY = t.clienteY - e.value(2);
    return t;
}

// Ends the program showing `janela` (its process, by the window's id) and
// waits for the script that started it.
void encerra(QProcess& programa, const QProcessEnvironment& amb, const QString& janela) {
    const qint64 pid = xdotool(amb, {QStringLiteral("getwindowpid"), janela}).toLongLong();
    if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!programa.waitForFinished(60000)) programa.kill(), programa.waitForFinished();
}

// Windows whose form stands at the screen's top left corner (the "Cliente"
// form of the city search, the designer's form, the editor) get their frame
// there, as Left and Top are the window's outer place: the title bar is on
// the screen, where the mouse can move and close the window.
TEST(Janelas, AWindowAtTheTopLeftCornerHasItsTitleBarOnTheScreen) {
    const struct {
        const char* janela;
        const char* titulo;  // a pattern; "." is the program's first window
    } casos[] = {{"consulta", "^Cliente$"}, {"designer", "."}, {"editor", "."}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.janela);
        Sessao sessao;
        if (!sessao.Inicia({QString::fromLatin1(c.janela)}))
            GTEST_SKIP() << "no desktop: " << sessao.motivo.toStdString();
        const QString janela = sessao.Espera(QString::fromLatin1(c.titulo));
        ASSERT_FALSE(janela.isEmpty()) << sessao.motivo.toStdString();
        QProcess& programa = sessao.programa;
        const QProcessEnvironment& amb = sessao.amb;
        const NaTela t = naTela(amb, janela);
        EXPECT_GE(t.molduraY, 0) << "client at " << t.clienteX << "," << t.clienteY;
        EXPECT_GE(t.molduraX, 0) << "client at " << t.clienteX << "," << t.clienteY;
        EXPECT_LT(t.molduraY, 8) << "client at " << t.clienteX << "," << t.clienteY;
        encerra(programa, amb, janela);
    }
}

// The people's window tracks no narrower than 512: the window manager is told
// so and refuses a narrower size, whether the user drags the border or a
// program asks for it.
TEST(Janelas, ThePeoplesWindowIsNoNarrowerThanItsMinimumWidth) {
    Sessao sessao;
    if (!sessao.Inicia({QStringLiteral("manutencao")})) GTEST_SKIP() << "no desktop: " << sessao.motivo.toStdString();
    const QString janela = sessao.Espera(QStringLiteral("."));
    ASSERT_FALSE(janela.isEmpty()) << sessao.motivo.toStdString();
    QProcess& programa = sessao.programa;
    const QProcessEnvironment& amb = sessao.amb;
    const QString dicas = ferramenta(amb, QStringLiteral("xprop"), {QStringLiteral("-id"), janela,
                                                                   QStringLiteral("WM_NORMAL_HINTS")});
    EXPECT_EQ(numerosApos(dicas, QStringLiteral("minimum size:")).value(0), 512) << dicas.toStdString();
    const int antes = naTela(amb, janela).largura;
    ASSERT_GT(antes, 512);
    xdotool(amb, {QStringLiteral("windowsize"), janela, QStringLiteral("350"), QStringLiteral("400")});
    // The answer is awaited while the window keeps its width (the limit only
    // keeps a broken desktop from hanging the test).
    QDeadlineTimer limite(20000);
    int largura = antes;
    while (largura == antes && !limite.hasExpired()) {
        programa.waitForFinished(50);
        largura = naTela(amb, janela).largura;
    }
    EXPECT_EQ(largura, 512);
    encerra(programa, amb, janela);
}

}  // namespace
