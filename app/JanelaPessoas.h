// The people's maintenance window of OxJanelas and its modal edit dialog,
// over the stand-ins' OXGLO.GLO_PESSOA.
#pragma once

#include "framework/forms/uFormOrvexManutencao.h"
#include "framework/forms/uFormPadraoCxGrid.h"
#include "framework/services/cOxClientDataSet.h"

#include <functional>

// A dataset of the general module's server over one OXGLO table.
TOxClientDataSet* ConjuntoOxglo(classes::TComponent* dono, const char* nome, const char* tabela, const char* sql);

// The modal edit dialog of one person.
class TFormEdicaoPessoa : public TFormOrvexManutencao {
    OX_OBJECT(TFormEdicaoPessoa, TFormOrvexManutencao)
public:
    explicit TFormEdicaoPessoa(classes::TComponent* AOwner = nullptr);
    // Bound edits on "Geral" over the window's people, named "Ed_" + field.
    void Liga(data::TDataSource* fonte);
    // Confirms the person: the record is posted, and a value it refuses (a
    // required field left empty) keeps the dialog open with what was typed.
    void Bo_OKClick(classes::TObject* Sender) override;

private:
    data::TDataSource* fonte_ = nullptr;
};

// People with their city, in the framework's maintenance window: the grid,
// the search bar, the filter page, and the edit dialog on "Editar".
class TFormPessoas : public TFormPadraoCxGrid {
    OX_OBJECT(TFormPessoas, TFormPadraoCxGrid)
public:
    explicit TFormPessoas(classes::TComponent* AOwner = nullptr);
    TOxClientDataSet* CL_Pessoa_;
    TOxDataSource* Ds_Pessoa;
    // Runs once the edit dialog is built, before it is shown.
    std::function<void(TFormEdicaoPessoa*)> AoAbrirEdicao;

    void Bo_PropriedadesClick(classes::TObject* Sender) override;
    void Bo_AdicionarClick(classes::TObject* Sender) override;

protected:
    void FormCreate(classes::TObject* Sender) override;

private:
    void abreEdicao();
};
