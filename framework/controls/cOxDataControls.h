// What the framework's data-aware controls share: entering and leaving a
// bound control, telling the owning form that the record changed, the last
// value typed, the future-date limit, and the routines that open or close the
// datasets behind a tree of controls. The controls themselves follow.
#pragma once

#include "framework/controls/cDBNumEdit.h"
#include "framework/controls/cOxStandard.h"

namespace data {
class TDataSource;
}

// ---------------------------------------------------------------- unit routines

// The control's published "DataSource" and "DataField"; nil and empty when it has none.
void GetDataSourceDataField(const classes::TObject* Controle, data::TDataSource*& DataSource, String& DataField);
// Raises the bound framework field's protection hook with the new value; false without a field.
bool ProtegeCampoControle(const classes::TObject* Controle, const rtl::Variant& NovoValor);
// Opens or closes the datasets behind every control inside Controle, depth first.
void AbreFechaDataSetsControles(ui::TControl* Controle, bool Abre);
// Loads the future-date limit once; a failure is passed on after the limit became "N".
void CarregaLimiteDataFutura();
// The cached mode ("N", "A", "D"; Null before loading) and limit date.
rtl::Variant ModoLimiteDataFutura();
rtl::Variant DataLimiteDataFutura();
// Remembers Texto as the control's last value, under the active form's class name.
void GuardaUltimoValor(const ui::TControl* Controle, const String& Texto);
// WM_REGISTROALTERADO to the control's owner and, when asked, to a grid parent.
void EnviaRegistroAlterado(const ui::TControl* Controle, bool TambemGradePai = false);

// ---------------------------------------------------------------- the shared focus sequence

// Per-control state and the common enter and exit sequences.
class TOxFocoDados {
public:
    bool Modificado = false;
    ui::TNotifyEvent OnBeforeEnter, OnAfterEnter, OnBeforeExit, OnAfterExit;

    // OnBeforeEnter, the platform's entry, the flag cleared, the field hint, OnAfterEnter.
    void Entra(ui::TControl* Controle, const std::function<void()>& EntradaPlataforma,
               const std::function<void()>& AposDica = nullptr);
    // OnBeforeExit, the platform's exit, OnAfterExit, the last value when modified.
    void Sai(ui::TControl* Controle, const std::function<void()>& SaidaPlataforma, const String& Texto);
    // The hint step of entry: the field's "Hint", its "InEdicao", the application's OnHint.
    static void PassoDica(ui::TControl* Controle);
};

// ---------------------------------------------------------------- the number control

class TOxDBNumEdit : public ToxDBCNumberEdit {
    OX_OBJECT(TOxDBNumEdit, ToxDBCNumberEdit)
public:
    explicit TOxDBNumEdit(classes::TComponent* AOwner = nullptr);

    String TagTexto;
    ui::TKeyPressEvent OnAfterKeyPress;
    ui::TKeyEvent OnAfterKeyDown, OnAfterKeyUp;
    TOxFocoDados& Foco() { return foco_; }
    bool Modificado() const { return foco_.Modificado; }

    // "," and "." without decimals are swallowed; otherwise the edit's key,
    // the modified flag, WM_REGISTROALTERADO and OnAfterKeyPress.
    void KeyPress(QChar& Key) override;
    // Delete marks the record first; then the edit's key down and OnAfterKeyDown.
    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;
    void KeyUp(uint16_t& Key, ui::TShiftState Shift) override;
    void AlteradoPelaCalculadora() override { foco_.Modificado = true; }
    void DoEnter() override;
    void DoExit() override;

private:
    TOxFocoDados foco_;
};

void RegistraClassesOxDataControls();
