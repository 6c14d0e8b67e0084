// The framework's general layer: start-up settings, process-wide variables
// and the plain value routines (text, tokens, SQL keywords, numbers, dates,
// ShortString streaming and paths).
#pragma once

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"

#include <QSet>
#include <QStringList>
#include <cstdint>
#include <mutex>

using rtl::String;

// The framework's error EOxError is declared in cUtilErros.h (end of this header).
class EOxError;

namespace classes { class TComponent; }

// The report request filled by a form before the listing window opens.
struct TParamGerador {
    classes::TComponent* Form = nullptr;  // the requesting form
    String NomeRelatorio;                 // upper-cased
    String Titulo;
    String Modulo;
    int Sistema = 0;
};

// ------------------------------------------------------ process-wide state

extern String NomeAplicacao;
// The theme library handle of the original platform. Linux has no such
// library: it stays empty and nothing reads it.
extern void* HandleUxTheme;
// Taken around the remote dataset's field work.
extern std::recursive_mutex SecaoCriticaCampos;
extern int UltimoErro;
extern rtl::Variant UltimoErroParametros;
extern String ModuloChamador;
extern int SistemaChamador;
extern int FormIDChamador;
extern uint16_t AnoPeriodo;
extern uint16_t MesPeriodo;
extern int LinhaSistema;
extern String ComponentesAdicionais;
extern uint16_t FormIDListagem;  // 1111 unless the hosting application sets it
extern TParamGerador ParamGerador;
// The developer switch: off, and nothing in this program turns it on.
extern bool ModoDesenvolvimento;
// Project name and folder of the last error report, for the file-deleting thread.
extern String NomeProjetoRelatorioErro;
extern String PastaRelatorioErro;

// Sets the process formats (short date "dd/mm/yyyy", decimal ",", thousands
// ".") and NomeAplicacao. Runs once; later calls do nothing.
void InicializaCUtil();
// NomeAplicacao for a given program file: upper-case base name, emptied
// for the ERP itself, the servers and the projects.
String NomeAplicacaoDe(const String& arquivoExecutavel);

String GetNomeComputador();
String GetNomeComputadorAplicacao();

// ------------------------------------------------------------------- text

rtl::Variant IIf(bool Condicao, const rtl::Variant& ValorVerdadeiro, const rtl::Variant& ValorFalso);
String IIf(bool Condicao, const String& ValorVerdadeiro, const String& ValorFalso);
String IIf(bool Condicao, const char* ValorVerdadeiro, const char* ValorFalso);

String LTrim(const String& Texto);
String RTrim(const String& Texto);
String AllTrim(const String& Texto);
String Upper(const String& Texto);
String Replicate(const String& Texto, int Vezes);
String RemoveTexto(const String& Texto, const String& Trecho);
String InverteTexto(const String& Texto);
String FiltraCaracteres(const String& Texto, const QSet<QChar>& Caracteres);
String FiltraCaracteres(const String& Texto, const String& Caracteres);
void SeparaTexto(const String& Texto, const String& Separador, rtl::TStrings& Lista);
void TextoParaArray(const String& Texto, const String& Separador, rtl::Variant& Lista);
String GetToken(const String& Texto, const String& Separador, int& Posicao);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
String StringReplaceEx(const String& Texto, const String& Antigo, const String& Novo, TReplaceFlags Flags,
                       bool PalavraInteira);
// 1-based position of the keyword sequence among the top-level words of SQL, 0 when absent.
int PosPalavrasSQL(const String& SQL, const QStringList& Palavras, bool AposFim);

// -------------------------------------------------------- numbers and dates

bool EhInteiro(const String& Texto, int& Valor);
int Maior(int A, int B);
int Menor(int A, int B);
String TruncaDecimais(const String& Texto, QChar Separador, int Casas);
String ExpandeExpoente(const String& Texto);
double ArredondaValor(const rtl::Variant& Valor, int Casas, bool Arredonda);
bool FloatIgual(double A, double B);
bool AnoBissexto(uint16_t Ano);
uint16_t DiasNoMes(uint16_t Ano, uint16_t Mes);

// -------------------------------------------------------- streams and paths

String LeShortString(rtl::TStream& Stream);
void GravaShortString(rtl::TStream& Stream, const String& Texto);
void RedirecionaArquivoTemp(const String& Arquivo, String& Anterior, String& Destino);
void ListaCaminhos(const String& Caminho, rtl::TStringList& Lista);

// The rest of the unit: error model, property access by name, input dialog and
// remembered values, processes and windows.
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilPropriedades.h"
#include "framework/services/cUtilProcessos.h"
