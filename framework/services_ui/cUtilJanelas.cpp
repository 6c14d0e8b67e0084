/*
 * Connects the framework's window services to the running application and screen, finds open forms
 * and data modules by name or class, and counts top-level main windows. It also masks or protects
 * data-bound controls according to flags on the fields they show. AplicaProtecaoControles walks a
 * component's children, and aplicaEm recurses into each child before resolving its bound field and
 * deciding its protection. PintaControleProtegido then sets Enabled, ReadOnly and the font for
 * that decision. The window services object is a single static instance installed through
 * InstalaJanelas.
 */
#include "cUtilJanelas.h"

#include "framework/services/cDbUtil.h"
#include "framework/services/cOxJanelas.h"
#include "framework/services/cUtilPropriedades.h"
#include "classes/DataModule.h"
#include "data/DB.h"
#include "ui/Cursors.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/MsgCtrls.h"
#include "ui/Screen.h"

#include <vector>

using classes::TClassInfo;
using classes::TDataModule;
using classes::TObject;
using data::TDataSet;
using data::TField;
using rtl::String;

namespace {

// A null object never counts as inheriting, so callers can pass a missing Parent.
bool herda(const TObject* o, const char* nome) { return o && HerdaDeClasse(o, QString::fromLatin1(nome)); }

class JanelasAplicacao : public IOxJanelas {
public:
    classes::TComponent* Aplicacao() override { return ui::Application; }
    void MostraExcecao(const rtl::Exception& E) override {
        if (ui::Application) {
            ui::Application->ShowException(E);
            return;
        }
        // Before the application exists.
        String msg = E.Message;
        // Before the application exists, a period is added when missing: "Falha" is shown as
        // "Falha.".
        if (!msg.isEmpty() && !msg.endsWith(QLatin1Char('.'))) msg += QLatin1Char('.');
        ui::DialogService().MessageDlg(msg, ui::mtError, ui::mbOK, 0);
    }
    void MostraMensagem(const String& Texto) override { ui::ShowMessage(Texto); }
    bool PostaJanelaPrincipal(unsigned Msg, intptr_t WParam, intptr_t LParam) override {
        ui::TCustomForm* principal = ui::Application ? ui::Application->MainForm() : nullptr;
        // Returns false when there is no main form, so the caller can tell the message was not
        // posted.
        if (!principal) return false;
        ui::PostFormMessage(principal, Msg, WParam, LParam);
        return true;
    }
    bool AvisaJanelaAtiva(unsigned Msg, bool Posta) override {
        ui::TCustomForm* f = ui::Screen->ActiveForm();
        if (!f) return false;
        // Posta chooses between queueing the message and delivering it synchronously.
        if (Posta) ui::PostFormMessage(f, Msg, 0, 0);
        else ui::SendFormMessage(f, Msg, 0, 0);
        return true;
    }
    void ProcessaMensagens() override {
        if (ui::Application) ui::Application->ProcessMessages();
    }
    void Termina() override {
        if (ui::Application) ui::Application->Terminate();
    }
    int MostraEsperaSQL() override {
        const ui::TCursor antes = ui::ScreenCursor();
        ui::SetScreenCursor(ui::crSQLWait);
        // The previous cursor is returned as an int for RestauraCursor to put back.
        return antes;
    }
    void RestauraCursor(int Anterior) override { ui::SetScreenCursor(static_cast<ui::TCursor>(Anterior)); }
    void ReaplicaProtecao() override {
        if (ui::TCustomForm* f = ui::Screen->ActiveForm()) AplicaProtecaoControles(f);
    }
};

}  // namespace

void InstalaJanelasAplicacao() {
    // The static instance outlives every caller, so the installed pointer stays valid; repeated
    // calls install the same object.
    static JanelasAplicacao janelas;
    InstalaJanelas(&janelas);
}

// ================================================================ forms

ui::TForm* ProcuraForm(const String& Nome) {
    for (int i = 0; i < ui::Screen->FormCount(); ++i)
        if (auto* f = dynamic_cast<ui::TForm*>(ui::Screen->Forms(i)); f && f->Name() == Nome) return f;
    return nullptr;
}

TDataModule* ProcuraDataModule(const String& Nome) {
    for (int i = 0; i < ui::Screen->DataModuleCount(); ++i)
        if (TDataModule* d = ui::Screen->DataModules(i); d->Name() == Nome) return d;
    return nullptr;
}

ui::TForm* ProcuraFormClasse(const TClassInfo* Info) {
    if (!Info) return nullptr;
    for (int i = 0; i < ui::Screen->FormCount(); ++i)
        if (auto* f = dynamic_cast<ui::TForm*>(ui::Screen->Forms(i)); f && f->ClassInfo() == Info) return f;
    return nullptr;
}

ui::TFont* GetPropFont(const TObject* Obj) {
    TObject* fonte = nullptr;
    GetPropObjeto(Obj, QStringLiteral("Font"), fonte);
    // Null when what the Font property yields is not a TFont.
    return dynamic_cast<ui::TFont*>(fonte);
}

namespace {

// Adds the window when its upper-cased class name holds the text; always goes on.
bool EnumJanelasProc(ui::TCustomForm* janela, const String& texto, std::vector<TObjectHandle>& lista) {
    const String classe = janela->ClassName();
    if (classe.toUpper().contains(texto.toUpper())) lista.emplace_back(janela, classe);
    // Always returns true, so the loop below never stops early.
    return true;
}

}  // namespace

