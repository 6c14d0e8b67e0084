/*
 * Shared data-layer helpers. AvaliaErroServidor decides whether a failed server call is tried
 * again; the caller keeps its Tentativas and Concluido across attempts. Other helpers fetch a
 * dataset's padrão from the server and cache it, and copy field definitions and values between
 * datasets. The rest read key values, reopen datasets while following their master's editing
 * state, map values to display texts, and set or clear field protection. Properties are copied by
 * name, and copiaPropriedade skips any that either side lacks.
 */
#include "cDbUtil.h"

#include "framework/services/cOxDataAccess.h"
#include "framework/services/cUtil.h"
#include "data/DBClient.h"
#include "remoting/Exceptions.h"

#include <QRegularExpression>

using data::TDataSet;
using data::TField;
using rtl::Variant;

namespace {

// The upper case of the ASCII letters only: accented letters stay as they are,
// so the word lists below match the server's texts as they arrive.
String maiusculasAscii(const String& s) {
    // Only a-z shift by 32, so "falha" becomes "FALHA" while "conexão" becomes "CONEXãO". That is
    // why the word list below holds mixed-case accented words.
    String r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return r;
}

void copiaPropriedade(const classes::TObject* de, classes::TObject* para, const String& nome) {
    const classes::TPropInfo* a = classes::FindPropInfo(de, nome);
    const classes::TPropInfo* b = classes::FindPropInfo(para, nome);
    if (!a || !b) return;
    // An object property copies the reference returned by GetObject; other kinds copy the value
    // through Get and Set.
    if (a->Kind == classes::tkClass) {
        if (b->SetObject && a->GetObject) b->SetObject(para, a->GetObject(de));
        return;
    }
    if (a->Get && b->Set) b->Set(para, a->Get(de));
}

}  // namespace

QStringList NomesCampos(const String& lista) {
    QStringList r;
    // Splits on ';' and trims each part: " A; ;B ;" gives A and B, and blank parts are dropped.
    for (const String& n : lista.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const String t = n.trimmed();
        if (!t.isEmpty()) r << t;
    }
    return r;
}

// ------------------------------------------------------ retry classification

bool AvaliaErroServidor(const rtl::Exception& E, int& Tentativas, bool& Concluido) noexcept {
    // The whole body sits in try because the function is noexcept, and an exception escaping it
    // would end the program.
    try {
        const String msg = maiusculasAscii(E.Message);
        // A request that may have run (its reply lost, or no answer in time)
        // is never sent again from here, with or without the user's Yes: the
        // caller knows whether a second run is harmless and says so.
        if (remoting::RequestMayHaveRun(E) || E.InheritsFrom(QStringLiteral("EOxDesfechoIncerto"))) {
            // Tentativas is reset so that a later failure starts counting from zero.
            Tentativas = 0;
            return false;
        }
        // With Tentativas 0, it returns true, sets Tentativas to 1 and sets Concluido to false.
        // With Tentativas 1, it still returns true but sets Tentativas to 2 and Concluido to true.
        if (msg.contains(QLatin1String("SERVER WAS RESET"))) {
            // A read (writes never reach here with a reset): one more try on
            // a new session; a second reset ends it with its failure.
            if (Tentativas == 0) {
                Tentativas = 1;
                Concluido = false;
            } else {
                ++Tentativas;
                Concluido = true;
            }
            return true;
        }
        // This code is checked before the connection words, so its message is never taken as a
        // connection failure, even if it also contains one of them.
        if (msg.contains(QLatin1String("ORA-20199"))) {
            Tentativas = 0;
            return false;
        }
        static const char* const palavras[] = {
            "RPC", "REMOT", "FALHA", "FAILURE", "MEMÓRIA", "MEMORY", "DESCONECTADO", "DESCONNECTED",
            "SERVIDOR EMITIU", "THREW", "VIOLATION", "SERVER COULD NOT BE ESTABLISHED",
            "UMA CONEXãO COM O SERVIDOR NãO PôDE SER ESTABELECIDA", "COULD NOT BE FOUND", "ORA-00060", "BUSY",
            "NO CONNECTION AVAILABLE", "CONEXãO INDISPONíVEL"};
        // The stand-ins' manager says it in Portuguese and names the reason beside it.
        bool conexao = E.InheritsFrom(QStringLiteral("EOxNaoExecutado")) ||
                       remoting::Motivo(E) == QLatin1String(remoting::kMotivoServidorNaoEncontrado);
        // A message matches when it contains any listed word. Since msg is upper-cased, "Remote
        // call failed" matches REMOT.
        for (const char* p : palavras)
            if (!conexao && msg.contains(QString::fromUtf8(p))) conexao = true;
        if (!conexao) {
            Tentativas = 0;
            return false;
        }
        // The first connection failure is tried again once without asking the user.
        if (Tentativas == 0) {
            Tentativas = 1;
            Concluido = false;
            return true;
        }
        ++Tentativas;
        // Without an interface, the second and later failures end the retries instead of showing a
        // box.
        if (ModoSemInterface) return false;
        const int r = MensagemDlg(QStringLiteral("O Servidor no momento não se encontra disponivel.\r\n( ") + E.Message +
                                      QStringLiteral(" )Tenta a gravação novamente ?"),
                                  tmConfirmar, {bmYes, bmNo}, 0, 0, 0, true);
        if (r != 6) return false;  // mrYes
        // Yes tries again; Tentativas keeps counting, so each further failure asks again.
        Concluido = false;
        return true;
    } catch (...) {
        // No box to ask with (or it failed): the failure reaches the caller.
        return false;
    }
}

