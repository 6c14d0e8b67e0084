#include "cUtilProcessos.h"

#include "cUtil.h"
#include "rtl/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using rtl::String;

int UsuarioLogado = 0;

// ================================================================ processes

void AdicionaProcesso(uint32_t Pid, const String& Caminho, const String& Exe, TListProcessWindows& Lista) {
    Lista.push_back(TProcessWindows{Pid, Caminho.toUpper(), Exe.toUpper()});
}

void ListaProcessos(TListProcessWindows& Lista) {
    Lista.clear();
    const QStringList ids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const String& id : ids) {
        bool numero = false;
        const uint32_t pid = id.toUInt(&numero);
        if (!numero) continue;
        const String base = QStringLiteral("/proc/") + id;
        // A process that has ended but not been reaped is no longer running.
        QFile stat(base + QStringLiteral("/stat"));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray st = stat.readAll();
            const int fim = st.lastIndexOf(')');
            if (fim >= 0 && st.size() > fim + 2 && st.at(fim + 2) == 'Z') continue;
        }
        // The program file, when this user may read it.
        String exe = QFile::symLinkTarget(base + QStringLiteral("/exe"));
        exe.remove(QStringLiteral(" (deleted)"));
        if (!exe.isEmpty()) {
            AdicionaProcesso(pid, exe, QFileInfo(exe).fileName(), Lista);
            continue;
        }
        // Otherwise the first word of its command line gives folder and name.
        QFile cmd(base + QStringLiteral("/cmdline"));
        if (!cmd.open(QIODevice::ReadOnly)) continue;  // gone meanwhile
        const QByteArray linha = cmd.readAll();
        String arg0 = QString::fromLocal8Bit(linha.left(linha.indexOf('\0')));
        if (arg0.isEmpty()) {
            // Kernel threads have no command line: their name only.
            QFile comm(base + QStringLiteral("/comm"));
            if (!comm.open(QIODevice::ReadOnly)) continue;
            AdicionaProcesso(pid, String(), QString::fromLocal8Bit(comm.readAll()).trimmed(), Lista);
            continue;
        }
        const QFileInfo info(arg0);
        AdicionaProcesso(pid, arg0.contains(QLatin1Char('/')) ? info.path() + QLatin1Char('/') : String(),
                         info.fileName(), Lista);
    }
}

uint32_t ProcessoAtivo(const String& Caminho, const String& Exe) {
    TListProcessWindows lista;
    ListaProcessos(lista);
    String completo;
    if (!Caminho.isEmpty()) {
        const QFileInfo info(rtl::IncludeTrailingPathDelimiter(Caminho) + Exe);
        const String canonico = info.canonicalFilePath();
        completo = (canonico.isEmpty() ? info.absoluteFilePath() : canonico).toUpper();
    }
    for (const TProcessWindows& p : lista) {
        if (p.Exe.compare(Exe, Qt::CaseInsensitive) != 0) continue;
        // A folder asked for must be the process's own; an unknown folder is not it.
        if (!completo.isEmpty() && p.Caminho != completo) continue;
        return p.ProcessID;
    }
    return 0;
}

// ================================================================ programs

QStringList SeparaLinhaComando(const String& LinhaComando) {
    QStringList partes;
    String atual;
    bool aspas = false, tem = false;
    for (int i = 0; i < LinhaComando.size(); ++i) {
        const QChar c = LinhaComando.at(i);
        if (c == QLatin1Char('\\') && i + 1 < LinhaComando.size() && LinhaComando.at(i + 1) == QLatin1Char('"')) {
            atual += QLatin1Char('"');
            tem = true;
            ++i;
        } else if (c == QLatin1Char('"')) {
            aspas = !aspas;
            tem = true;
        } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !aspas) {
            if (tem) partes << atual;
            atual.clear();
            tem = false;
        } else {
            atual += c;
            tem = true;
        }
    }
    if (tem) partes << atual;
    return partes;
}