int ContaJanelasPrincipais() {
    std::vector<TObjectHandle> lista;
    for (int i = 0; i < ui::Screen->FormCount(); ++i) {
        ui::TCustomForm* f = ui::Screen->Forms(i);
        if (f->Parent()) continue;  // top-level windows only
        // Class names are compared upper-cased, so a TFormPrincipal counts.
        if (!EnumJanelasProc(f, QStringLiteral("TFORMPRINC"), lista)) break;
    }
    return static_cast<int>(lista.size());
}

// ================================================================ protection

void PintaControleProtegido(ui::TControl* Controle, bool Protegido, bool FonteLegivel) {
    if (!Controle) return;
    const bool texto = herda(Controle, "TOxDBText");
    const bool rico = herda(Controle, "TCustomRichEdit") || herda(Controle, "TcxCustomRichEdit");
    const bool temFonte = ExistePropriedade(Controle, QStringLiteral("Font"));
    if (Protegido) {
        // A protected control inside a grid is left entirely as it is.
        if (herda(Controle->Parent(), "TCustomGrid")) return;
        if (herda(Controle, "TOxDBMemo")) {
            Controle->SetEnabled(true);
            // A memo stays enabled but read-only instead of being disabled.
            SetPropOrdinal(Controle, QStringLiteral("ReadOnly"), 1);
        } else if (!texto) {
            Controle->SetEnabled(false);
        }
        if (!rico && temFonte) {
            const bool rotulo = herda(Controle, "TCustomLabel") || herda(Controle, "TLabel");
            SetPropString(Controle, QStringLiteral("Font.Name"),
                          rotulo || FonteLegivel ? QStringLiteral("Tahoma") : QStringLiteral("Wingdings"));
        }
        return;
    }
    if (texto) return;
    Controle->SetEnabled(true);
    if (herda(Controle, "TcxDBBlobEdit") || herda(Controle, "TcxCustomEdit")) {
        SetPropOrdinal(Controle, QStringLiteral("Properties.ReadOnly"), 0);
        SetPropString(Controle, QStringLiteral("Style.Font.Name"), QStringLiteral("Tahoma"));
        return;
    }
    if (herda(Controle, "TCustomEdit") || herda(Controle, "TCustomMemo") || rico) {
        SetPropOrdinal(Controle, QStringLiteral("ReadOnly"), 0);
        // Rich edits keep their own font.
        if (rico) return;
    }
    if (temFonte) SetPropString(Controle, QStringLiteral("Font.Name"), QStringLiteral("Tahoma"));
}

namespace {

void aplicaEm(classes::TComponent* C) {
    // Children are handled first, so nested components at every depth are covered.
    AplicaProtecaoControles(C);
    classes::TObject* alvoObj = nullptr;
    GetPropObjeto(C, QStringLiteral("FocusControl"), alvoObj);
    // A label with a FocusControl follows the binding of the control it points to.
    classes::TObject* alvo = alvoObj ? alvoObj : C;

    String campos;
    // The first non-empty of DataFields, DataField and DataBinding.DataField is used. Only the
    // first name in that list decides the protection.
    if (!GetPropString(alvo, QStringLiteral("DataFields"), campos) || campos.isEmpty())
        if (!GetPropString(alvo, QStringLiteral("DataField"), campos) || campos.isEmpty())
            GetPropString(alvo, QStringLiteral("DataBinding.DataField"), campos);
    classes::TObject* fonteObj = nullptr;
    GetPropObjeto(alvo, QStringLiteral("DataSource"), fonteObj);
    if (!fonteObj) GetPropObjeto(alvo, QStringLiteral("DataBinding.DataSource"), fonteObj);
    auto* fonte = dynamic_cast<data::TDataSource*>(fonteObj);
    const QStringList lista = NomesCampos(campos);
    if (!fonte || !fonte->DataSet() || lista.isEmpty()) return;
    TDataSet* ds = fonte->DataSet();
    TField* f = ds->FindField(lista.first());
    if (!f || f->Calculated() || f->Lookup()) return;
    const data::TFieldType t = f->DataType();
    // Calculated, lookup, blob, graphic and formatted memo fields are left untouched.
    if (t == data::ftBlob || t == data::ftGraphic || t == data::ftFmtMemo) return;
    auto* controle = dynamic_cast<ui::TControl*>(C);

    if (!GetPropBoolean(f, QStringLiteral("Habilitado"))) {
        // A hidden value stays masked whatever its protection says.
        SetPropOrdinal(C, QStringLiteral("PasswordChar"), 'r');
        PintaControleProtegido(controle, true, false);
        return;
    }
    // A value that is shown has its mask removed, unless the control is itself a password control.
    if (!GetPropBoolean(C, QStringLiteral("Password"))) SetPropOrdinal(C, QStringLiteral("PasswordChar"), 0);
    bool protegido;
    if (GetPropBoolean(f, QStringLiteral("Primarykey")))
        protegido = ds->State() != data::dsInsert;
    else
        protegido = GetPropBoolean(f, QStringLiteral("Protegido"));
    if (!protegido && herda(ds, "TOxClientDataSet")) {
        // The exemption list is matched with "|" on both sides and in any case: with
        // "|CODIGO|NOME|", the field NOME is exempt but NOM is not.
        const bool isento = ColunasSemProtecao(ds).contains(QLatin1Char('|') + f->FieldName() + QLatin1Char('|'),
                                                             Qt::CaseInsensitive);
        protegido = GetPropBoolean(ds, QStringLiteral("DadoProtegido")) && !isento;
    }
    PintaControleProtegido(controle, protegido, true);
}


}  // namespace

void AplicaProtecaoControles(classes::TComponent* Componente) {
    // Nothing is changed at design time or for a null component.
    if (!Componente || Componente->ComponentState() == classes::csDesigning) return;
    for (int i = 0; i < Componente->ComponentCount(); ++i) aplicaEm(Componente->Components(i));
}