// ------------------------------------------------------------------ padrão

void BuscaPadraoServidor(TOxRemoteServer* Servidor, int CodigoTabela, const String& Texto, double& Numero, int& Padrao,
                         bool Sinal, rtl::TDateTime Data, const String& Filial) {
    // The outputs are zeroed first, so a reply that is not an array of at least two gives Padrao 1
    // and Numero 0.
    Padrao = 0;
    Numero = 0;
    // An empty global FilialPadrao is set to "0" for good, and a Filial of "0" is then replaced by
    // it.
    if (FilialPadrao.isEmpty()) FilialPadrao = QStringLiteral("0");
    const String filial = Filial == QLatin1String("0") ? FilialPadrao : Filial;
    if (!Servidor->Connected()) Servidor->SetConnected(true);
    const Variant r = ChamaServidor(Servidor, {Variant::Typed(rtl::varByte, 1), Variant(filial), Variant(CodigoTabela),
                                               Variant(Texto), Variant::FromDate(Data), Variant(Sinal)});
    if (r.IsArray() && r.Count() >= 2) {
        // The reply's lower bound is read rather than assumed, so an array starting at 1 is read
        // from r[1] and r[2].
        const int lo = r.LowBound();
        Padrao = r[lo].IsEmptyOrNull() ? 0 : r[lo].AsInteger();
        Numero = r[lo + 1].IsEmptyOrNull() ? 0 : r[lo + 1].AsDouble();
    }
    // A zero, empty or null padrão becomes 1, so this function never yields 0.
    if (Padrao == 0) Padrao = 1;
}

namespace {

int padraoDe(TDataSet* DataSet, int CodigoTabela, const String& Texto) {
    auto* ds = dynamic_cast<IOxDataSetPadrao*>(DataSet);
    if (!ds) return 0;
    // A non-zero cache skips the server. Since BuscaPadraoServidor never yields 0, the first fetch
    // always fills the cache.
    if (ds->PadraoCache() != 0) return ds->PadraoCache();
    // The working period as the server expects it, without changing it.
    const int mes = (MesPeriodo == 0 || MesPeriodo > 12) ? 1 : MesPeriodo;
    const int ano = AnoPeriodo <= 1900 ? 2000 : AnoPeriodo;
    double numero = 0;
    int padrao = 0;
    BuscaPadraoServidor(ds->ServidorRemoto(), CodigoTabela, Texto, numero, padrao, true, rtl::EncodeDate(ano, mes, 1),
                        QStringLiteral("0"));
    ds->SetPadraoCache(padrao);
    return padrao;
}

}  // namespace

