// The lookups' search window as the lookup reaches it: what it hands the
// window and the one call that shows it. The window's unit installs the
// implementation; without one no window is shown.
#pragma once

#include "framework/services/cOxFields.h"

// What the window searches and how, set by the lookup right before it shows.
struct TOxDadosConsulta {
    data::TDataSet* DataSet = nullptr;
    int FormID = 0;
    bool PesquisaEmBranco = false;
    ToxCalcCellColorsEvent OnCalcCellColors;
    ToxBeforeDrawField OnBeforeDrawField;
    ToxCxGridTableDataCellCustomDrawEvent OnCxCustomDrawCell;
    // The five search options.
    String CampoOpcao;
    rtl::Variant ValorOpcao;
    bool Opcao1 = false, Opcao2 = false, Opcao3 = false;
};
extern TOxDadosConsulta DadosConsulta;

class IOxJanelaConsulta {
public:
    virtual ~IOxJanelaConsulta() = default;
    // Creates a window owned by the lookup over DadosConsulta, shows it
    // modally and frees it; the modal result (1: OK).
    virtual int MostraConsulta(TOxCLookup* Lookup) = 0;
};

// nullptr: there is no search window (the result of the search is False).
IOxJanelaConsulta* JanelaConsulta();
void SetJanelaConsulta(IOxJanelaConsulta* Janela);
