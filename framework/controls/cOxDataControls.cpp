#include "framework/controls/cOxDataControls.h"

#include "classes/DataModule.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxFields.h"
#include "framework/services/cUtilDialogos.h"
#include "framework/services/cUtilPropriedades.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/MsgCtrls.h"
#include "ui/Screen.h"

using namespace ui;
using rtl::Variant;

// ---------------------------------------------------------------- unit routines

void GetDataSourceDataField(const classes::TObject* Controle, data::TDataSource*& DataSource, String& DataField) {
    DataSource = nullptr;
    DataField.clear();
    classes::TObject* fonte = nullptr;
    if (GetPropObjeto(Controle, QStringLiteral("DataSource"), fonte)) DataSource = dynamic_cast<data::TDataSource*>(fonte);
    GetPropString(Controle, QStringLiteral("DataField"), DataField);
}

bool ProtegeCampoControle(const classes::TObject* Controle, const Variant& NovoValor) {
    data::TDataSource* fonte = nullptr;
    String campo;
    GetDataSourceDataField(Controle, fonte, campo);
    if (!fonte || !fonte->DataSet() || campo.isEmpty()) return false;
    data::TField* f = fonte->DataSet()->FindField(campo);
    if (!f) return false;
    if (auto* ox = dynamic_cast<TOxCampo*>(f); ox && ox->TemProtecao() &&
        (dynamic_cast<TOxStringField*>(f) || dynamic_cast<TOxFloatField*>(f) || dynamic_cast<TOxIntegerField*>(f)))
        ox->DoProtegeCampo(f->DataSet(), NovoValor);
    return true;
}

void AbreFechaDataSetsControles(TControl* Controle, bool Abre) {
    auto* janela = dynamic_cast<TWinControl*>(Controle);
    if (!janela) return;
    for (int i = 0; i < janela->ControlCount(); ++i) {
        TControl* filho = janela->Controls(i);
        if (auto* w = dynamic_cast<TWinControl*>(filho); w && w->ControlCount() > 0) AbreFechaDataSetsControles(w, Abre);
        classes::TObject* tabela = nullptr;
        GetPropObjeto(filho, QStringLiteral("LookupTable"), tabela);
        data::TDataSource* fonte = nullptr;
        String campo;
        GetDataSourceDataField(filho, fonte, campo);
        if (!fonte || !fonte->DataSet()) continue;
        data::TDataSet* ds = fonte->DataSet();
        classes::TObject* mestre = nullptr;
        GetPropObjeto(ds, QStringLiteral("MasterSource"), mestre);
        auto* fonteMestre = dynamic_cast<data::TDataSource*>(mestre);
        auto* lookup = dynamic_cast<data::TDataSet*>(tabela);
        if (!Abre && lookup && (!fonteMestre || fonteMestre->DataSet() != lookup)) lookup->Close();
        if (Abre && !ds->Active()) {
            String provider;
            if (GetPropString(ds, QStringLiteral("ProviderName"), provider) &&
                provider.contains(QStringLiteral("PR_OXFASTSCRIPT_"), Qt::CaseInsensitive))
                SetPropString(ds, QStringLiteral("ProviderName"), String());
            ds->Open();
        }
    }
}

namespace {

Variant modoLimite, dataLimite;  // Null until the first date control needs them

}  // namespace

Variant ModoLimiteDataFutura() { return modoLimite; }
Variant DataLimiteDataFutura() { return dataLimite; }