// A null dataset, or one without IOxDataSetPadrao, gives 0 here, since dynamic_cast of null yields
// null. RetornaPadraoTexto raises on null instead.
int RetornaPadrao(TDataSet* DataSet, int CodigoTabela) { return padraoDe(DataSet, CodigoTabela, QStringLiteral("0")); }

int RetornaPadraoTexto(TDataSet* DataSet, const String& Texto) {
    if (!DataSet) throw EOxError(QStringLiteral("Não está definido o DataSet para achar o Padrão."));
    return padraoDe(DataSet, 53, Texto);
}

// ------------------------------------------------------- fields and values

TRetornaClasseCampo RetornaClasseCampo = [](TDataSet* Destino, data::TFieldType Tipo) {
    // A replaceable hook that picks the field class for each type; a null result makes CopiaCampos
    // skip that field.
    return Destino->GetFieldClass(Tipo);
};

// Each pass deletes the last field; the loop ends only when deleting takes the field out of
// Fields().
void LiberaCampos(TDataSet* DataSet) {
    while (DataSet->Fields().Count() > 0) delete DataSet->Fields()[DataSet->Fields().Count() - 1];
}

void CopiaCampos(TDataSet* Origem, TDataSet* Destino, bool IncluiDataSet) {
    for (int i = 0; i < Origem->Fields().Count(); ++i) {
        TField* f = Origem->Fields()[i];
        if (f->DataType() == data::ftDataSet && !IncluiDataSet) continue;
        // Fields whose names Destino already has are left as they are, so a second call adds
        // nothing.
        if (Destino->FindField(f->FieldName())) continue;
        const classes::TClassInfo* cls = RetornaClasseCampo ? RetornaClasseCampo(Destino, f->DataType()) : nullptr;
        if (!cls) continue;
        // The field is created by class name with Destino as its owner.
        auto* novo = dynamic_cast<TField*>(classes::CreateComponent(QString::fromLatin1(cls->Name), Destino));
        if (!novo) continue;
        // If any copy step throws, the new field is deleted before the exception goes on.
        try {
            copiaPropriedade(f, novo, QStringLiteral("Alignment"));
            novo->SetDisplayLabel(f->DisplayLabel());
            novo->SetDisplayWidth(f->DisplayWidth());
            novo->SetFieldName(f->FieldName());
            novo->SetName(f->Name());
            novo->ReadOnly = f->ReadOnly;
            novo->SetFieldKind(f->FieldKind());
            novo->SetSize(f->Size());
            // Required is always cleared on the copy, whatever the source says.
            novo->Required = false;
            novo->Visible = f->Visible;
            if (f->Lookup()) {
                novo->KeyFields = f->KeyFields;
                copiaPropriedade(f, novo, QStringLiteral("LookupCache"));
                novo->LookupDataSet = f->LookupDataSet;
                novo->LookupKeyFields = f->LookupKeyFields;
                novo->LookupResultField = f->LookupResultField;
            }
            for (const char* p : {"TableSource", "DisplayFormat", "Protegido", "Habilitado", "FilterVisible", "MapList",
                                  "DisplayItems"})
                copiaPropriedade(f, novo, QString::fromLatin1(p));
            // The field joins Destino only after all its properties are copied.
            novo->SetDataSet(Destino);
        } catch (...) {
            delete novo;
            throw;
        }
    }
}

void CopiaValoresCampos(TDataSet* Origem, TDataSet* Destino, bool Sobrescreve) {
    for (int i = 0; i < Destino->Fields().Count(); ++i) {
        TField* d = Destino->Fields()[i];
        TField* o = Origem->FindField(d->FieldName());
        if (!o) continue;
        // With Sobrescreve false, only null destination fields take the source value. Fields
        // missing from Origem stay untouched.
        if (Sobrescreve || d->IsNull()) d->SetValue(o->Value());
    }
}

