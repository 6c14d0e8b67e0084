// Dataset routines shared by the remote datasets, the data-aware controls and
// the forms: the classifier of failed server requests, the table's numbering
// standard ("padrão") asked of the server, copying fields and values between
// datasets, and the protection of fields (cUtilJanelas paints the controls
// bound to them).
#pragma once

#include "data/DB.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"

#include <functional>
#include <vector>

using rtl::String;

class TOxRemoteServer;

// ------------------------------------------------------ retry classification

// Decides a failed server request. True: the caller drops the session
// (Logado cleared, disconnected) and, unless Concluido, sends again; when
// Concluido it raises the failure (never an empty success). False: the caller
// lets the failure propagate. Tentativas belongs to one request; a True with
// Concluido False is given at most once per request without the user's Yes,
// so a loop that obeys it cannot spin. A failure after which the server may
// have run the request (a lost reply, a time-out, EOxDesfechoIncerto) is never
// accepted: the caller turns one it may send again (a read) into
// EOxNaoExecutado, which counts as a connection failure. "SERVER WAS RESET"
// reaches it only from reads: a caller that writes stops there itself. Never
// raises.
bool AvaliaErroServidor(const rtl::Exception& E, int& Tentativas, bool& Concluido) noexcept;

// ------------------------------------------------------------------ padrão

// What the padrão routines need of a remote dataset; the framework's remote
// dataset implements it. Any other dataset has no padrão.
class IOxDataSetPadrao {
public:
    virtual ~IOxDataSetPadrao() = default;
    virtual int PadraoCache() const = 0;  // 0: not asked yet
    virtual void SetPadraoCache(int Padrao) = 0;
    virtual TOxRemoteServer* ServidorRemoto() const = 0;
};

// Sends [1, Filial, CodigoTabela, Texto, Data, Sinal] through ChamaServidor. A
// Filial of "0" becomes FilialPadrao; a Padrao of 0 is returned as 1.
void BuscaPadraoServidor(TOxRemoteServer* Servidor, int CodigoTabela, const String& Texto, double& Numero, int& Padrao,
                         bool Sinal, rtl::TDateTime Data, const String& Filial);
// 0 for a dataset without a padrão; the cached one; else asked for the first
// day of the working period's month (a bad month reads as 1, a year up to 1900 as 2000).
int RetornaPadrao(data::TDataSet* DataSet, int CodigoTabela);
// The same with table 53 and the caller's text; without a dataset raises EOxError.
int RetornaPadraoTexto(data::TDataSet* DataSet, const String& Texto);

// ------------------------------------------------------- fields and values

void LiberaCampos(data::TDataSet* DataSet);

// The field class that copies of a field type get; nullptr: that type is not
// copied. The framework's field unit installs its own; until then the
// destination dataset's own field class is used.
using TRetornaClasseCampo = std::function<const classes::TClassInfo*(data::TDataSet* Destino, data::TFieldType Tipo)>;
extern TRetornaClasseCampo RetornaClasseCampo;

// Copies Origem's field definitions that Destino lacks (nested datasets only
// with IncluiDataSet); a half-made field is freed before an error propagates.
void CopiaCampos(data::TDataSet* Origem, data::TDataSet* Destino, bool IncluiDataSet);
// Without Sobrescreve only Destino's null fields are filled.
void CopiaValoresCampos(data::TDataSet* Origem, data::TDataSet* Destino, bool Sobrescreve);
// One element per name of the dataset's "PkFields" (";"-separated): Null or the value as text.
rtl::Variant RetornaValoresChave(data::TDataSet* DataSet);
// Close and open each (a client dataset keeps its pending changes); then
// follow a master that is inserting or editing.
void ReabreDataSets(const std::vector<data::TDataSet*>& DataSets);
// The text of the "DisplayItems" entry ('text<TAB>value') whose value is Valor.
void RetornaDisplayItem(classes::TObject* Componente, const String& Valor, String& Texto);
void RetornaDisplayItemCampo(classes::TObject* Componente, String& Texto);

// ---------------------------------------------------------------- protection

// The names of a ";"-separated list, trimmed, empty ones dropped.
QStringList NomesCampos(const String& Lista);

// Fields whose Tag is this keep their protection.
inline constexpr int TagProtecaoPermanente = 50;
bool ProtecaoPermanente(const data::TField* Campo);
void ProtegeCampos(data::TDataSet* DataSet, const String& Campos, bool Protege);
// The columns of a dataset exempt from its dataset-wide protection, each
// between vertical bars ("|A|B|"). Empty: none is exempt.
String ColunasSemProtecao(data::TDataSet* DataSet);
