/*
 * Tests the process and program helpers: the process list, finding a running program by name and
 * folder, starting programs with or without waiting, splitting command lines, counting main
 * windows, spotting a remote session, and the delayed removal of a user's report files. Programs
 * are started through the shell, and named pipes plus marker files show whether a call returned
 * while its program still ran. The report-file fixture installs a test clock in SetUp and clears
 * it in TearDown. With that clock Sleep takes no time and first runs a hook, so a test can look at
 * the folder during the delay or hold the worker thread there.
 */
#include "framework/services/cUtil.h"
#include "framework/services_ui/cUtilJanelas.h"

#include "rtl/Clock.h"
#include "ui/Forms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <ostream>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Lets gtest print QString and QStringList values as readable text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(" | ").toStdString(); }

using rtl::String;

// A form class with nothing of its own; the window count is expected to include its instances and
// leave out a plain TForm.
class TFormPrincipal : public ui::TForm {
    OX_OBJECT(TFormPrincipal, ui::TForm)
public:
    using ui::TForm::TForm;
};

namespace {

// Resolves the /proc/self/exe link to the absolute path of the running test program.
String ThisExe() { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); }

// ---------------------------------------------------------------- process list

TEST(ProcessosTest, ListHoldsThisProgramUpperCased) {
    // ListaProcessos fills the list, and the test then finds its own entry by pid: Caminho must be
    // the full program path upper-cased and Exe the bare file name upper-cased.
    TListProcessWindows lista;
    ListaProcessos(lista);
    const auto self = std::find_if(lista.begin(), lista.end(),
                                   [](const TProcessWindows& p) { return p.ProcessID == uint32_t(getpid()); });
    ASSERT_NE(self, lista.end());
    EXPECT_EQ(self->Caminho, ThisExe().toUpper());
    EXPECT_EQ(self->Exe, QStringLiteral("TEST_PROCESSOS"));

    // AdicionaProcesso upper-cases the folder and name it is given, so "/opt/App/" is stored as
    // "/OPT/APP/".
    AdicionaProcesso(7, "/opt/App/", "app.bin", lista);
    EXPECT_EQ(lista.back().Caminho, "/OPT/APP/");
    EXPECT_EQ(lista.back().Exe, "APP.BIN");
}

TEST(ProcessosTest, ProcessoAtivoMatchesTheNameAndTheFolderWhenGiven) {
    const String folder = QFileInfo(ThisExe()).path();
    // Each case gives a label, a folder (empty means any folder), a program name and whether a
    // match is expected; the folder matches with or without its trailing '/', and the name matches
    // in any case.
    const struct { const char* name; String caminho, exe; bool found; } cases[] = {
        {"name in any case", "", "Test_Processos", true},
        {"folder with delimiter", folder + "/", "test_processos", true},
        {"folder without delimiter", folder, "test_processos", true},
        {"another folder", "/nowhere/", "test_processos", false},
        {"no such program", "", "no_such_program_here", false},
    };
    // Other copies of this test program may run at the same time (ctest runs
    // tests in parallel), so a match is any process of this very program file.
    for (const auto& c : cases) {
        const uint32_t pid = ProcessoAtivo(c.caminho, c.exe);
        if (!c.found) {
            EXPECT_EQ(pid, 0u) << c.name;
            continue;
        }
        ASSERT_NE(pid, 0u) << c.name;
        // The pid returned may be another copy of this program, so for other pids the test
        // resolves their /proc exe link and compares program files.
        if (pid == uint32_t(getpid())) continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
        if (exe.isEmpty()) continue;  // that copy is ending: its program file can no longer be read
        EXPECT_EQ(exe, QFileInfo(ThisExe()).canonicalFilePath()) << c.name;
    }
}

// ---------------------------------------------------------------- programs

TEST(ProcessosTest, WaitingGivesTheExitCode) {
    // A program ended by a signal reports 128 plus the signal number, so SIGTERM (15) gives 143.
    const struct { const char* linha; uint32_t code; } cases[] = {
        {"true", 0}, {"false", 1}, {"sh -c \"exit 7\"", 7}, {"\"/bin/sh\" -c \"kill -TERM $$\"", 128 + 15},
    };
    // With the last argument true the call waits and returns the program's exit code.
    for (const auto& c : cases) EXPECT_EQ(ExecutaEEspera(nullptr, c.linha, SW_SHOWNORMAL, true), c.code) << c.linha;
    // ExecutaAplicativo takes the program and its arguments apart; waiting, it returns the exit
    // code 3.
    EXPECT_EQ(ExecutaAplicativo("sh", "-c \"exit 3\"", true), 3u);
}

