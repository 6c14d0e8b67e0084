// cUtilProcessos: the process list, starting programs, the remote-session
// test and the thread that removes the error report's leftover files (the
// count of the framework's main windows is in cUtilJanelas).
#pragma once

#include "rtl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The logged user's id (0 until a login); the file-removing thread names
// the report files with it.
extern int UsuarioLogado;

// ------------------------------------------------------------ processes

struct TProcessWindows {
    uint32_t ProcessID = 0;
    rtl::String Caminho;  // upper case: the program's full path, or its folder
    rtl::String Exe;      // upper case: the program's file name
};
using TListProcessWindows = std::vector<TProcessWindows>;

void AdicionaProcesso(uint32_t Pid, const rtl::String& Caminho, const rtl::String& Exe, TListProcessWindows& Lista);
// Every running process this user may see, from /proc.
void ListaProcessos(TListProcessWindows& Lista);
// The id of the first process running Exe (case ignored) and, when Caminho
// and the entry's path are both given, from the folder Caminho; 0 when none.
uint32_t ProcessoAtivo(const rtl::String& Caminho, const rtl::String& Exe);

// ------------------------------------------------------------ programs

constexpr uint16_t SW_HIDE = 0, SW_SHOWNORMAL = 1;

// Starts the command line (program and arguments, blanks inside double quotes
// kept) in the current folder and environment, passing on no open files but
// the standard ones. With Espera waits for the end and returns the exit code,
// else returns 0 at once. A start that fails raises
// "Falha na execução do aplicativo. Código de Erro %d" with the system's error
// number (2: the program does not exist). Show has no Linux counterpart: the
// program opens its windows its own way.
uint32_t ExecutaEEspera(void* Reservado, const rtl::String& LinhaComando, uint16_t Show, bool Espera);
// ExecutaEEspera of "\"Exe\" Parametros".
uint32_t ExecutaAplicativo(const rtl::String& Exe, const rtl::String& Parametros, bool Espera);
// The command line split into program and arguments.
QStringList SeparaLinhaComando(const rtl::String& LinhaComando);

// ---------------------------------------------------------------- session

// "S" in a remote session (SSH, a forwarded or remote X display, XRDP), else "N".
rtl::String SessaoRemota();

// ------------------------------------------------------------ report leftovers

// Removes Pasta/NomeProjeto<user><ext> for ".png", ".elf", ".txt", after a
// delay that lets the error dialog let go of them. Everything it uses is copied
// when it is created, so it shares nothing with the main thread.
class TApagaArquivos {
public:
    static constexpr unsigned Atraso = 1500;

    TApagaArquivos(const rtl::String& NomeProjeto, const rtl::String& Pasta, int Usuario);
    TApagaArquivos(const TApagaArquivos&) = delete;
    TApagaArquivos& operator=(const TApagaArquivos&) = delete;

    // The thread's work: wait (the platform's Sleep), then delete whichever files exist.
    void Execute();
    // Runs Execute on a thread of its own, which owns the task and frees it
    // at the end; OnTerminate, when given, runs last on that thread.
    static void Inicia(std::unique_ptr<TApagaArquivos> Tarefa, std::function<void()> OnTerminate = {});

    const rtl::String& NomeProjeto() const { return nomeProjeto_; }
    const rtl::String& Pasta() const { return pasta_; }
    int Usuario() const { return usuario_; }
    // The files it removes, in order.
    QStringList Arquivos() const;

private:
    rtl::String nomeProjeto_, pasta_;
    int usuario_;
};

// Starts the removal of the last error report's files (project, folder and user read now).
void IniciaApagaArquivos(std::function<void()> OnTerminate = {});