Variant RetornaValoresChave(TDataSet* DataSet) {
    String pk;
    GetPropString(DataSet, QStringLiteral("PkFields"), pk);
    const QStringList campos = NomesCampos(pk);
    // Builds a 0-based array in PkFields order: "ID;SEQ" gives ID and SEQ as text, with Null for
    // null fields.
    Variant r = Variant::CreateArray(0, static_cast<int>(campos.size()) - 1);
    for (int i = 0; i < campos.size(); ++i) {
        TField* f = DataSet->FieldByName(campos[i]);
        r[i] = f->IsNull() ? Variant::Null() : Variant(f->AsString());
    }
    return r;
}

void ReabreDataSets(const std::vector<TDataSet*>& DataSets) {
    for (TDataSet* ds : DataSets) {
        if (!ds) continue;
        // A client dataset reads its rows anew with its pending changes laid over them.
        if (auto* cds = dynamic_cast<data::TClientDataSet*>(ds)) {
            cds->Reopen();
        } else {
            ds->Close();
            ds->Open();
        }
        classes::TObject* obj = nullptr;
        GetPropObjeto(ds, QStringLiteral("MasterSource"), obj);
        auto* fonte = dynamic_cast<data::TDataSource*>(obj);
        TDataSet* mestre = fonte ? fonte->DataSet() : nullptr;
        if (!mestre) continue;
        // Follows the master's state. A detail whose master is inserting enters insert. One whose
        // master is editing enters edit only when it has a current row.
        if (mestre->State() == data::dsInsert)
            ds->Insert();
        else if (mestre->State() == data::dsEdit && !ds->Eof())
            ds->Edit();
    }
}

void RetornaDisplayItem(classes::TObject* Componente, const String& Valor, String& Texto) {
    // Texto is cleared first, so every early return leaves it empty.
    Texto.clear();
    if (!GetPropBoolean(Componente, QStringLiteral("MapList"))) return;
    String proprio;
    GetPropTexto(Componente, QStringLiteral("Text"), proprio);
    // Nothing is looked up when the component's own Text is empty, even though Valor is the value
    // searched for.
    if (proprio.isEmpty() || !ExistePropriedade(Componente, QStringLiteral("DisplayItems"))) return;
    String itens;
    GetPropTexto(Componente, QStringLiteral("DisplayItems"), itens);
    // Each DisplayItems line is text, a tab, then a value; the first line whose value equals Valor
    // gives its text. "Ativo\tA" with Valor A yields Ativo. CRLF, LF and CR all end a line.
    for (const String& item : itens.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts)) {
        const int tab = item.indexOf(QLatin1Char('\t'));
        if (tab >= 0 && item.mid(tab + 1) == Valor) {
            Texto = item.left(tab);
            return;
        }
    }
}

void RetornaDisplayItemCampo(classes::TObject* Componente, String& Texto) {
    String proprio;
    GetPropTexto(Componente, QStringLiteral("Text"), proprio);
    // The component's current Text is the value looked up.
    RetornaDisplayItem(Componente, proprio, Texto);
}

// ---------------------------------------------------------------- protection

bool ProtecaoPermanente(const TField* Campo) { return Campo && Campo->Tag() == TagProtecaoPermanente; }

void ProtegeCampos(TDataSet* DataSet, const String& Campos, bool Protege) {
    for (const String& n : NomesCampos(Campos)) {
        TField* f = DataSet->FindField(n);
        if (!f) continue;
        // Protecting covers every named field found, but unprotecting skips fields with the
        // permanent tag. Names missing from the dataset are ignored.
        if (!Protege && ProtecaoPermanente(f)) continue;
        SetPropOrdinal(f, QStringLiteral("Protegido"), Protege ? 1 : 0);
    }
}

String ColunasSemProtecao(TDataSet*) { return String(); }

