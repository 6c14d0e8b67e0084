// The code-lookup edit and the lookup combo: a record's foreign key filled
// from another table through a lookup definition, checked on leaving.
#pragma once

#include "framework/controls/cOxDataControls.h"
#include "framework/services/cOxFields.h"
#include "grid/DropDown.h"

#include <memory>

// Sent to the main window on a double click: the form number, the owner's window.
inline constexpr unsigned WM_ABREFORMULARIO = 0x8000;

enum TSetFiltro { sQueInicie, sIgual, sSubStr, sMaior, sMenor, sMaiorIg, sMenorIg, sDiferente, sNotSubStr, sEntre };
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// The search options of the code-lookup edit; the two texts are kept upper case.
class TOxDBEditConsultaOpcoes : public classes::TPersistent {
    OX_OBJECT(TOxDBEditConsultaOpcoes, classes::TPersistent)
public:
    String FieldSintetico() const { return fieldSintetico_; }
    void SetFieldSintetico(const String& v) { fieldSintetico_ = v.toUpper(); }
    String ValueSintetico() const { return valueSintetico_; }
    void SetValueSintetico(const String& v) { valueSintetico_ = v.toUpper(); }
    bool SelecionaSintetico = false;
    bool ExibirSintetico = true;
    bool OrderByEnabled = true;
    TSetFiltro FiltroDefault = sQueInicie;

private:
    String fieldSintetico_, valueSintetico_;
};

class TOxDBEditConsulta : public TControleLigado<infopower::TwwDBCustomCombo> {
    OX_OBJECT(TOxDBEditConsulta, infopower::TwwDBCustomCombo)
public:
    explicit TOxDBEditConsulta(classes::TComponent* AOwner = nullptr);
    ~TOxDBEditConsulta() override;

    TOxCLookup* Lookup() const { return lookup_; }
    // Raises EOxError "Erro ao Abrir Tabela: " when the source's title cannot be read.
    void SetLookup(TOxCLookup* Valor);
    String LookupClass;
    // ";"-lists and field names, kept upper case without a trailing ";" or blank.
    String DataFields() const { return dataFields_; }
    void SetDataFields(const String& v) { dataFields_ = normaliza(v); }
    String LookupFields() const { return lookupFields_; }
    void SetLookupFields(const String& v) { lookupFields_ = normaliza(v); }
    String DisplayField() const { return displayField_; }
    void SetDisplayField(const String& v) { displayField_ = normaliza(v); }
    String DisplayLkField() const { return displayLkField_; }
    void SetDisplayLkField(const String& v) { displayLkField_ = normaliza(v); }
    String DataLkFields;
    bool TestaFK = true;
    bool UsaLkPrioridade = false;
    int LookupFormID = 0;
    ui::TWinControl* AtualizaControl() const { return atualiza_[0]; }
    ui::TWinControl* AtualizaControl2() const { return atualiza_[1]; }
    void SetAtualizaControl(ui::TWinControl* c) { defineDependente(0, c); }
    void SetAtualizaControl2(ui::TWinControl* c) { defineDependente(1, c); }
    TOxDBEditConsultaOpcoes* Opcoes() const { return opcoes_.get(); }
    TEditCharCase CharCase = ecNormal;
    bool TabOnDropDown = true;
    ui::TNotifyEvent OnDropDown;
    String TagTexto;
    ui::TKeyPressEvent OnAfterKeyPress;
    ui::TKeyEvent OnAfterKeyDown, OnAfterKeyUp;
    TOxFocoDados& Foco() { return foco_; }
    bool Modificado() const { return foco_.Modificado; }
    // The text refused by the last exit check.
    String TextoRecusado() const { return textoRecusado_; }

    void Loaded() override;
    // F2 searches and is swallowed; Delete marks the record.
    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;
    void KeyPress(QChar& Key) override;
    void KeyUp(uint16_t& Key, ui::TShiftState Shift) override;
    // The clipboard text without trailing blanks, when the record can change.
    void PasteFromClipboard() override;
    void Change() override;
    void DoEnter() override;
    // Checks a changed text; a refused one raises EOxError with the focus back here.
    void DoExit() override;
    // Opens the search window and takes the picked row.
    void Procura() override;
    // WM_ABREFORMULARIO to the main window when a form number is known.
    void DblClick() override;
    void AtualizaTexto() { AtualizaTextoValor(rtl::Variant::Null()); }
    void AtualizaTextoValor(const rtl::Variant& Valor);
    // The exit check of the typed text; True when accepted.
    bool ValidaTexto();

protected:
    void Notification(classes::TComponent* AComponent, classes::TOperation Operation) override;

private:
    static String normaliza(const String& v);
    void defineDependente(int i, ui::TWinControl* c);
    data::TDataSet* registro() const;
    TOxClientDataSet* atual() const;
    void atualizaDependentes();
    void copiaCampos();

    TOxCLookup* lookup_ = nullptr;
    ui::TWinControl* atualiza_[2] = {nullptr, nullptr};
    String dataFields_, lookupFields_, displayField_, displayLkField_;
    std::unique_ptr<TOxDBEditConsultaOpcoes> opcoes_;
    TOxFocoDados foco_;
    bool setPelaBusca_ = false;
    bool recusadoSintetico_ = false;
    String campoChaveDisplay_;
    String textoRecusado_;
};

class ToxDBLookupCombo : public TControleLigado<infopower::TwwDBLookupCombo> {
    OX_OBJECT(ToxDBLookupCombo, infopower::TwwDBLookupCombo)
public:
    explicit ToxDBLookupCombo(classes::TComponent* AOwner = nullptr);
    ~ToxDBLookupCombo() override;

    TOxCLookup* Lookup() const { return lookup_; }
    void SetLookup(TOxCLookup* Valor);
    String LookupClass;
    String LookupFields, DataFields;
    int LookupFormID = 0;
    bool TestaFK = true;
    ui::TWinControl* AtualizaControl = nullptr;
    ui::TWinControl* AtualizaControl2 = nullptr;
    TOxFocoDados& Foco() { return foco_; }
    bool Modificado() const { return foco_.Modificado; }
    // The shown text is the current lookup row's text.
    bool TextoConfere() const { return confere_; }

    void Loaded() override;
    void KeyPress(QChar& Key) override;
    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;
    void DropDown() override;
    void CloseUp(bool Aceito) override;
    void Change() override;
    void DoEnter() override;
    // A text with no lookup row takes the focus back and copies nothing.
    void DoExit() override;
    void DblClick() override;
    void AtualizaTexto() { AtualizaTextoValor(rtl::Variant::Null()); }
    void AtualizaTextoValor(const rtl::Variant& Valor);

protected:
    void Notification(classes::TComponent* AComponent, classes::TOperation Operation) override;
    void CarregaCampo() override;

private:
    TOxClientDataSet* atual() const;
    void atualizaDependentes();

    TOxCLookup* lookup_ = nullptr;
    TOxFocoDados foco_;
    bool confere_ = false;
};

void RegistraClassesOxDBEditConsulta();
