// The numeric edit bound to one numeric field, and its variant with a small
// button that opens the calculator and takes its result back.
#pragma once

#include "data/DB.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"
#include "framework/controls/Numedit.h"

class TOxSpeedButton;

class ToxCustomDBNumEdit : public TNumberEdit {
    OX_OBJECT(ToxCustomDBNumEdit, TNumberEdit)
public:
    explicit ToxCustomDBNumEdit(classes::TComponent* AOwner = nullptr);
    ~ToxCustomDBNumEdit() override;

    data::TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(data::TDataSource* ds);
    String DataField() const { return link_.FieldName(); }
    void SetDataField(const String& f) { link_.SetFieldName(f); }
    data::TField* Field() const { return link_.Field(); }
    data::TFieldDataLink& DataLink() { return link_; }

    // The link's editing-change hook; nothing here.
    virtual void EditingChange() {}
    // Loads the field's value (Null gives 0) when a source and a field are set.
    virtual void DataChange();
    // Edits the record and writes Value unless the field holds the same number.
    virtual void UpdateData();

    // Forces the framework's separators and limited decimals, whatever the resource said.
    void Loaded() override;
    void Change() override;
    void KeyPress(QChar& Key) override;
    // A value the field cannot hold is refused with a message.
    bool AceitaValor(double v) override;
    // Writes a differing value to the field, then leaves as the plain edit does.
    void DoExit() override;

protected:
    void Notification(classes::TComponent* component, classes::TOperation operation) override;
    bool campoDifere() const;

private:
    data::TFieldDataLink link_;
};

class ToxDBCNumberEdit : public ToxCustomDBNumEdit {
    OX_OBJECT(ToxDBCNumberEdit, ToxCustomDBNumEdit)
public:
    explicit ToxDBCNumberEdit(classes::TComponent* AOwner = nullptr);

    String CalcCaption;
    int CalcLeft = 0, CalcTop = 0;  // stored, never used to place the calculator
    TCalcPosition CalcPosition = cpCenter;
    bool ButtonVisible() const;
    void SetButtonVisible(bool v);
    bool ButtonEnabled() const;
    void SetButtonEnabled(bool v);
    ui::TPanel* ButtonPanel() const { return painel_; }
    TOxSpeedButton* Button() const { return botao_; }

    // Opens the calculator modally; on OK takes its value and selects the text.
    void AbreCalculadora();
    // Called after the calculator changed the value.
    virtual void AlteradoPelaCalculadora() = 0;

    // Places the panel, the button and the text rectangle.
    void Layout();
    QRect TextRect() const { return textRect_; }

    void Loaded() override;
    void KeyPress(QChar& Key) override;
    void Change() override;
    // Read-only follows the dataset's can-modify state before the plain entry.
    void DoEnter() override;
    void SetBounds(int left, int top, int width, int height) override;

protected:
    void UpdatePeer() override;

private:
    ui::TPanel* painel_;
    TOxSpeedButton* botao_;
    QRect textRect_;
};

// The bitmap "DBNUMED": a small calculator, 11 × 12.
QImage GlyphDBNumEd();

// Publishes DataSource and DataField of a bound control class by name.
template <class C>
void PublicaLigacaoDados() {
    using namespace ui::published;
    const auto* cls = C::StaticClassInfo();
    classes::RegisterProperty(
        cls, Object<C>(QStringLiteral("DataSource"), QStringLiteral("TDataSource"), &C::DataSource, &C::SetDataSource));
    classes::RegisterProperty(cls, Str<C>(QStringLiteral("DataField"), &C::DataField, &C::SetDataField));
}

void RegistraClassesDBNumEdit();