namespace {

[[noreturn]] void FalhaExecucao(int codigo) {
    throw rtl::EOSError(QStringLiteral("Falha na execução do aplicativo. Código de Erro %1").arg(codigo));
}

uint32_t CodigoSaida(int status) {
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    // Ended by a signal: the shell's convention.
    if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
    return 0;
}

int Espera(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

uint32_t ExecutaEEspera(void* /*Reservado*/, const String& LinhaComando, uint16_t /*Show*/, bool Espera) {
    const QStringList partes = SeparaLinhaComando(LinhaComando);
    if (partes.isEmpty()) FalhaExecucao(ENOENT);
    std::vector<QByteArray> bytes;
    for (const String& p : partes) bytes.push_back(p.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    // No handle of this program reaches the new one, the standard three aside.
    posix_spawn_file_actions_addclosefrom_np(&acoes, 3);
    pid_t pid = 0;
    int erro = 0;
    if (Espera) {
        erro = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    } else {
        // Nobody here waits for it: a shell starts it in the background and ends
        // at once, so the program is the system's child and never stays a zombie.
        // No fork is made in this process (a fork of a threaded program can hang
        // on a lock another thread held), so the program is looked up here, where
        // a failure can still be reported with its system code.
        std::vector<QByteArray> caminhos;
        if (std::strchr(argv[0], '/')) {
            caminhos.emplace_back(argv[0]);
        } else {
            const QByteArray path = qEnvironmentVariableIsSet("PATH") ? qgetenv("PATH") : QByteArray("/usr/local/bin:/usr/bin:/bin");
            for (const QByteArray& pasta : path.split(':'))
                caminhos.push_back((pasta.isEmpty() ? QByteArray(".") : pasta) + '/' + argv[0]);
        }
        QByteArray programa;
        erro = ENOENT;
        for (const QByteArray& c : caminhos) {
            struct stat st {};
            if (stat(c.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (access(c.constData(), X_OK) == 0) {
                programa = c;
                erro = 0;
                break;
            }
            erro = EACCES;
        }
        if (erro == 0) {
            // "$0" is the program and "$@" its arguments: nothing is re-parsed by the shell.
            char sh[] = "/bin/sh", menosC[] = "-c", script[] = "\"$0\" \"$@\" & exit 0";
            std::vector<char*> argvSh{sh, menosC, script, programa.data()};
            for (size_t i = 1; argv[i]; ++i) argvSh.push_back(argv[i]);
            argvSh.push_back(nullptr);
            pid_t shell = 0;
            erro = posix_spawn(&shell, sh, &acoes, nullptr, argvSh.data(), environ);
            if (erro == 0 && CodigoSaida(::Espera(shell)) != 0) erro = ECHILD;
        }
    }
    posix_spawn_file_actions_destroy(&acoes);
    if (erro != 0) FalhaExecucao(erro);
    return Espera ? CodigoSaida(::Espera(pid)) : 0;
}

uint32_t ExecutaAplicativo(const String& Exe, const String& Parametros, bool Espera) {
    return ExecutaEEspera(nullptr, QLatin1Char('"') + Exe + QStringLiteral("\" ") + Parametros, SW_SHOWNORMAL, Espera);
}

// ================================================================ session

String SessaoRemota() {
    const auto definida = [](const char* nome) { return !qEnvironmentVariableIsEmpty(nome); };
    if (definida("SSH_CONNECTION") || definida("SSH_CLIENT") || definida("SSH_TTY") || definida("XRDP_SESSION"))
        return QStringLiteral("S");
    // A display on another host ("host:0", "localhost:10" of a forwarded X) is remote.
    const String display = qEnvironmentVariable("DISPLAY");
    const int doisPontos = display.lastIndexOf(QLatin1Char(':'));
    if (doisPontos > 0 && !display.startsWith(QLatin1String("unix")) && !display.startsWith(QLatin1Char('/')))
        return QStringLiteral("S");
    return QStringLiteral("N");
}

// ================================================================ report leftovers

namespace {

// A copy that shares no buffer with the original.
String Propria(const String& s) { return String(s.constData(), s.size()); }

}  // namespace

TApagaArquivos::TApagaArquivos(const String& NomeProjeto, const String& Pasta, int Usuario)
    : nomeProjeto_(Propria(NomeProjeto)), pasta_(Propria(Pasta)), usuario_(Usuario) {}

QStringList TApagaArquivos::Arquivos() const {
    QStringList nomes;
    const String base = rtl::IncludeTrailingPathDelimiter(pasta_) + nomeProjeto_ + QString::number(usuario_);
    for (const char* ext : {".png", ".elf", ".txt"}) nomes << base + QLatin1String(ext);
    return nomes;
}

void TApagaArquivos::Execute() {
    rtl::Sleep(Atraso);
    for (const String& arquivo : Arquivos())
        if (QFileInfo::exists(arquivo)) QFile::remove(arquivo);
}

void TApagaArquivos::Inicia(std::unique_ptr<TApagaArquivos> Tarefa, std::function<void()> OnTerminate) {
    // The thread owns the task and frees it when its run ends.
    std::thread([tarefa = std::move(Tarefa), fim = std::move(OnTerminate)]() mutable {
        // Nothing may leave a thread: a failure only means files stay.
        try {
            tarefa->Execute();
        } catch (...) {
        }
        tarefa.reset();
        if (fim) fim();
    }).detach();
}

void IniciaApagaArquivos(std::function<void()> OnTerminate) {
    TApagaArquivos::Inicia(
        std::make_unique<TApagaArquivos>(NomeProjetoRelatorioErro, PastaRelatorioErro, UsuarioLogado),
        std::move(OnTerminate));
}