void CarregaLimiteDataFutura() {
    std::exception_ptr falha;
    try {
        TOxClientDataSet* q = nullptr;
        for (int i = 0; i < classes::DataModuleCount(); ++i) {
            classes::TDataModule* dm = classes::DataModuleAt(i);
            if (dm && dm->Name() == QLatin1String("DM_Geral")) q = dm->Find<TOxClientDataSet>(QStringLiteral("Cl_Query"));
        }
        if (q && q->ServidorRemoto() && q->ServidorRemoto()->Connected()) {
            q->Close();
            rtl::TStringList sql;
            sql.SetText(QStringLiteral(
                "select nvl(PAR_CH_LIMITEDATAFUTURA,'N') as PAR_CH_LIMITEDATAFUTURA,\n"
                "       decode(PAR_CH_LIMITEDATAFUTURA,'A',PAR_DT_LIMITEDATAFUTURA,\n"
                "                                      'D',trunc(sysdate) + PAR_IN_LIMITEDATAFUTURA) as "
                "PAR_DT_LIMITEDATAFUTURA\n"
                "  from OXGLO.GLO_ORVEX2000PARAMETROS"));
            q->SetSQL(sql);
            q->Open();
            try {
                // No parameter row means no limit, rather than a question on every date.
                if (!q->IsEmpty()) {
                    modoLimite = Variant(q->FieldByName(QStringLiteral("PAR_CH_LIMITEDATAFUTURA"))->AsString());
                    data::TField* d = q->FieldByName(QStringLiteral("PAR_DT_LIMITEDATAFUTURA"));
                    if (d->IsNull()) {
                        if (modoLimite.AsString() != QLatin1String("N")) modoLimite = Variant();
                    } else
                        dataLimite = Variant(d->AsDateTime());
                }
            } catch (...) {
                q->Close();
                throw;
            }
            q->Close();
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (modoLimite.IsEmptyOrNull()) {
        modoLimite = Variant(QStringLiteral("N"));
        dataLimite = Variant(rtl::Date());
    }
    if (falha) std::rethrow_exception(falha);
}

void GuardaUltimoValor(const TControl* Controle, const String& Texto) {
    TCustomForm* f = Screen->ActiveForm();
    GravaUltimoValor(f ? QString::fromLatin1(f->ClassInfo()->Name) : String(), Controle->Name(), Variant(Texto));
}

void EnviaRegistroAlterado(const TControl* Controle, bool TambemGradePai) {
    if (auto* f = dynamic_cast<TCustomForm*>(Controle->Owner())) SendFormMessage(f, WM_REGISTROALTERADO, 0, 0);
    (void)TambemGradePai;  // no grid here takes the message yet
}

// ---------------------------------------------------------------- the shared focus sequence

void TOxFocoDados::PassoDica(TControl* Controle) {
    data::TDataSource* fonte = nullptr;
    String campo;
    GetDataSourceDataField(Controle, fonte, campo);
    if (!fonte || !fonte->DataSet() || campo.isEmpty()) return;
    data::TField* f = fonte->DataSet()->FieldByName(campo);  // a missing field raises here
    String dica;
    GetPropString(f, QStringLiteral("Hint"), dica);
    if (ExistePropriedade(f, QStringLiteral("InEdicao"))) SetPropOrdinal(f, QStringLiteral("InEdicao"), 1);
    if (Controle->Hint().isEmpty()) Controle->SetHint(dica);
    if (Application && Application->OnHint) Application->OnHint(Application);
}

void TOxFocoDados::Entra(TControl* Controle, const std::function<void()>& EntradaPlataforma,
                         const std::function<void()>& AposDica) {
    if (OnBeforeEnter) OnBeforeEnter(Controle);
    EntradaPlataforma();
    Modificado = false;
    PassoDica(Controle);
    if (AposDica) AposDica();
    if (OnAfterEnter) OnAfterEnter(Controle);
}

void TOxFocoDados::Sai(TControl* Controle, const std::function<void()>& SaidaPlataforma, const String& Texto) {
    if (OnBeforeExit) OnBeforeExit(Controle);
    SaidaPlataforma();
    if (OnAfterExit) OnAfterExit(Controle);
    if (Modificado) GuardaUltimoValor(Controle, Texto);
    Modificado = false;
}

// ---------------------------------------------------------------- TOxDBNumEdit

TOxDBNumEdit::TOxDBNumEdit(classes::TComponent* AOwner) : ToxDBCNumberEdit(AOwner) {}

void TOxDBNumEdit::KeyPress(QChar& Key) {
    if ((Key == QLatin1Char(',') || Key == QLatin1Char('.')) && DecimalFigures() == 0) {
        Key = QChar();
        return;
    }
    ActOnEnter = false;
    ToxDBCNumberEdit::KeyPress(Key);
    foco_.Modificado = true;
    EnviaRegistroAlterado(this);
    if (OnAfterKeyPress) OnAfterKeyPress(this, Key);
}

void TOxDBNumEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (Key == VK_DELETE) {
        foco_.Modificado = true;
        EnviaRegistroAlterado(this);
    }
    ToxDBCNumberEdit::KeyDown(Key, Shift);
    if (OnAfterKeyDown) OnAfterKeyDown(this, Key, Shift);
}

void TOxDBNumEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
    ToxDBCNumberEdit::KeyUp(Key, Shift);
    if (OnAfterKeyUp) OnAfterKeyUp(this, Key, Shift);
}

void TOxDBNumEdit::DoEnter() {
    foco_.Entra(this, [this] { ToxDBCNumberEdit::DoEnter(); });
}

void TOxDBNumEdit::DoExit() {
    foco_.Sai(this, [this] { ToxDBCNumberEdit::DoExit(); }, Text());
}

void RegistraClassesOxDataControls() {
    static const bool feito = [] {
        RegistraClassesDBNumEdit();
        using namespace ui::published;
        using classes::RegisterProperty;
        using C = TOxDBNumEdit;
        const auto* cls = C::StaticClassInfo();
        RegisterProperty(cls, Str<C>(QStringLiteral("TagTexto"), [](const C& c) { return c.TagTexto; },
                                     [](C& c, const String& v) { c.TagTexto = v; }));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnBeforeEnter"), QStringLiteral("TNotifyEvent"),
                                       [](const C& c) { return bool(const_cast<C&>(c).Foco().OnBeforeEnter); }));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnAfterEnter"), QStringLiteral("TNotifyEvent"),
                                       [](const C& c) { return bool(const_cast<C&>(c).Foco().OnAfterEnter); }));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnBeforeExit"), QStringLiteral("TNotifyEvent"),
                                       [](const C& c) { return bool(const_cast<C&>(c).Foco().OnBeforeExit); }));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnAfterExit"), QStringLiteral("TNotifyEvent"),
                                       [](const C& c) { return bool(const_cast<C&>(c).Foco().OnAfterExit); }));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnAfterKeyPress"), QStringLiteral("TKeyPressEvent"),
                                       [](const C& c) { return bool(c.OnAfterKeyPress); }));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnAfterKeyDown"), QStringLiteral("TKeyEvent"),
                                       [](const C& c) { return bool(c.OnAfterKeyDown); }));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnAfterKeyUp"), QStringLiteral("TKeyEvent"),
                                       [](const C& c) { return bool(c.OnAfterKeyUp); }));
        classes::RegisterComponentClass<TOxDBNumEdit>();
        return true;
    }();
    (void)feito;
}
