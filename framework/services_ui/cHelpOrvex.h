// cHelpOrvex: the online-help launcher. Help keys open a search of the
// knowledge base, in the user's browser, for the active window's title and
// the name of the system (module) it belongs to.
#pragma once

#include "rtl/SysUtils.h"
#include "rtl/Variant.h"

using rtl::String;

// What the launcher reads of a framework window. The base form implements
// it; a window without it is not a framework window.
class IJanelaAjuda {
public:
    virtual ~IJanelaAjuda() = default;
    // The company text of the window's caption bar.
    virtual String TextoEmpresaAjuda() const = 0;
    // The window's system code (SIS_IN_CODIGO), 0 when unknown.
    virtual int SistemaAjuda() const = 0;
    // The window's information record from the server: element 0 the title,
    // element 2 the system name. Server errors propagate.
    virtual void GetInformacoesJanela(rtl::Variant& Informacoes) = 0;
};

// The desktop's part in the launcher: whether the machine is online and the
// opening of an address in the user's browser. The product installs the
// desktop's own at start; tests install one that records.
class IServicoAjudaOnline {
public:
    virtual ~IServicoAjudaOnline() = default;
    virtual bool ExisteConexaoInternet() = 0;
    // Failures of the desktop to open the address are not reported.
    virtual void AbreEndereco(const String& Endereco) = 0;
};

// The installed service; installing nullptr puts the desktop's own back.
// Returns the one installed before.
IServicoAjudaOnline* SetServicoAjudaOnline(IServicoAjudaOnline* Servico);
IServicoAjudaOnline& ServicoAjudaOnline();

// The desktop's service: the connection check below and the desktop's URL
// handler (QDesktopServices).
IServicoAjudaOnline& ServicoAjudaDesktop();

// The knowledge base's address; the search part is appended to it.
extern const char* const EnderecoBaseConhecimento;

// The caption without a leading "(C)"/"(CE)" mark (any case) and without
// everything from the first "[" on, trimmed. '' for ''.
String LimpaTituloAjuda(const String& Titulo);

// Through the installed service.
bool ExisteConexaoInternet();

// The connection check of the desktop's service: a default route through an
// interface that is up, and the knowledge base's host name resolved within
// TempoMaximoMs. Never waits longer than that.
bool VerificaConexaoInternet(int TempoMaximoMs = 3000);

// SIS_ST_NOME of the system through the general data module's Cl_Query, ''
// when there is no row or no general data module. The query keeps its SQL.
String GetNomeSistema(int Codigo);

// Title and system name of the active window; both '' when it is not a
// framework window.
void GetDadosAjuda(String& Titulo, String& Sistema);

// The address opened for a title and a system: the search when both are
// known, else the knowledge base's address alone.
String EnderecoAjuda(const String& Titulo, const String& Sistema);

// Raises EOxError when there is no internet connection, before anything
// else; otherwise opens the knowledge base for the active window. The
// context is accepted and not used.
void AbreAjudaOnline(int Contexto = 0);
