// The shared style module "DM_Styles": the repository OxcxStyleRepository of
// named cell styles (text colour, background colour, bold and italic) that the
// grids and views take their content styles from. No code of its own: the
// styles are a table, made once at start-up by InicializaDMStyles.
#pragma once

#include "classes/DataModule.h"
#include "grid/cxGrid.h"
#include "ui/Controls.h"

// One named cell style; a colour left at clDefault means "as the view has it".
class TcxStyle : public classes::TComponent {
    OX_OBJECT(TcxStyle, classes::TComponent)
public:
    explicit TcxStyle(classes::TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    ui::TColor Color = ui::clDefault;      // background
    ui::TColor TextColor = ui::clDefault;  // text
    ui::TFontStyles FontStyle = 0;
};

// The styles by name, in creation order; owned by the repository's owner.
class TcxStyleRepository : public classes::TComponent {
    OX_OBJECT(TcxStyleRepository, classes::TComponent)
public:
    explicit TcxStyleRepository(classes::TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    int Count() const { return static_cast<int>(itens_.size()); }
    TcxStyle* Items(int i) const { return itens_.at(static_cast<size_t>(i)); }
    // nullptr when absent; names match without regard to case.
    TcxStyle* Estilo(const rtl::String& Nome) const;
    TcxStyle* Adiciona(const rtl::String& Nome, ui::TColor Fundo, ui::TColor Texto, ui::TFontStyles Fonte);

protected:
    void Notification(classes::TComponent* AComponent, classes::TOperation Operation) override;

private:
    std::vector<TcxStyle*> itens_;
};

// A named set of the styles a table view paints with. Its styles are its own,
// not items of the repository. A view given the sheet paints its cells with
// the content style, under what the view's own content-style handler sets.
class TcxGridTableViewStyleSheet : public classes::TComponent {
    OX_OBJECT(TcxGridTableViewStyleSheet, classes::TComponent)
public:
    explicit TcxGridTableViewStyleSheet(classes::TComponent* AOwner = nullptr);
    rtl::String Caption;
    TcxStyle *Background, *Content, *Header, *Selection, *Inactive;
    // Gives the view this sheet, once; its content-style handler of that moment
    // stays, after the sheet's colours.
    void Aplica(grid::TcxCustomGridView* Vista);
    bool Aplicada(const grid::TcxCustomGridView* Vista) const;

protected:
    void Notification(classes::TComponent* AComponent, classes::TOperation Operation) override;

private:
    std::vector<grid::TcxCustomGridView*> vistas_;
};

class TDM_Styles : public classes::TDataModule {
    OX_OBJECT(TDM_Styles, classes::TDataModule)
public:
    static constexpr int QuantidadeEstilos = 127;
    explicit TDM_Styles(classes::TComponent* AOwner = nullptr);
    ~TDM_Styles() override;

    TcxStyleRepository* OxcxStyleRepository = nullptr;
    // The style of that name in the repository; nullptr when absent.
    TcxStyle* Estilo(const rtl::String& Nome) const { return OxcxStyleRepository->Estilo(Nome); }
    // The style sheet of that caption ("Windows Standard"); nullptr when absent.
    TcxGridTableViewStyleSheet* FolhaEstilo(const rtl::String& Caption) const;
    // The sheet the view was given; nullptr when none.
    TcxGridTableViewStyleSheet* FolhaEstiloDaVista(const grid::TcxCustomGridView* Vista) const;

private:
    std::vector<TcxGridTableViewStyleSheet*> folhas_;
};

// The process-wide module; nullptr before InicializaDMStyles.
extern TDM_Styles* DM_Styles;

// The unit's start-up (before the audit module): owned by ui::Application
// when there is one. A second call does nothing.
void InicializaDMStyles();
void FinalizaDMStyles();