TEST(ProcessosTest, WithoutWaitingItReturnsWhileTheProgramStillRuns) {
    QTemporaryDir dir;
    const String porta = dir.filePath("porta"), fim = dir.filePath("fim");
    // mkfifo makes a named pipe; the started shell blocks reading from it.
    ASSERT_EQ(mkfifo(porta.toLocal8Bit().constData(), 0600), 0);
    // The program ends only once it reads a line from the pipe, which this test holds open.
    const int fd = open(porta.toLocal8Bit().constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // A call that waited would never return: this thread then lets the program
    // end, so the failure shows as the end mark instead of a hang.
    std::promise<void> voltou;
    // The watcher waits up to 30 s for the call to return; on timeout it writes a line so the
    // program can end and a waiting call returns.
    std::thread vigia([&fd, f = voltou.get_future()]() mutable {
        if (f.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
            EXPECT_EQ(write(fd, "x\n", 2), 2);
        }
    });
    // Without waiting the call returns 0, and the 'fim' mark must not exist yet because the
    // program is still blocked on its read.
    const uint32_t r = ExecutaEEspera(nullptr, "sh -c \"read l < '" + porta + "'; touch '" + fim + "'\"", SW_HIDE, false);
    voltou.set_value();
    vigia.join();
    EXPECT_EQ(r, 0u);
    EXPECT_FALSE(QFile::exists(fim)) << "the call waited for the program";
    // Nothing is left for this program to wait for: the started one is not its child.
    errno = 0;
    // waitpid returning -1 with ECHILD means this process has no child processes at all.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // One line through the pipe lets the program's read finish, and it then creates 'fim'.
    EXPECT_EQ(write(fd, "x\n", 2), 2);
    // A pipe drops its unread bytes when its last holder closes it, and under
    // load the program may not have opened it yet: it would then wait forever
    // (holding the test's output open). The pipe is held until the program ends.
    for (int i = 0; i < 6000 && !QFile::exists(fim); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(QFile::exists(fim)) << "the program never read its line";
    close(fd);
}

TEST(ProcessosTest, AStartThatFailsRaisesWithTheSystemCode) {
    QTemporaryDir dir;
    const String plain = dir.filePath("plain.txt");
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Leaves only owner read and write, so starting this file is refused with code 13.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Each failing start must raise rtl::Exception carrying the system error code: 2 when the
    // program is missing or the line is blank, even without waiting, and 13 for a file that cannot
    // be executed.
    const struct { const char* name; std::function<void()> run; int code; } cases[] = {
        {"missing program", [] { ExecutaAplicativo("/no/such/program", "", true); }, 2},
        {"missing program, no wait", [] { ExecutaEEspera(nullptr, "no_such_program_xyz", SW_SHOWNORMAL, false); }, 2},
        {"empty command line", [] { ExecutaEEspera(nullptr, "  ", SW_SHOWNORMAL, true); }, 2},
        {"not executable", [&] { ExecutaEEspera(nullptr, plain, SW_SHOWNORMAL, true); }, 13},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            // Reached only when run() returned without raising.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message, QStringLiteral("Falha na execução do aplicativo. Código de Erro %1").arg(c.code))
                << c.name;
        }
    }
}

TEST(ProcessosTest, CommandLinesSplitLikeTheOriginalPlatform) {
    // The cases show the rules: runs of spaces separate arguments, double quotes group words and
    // are dropped, "" yields an empty argument, and a backslash before a quote keeps a literal
    // quote.
    const struct { const char* linha; QStringList parts; } cases[] = {
        {"prog a  b", {"prog", "a", "b"}},
        {"\"/opt/My App/prog\" \"two words\" x", {"/opt/My App/prog", "two words", "x"}},
        {"prog \"\" end", {"prog", "", "end"}},
        {"prog say\\\"hi\\\"", {"prog", "say\"hi\""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SeparaLinhaComando(c.linha), c.parts) << c.linha;
}

// ---------------------------------------------------------------- windows and session

TEST(ProcessosTest, MainWindowsAreCountedByClassName) {
    // Makes sure a Qt application object exists before any form is built.
    ui::EnsureQtApplication();
    EXPECT_EQ(ContaJanelasPrincipais(), 0);
    {
        TFormPrincipal a(nullptr), b(nullptr);
        ui::TForm outro(nullptr);
        // Only the two TFormPrincipal forms count; the plain TForm does not, and once the block
        // ends all three are destroyed and the count is back to 0.
        EXPECT_EQ(ContaJanelasPrincipais(), 2);
    }
    EXPECT_EQ(ContaJanelasPrincipais(), 0);
}

TEST(ProcessosTest, RemoteSessionFromTheEnvironment) {
    // saved keeps each variable's value and whether it was set at all, so the restore below leaves
    // originally unset variables unset rather than empty.
    const char* vars[] = {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY", "XRDP_SESSION", "DISPLAY"};
    std::vector<std::pair<QByteArray, bool>> saved;
    for (const char* v : vars) saved.emplace_back(qgetenv(v), qEnvironmentVariableIsSet(v));
    // At most one variable is set per case: a local DISPLAY (":0", "unix:0") gives "N", a DISPLAY
    // naming a host gives "S", and any SSH or XRDP variable gives "S".
    const struct { const char* var; const char* value; const char* expected; } cases[] = {
        {nullptr, nullptr, "N"},           {"DISPLAY", ":0", "N"},
        {"DISPLAY", "unix:0", "N"},        {"DISPLAY", "localhost:10.0", "S"},
        {"DISPLAY", "host.lan:0", "S"},    {"SSH_CONNECTION", "10.0.0.1 5 10.0.0.2 22", "S"},
        {"SSH_TTY", "/dev/pts/1", "S"},    {"XRDP_SESSION", "1", "S"},
    };
    for (const auto& c : cases) {
        // Every case starts from a cleared environment so one case's variable cannot affect the
        // next.
        for (const char* v : vars) qunsetenv(v);
        if (c.var) qputenv(c.var, c.value);
        EXPECT_EQ(SessaoRemota(), QString::fromLatin1(c.expected)) << (c.var ? c.var : "(none)") << "=" << (c.value ? c.value : "");
    }
    for (size_t i = 0; i < std::size(vars); ++i) {
        if (saved[i].second) qputenv(vars[i], saved[i].first);
        else qunsetenv(vars[i]);
    }
}

// ---------------------------------------------------------------- report leftovers

// The platform's clock: Sleep takes no time and first runs what the test put there.
class RelogioDeTeste : public rtl::FakeClock {
public:
    // Optional hook run at the start of each Sleep, before the call reaches FakeClock.
    std::function<void()> AoDormir;
    void Sleep(unsigned ms) override {
        if (AoDormir) AoDormir();
        // Hands the call on to FakeClock, whose Sleeps record the tests check.
        FakeClock::Sleep(ms);
    }
};

class ApagaArquivosTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before any code can sleep, and cleared in TearDown so the platform is not left
        // holding this fixture's clock.
        rtl::SetClock(&relogio);
        ASSERT_TRUE(dir.isValid());
        // Four files for user 15 (png, elf, txt, rar) and one for user 16; only the png, elf and
        // txt of user 15 are meant to go.
        for (const char* ext : {".png", ".elf", ".txt", ".rar"}) touch("PROJ15" + String(ext));
        touch("PROJ16.txt");
    }
    // Opening for writing creates an empty file; QFile closes it when it goes out of scope.
    void touch(const String& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void TearDown() override { rtl::SetClock(nullptr); }
    // Sorted names of the plain files still in the folder.
    QStringList left() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    RelogioDeTeste relogio;
    QTemporaryDir dir;
};

TEST_F(ApagaArquivosTest, RemovesTheUsersReportFilesAfterTheDelay) {
    QStringList seenWhenWaiting;
    relogio.AoDormir = [&] { seenWhenWaiting = left(); };
    // Prefix "PROJ", the folder and user 15 select PROJ15 files, and Arquivos lists the png, elf
    // and txt ones but not the rar.
    TApagaArquivos t("PROJ", dir.path(), 15);
    EXPECT_EQ(t.Arquivos(), QStringList({dir.filePath("PROJ15.png"), dir.filePath("PROJ15.elf"), dir.filePath("PROJ15.txt")}));
    // Execute sleeps once for 1500 ms before deleting, and the hook takes a snapshot of the folder
    // at that moment.
    t.Execute();
    EXPECT_EQ(relogio.Sleeps, std::vector<unsigned>({1500}));
    EXPECT_EQ(seenWhenWaiting.size(), 5) << "nothing goes before the delay";
    EXPECT_EQ(left(), QStringList({"PROJ15.rar", "PROJ16.txt"}));
    // A second run finds the files already gone and must not raise.
    EXPECT_NO_THROW(t.Execute()) << "missing files are no error";
}

TEST_F(ApagaArquivosTest, TheThreadWorksOnCopiesTakenWhenItIsStarted) {
    std::promise<void> done;
    // IniciaApagaArquivos reads these globals; changing them after the start shows that the thread
    // uses the values it copied when it started.
    NomeProjetoRelatorioErro = "PROJ";
    PastaRelatorioErro = dir.path();
    UsuarioLogado = 15;
    // The thread is held in its delay until the main thread has changed everything it read.
    std::promise<void> go;
    std::shared_future<void> goF = go.get_future().share();
    // The thread stays inside its delay until 'go' is set, so the changes below are surely made
    // before it deletes anything.
    relogio.AoDormir = [goF] { goF.wait(); };
    // The test expects this callback to run once the thread's work ends, which fulfils 'done'.
    IniciaApagaArquivos([&done] { done.set_value(); });
    NomeProjetoRelatorioErro = "OUTRO";
    PastaRelatorioErro = "/nowhere";
    UsuarioLogado = 16;
    go.set_value();
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(relogio.Sleeps, std::vector<unsigned>({1500}));
    EXPECT_EQ(left(), QStringList({"PROJ15.rar", "PROJ16.txt"}));
    // Resets the logged-in user so later tests do not see user 16.
    UsuarioLogado = 0;
}

}  // namespace
