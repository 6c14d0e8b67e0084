// The compound search dialog of the maintenance forms: for every searchable
// field a row with its label, a condition combo and one or two value editors,
// under the saved-filter frame. It is hidden on closing and reused.
#pragma once

#include "framework/controls/cOxDataControls.h"
#include "framework/forms/uFiltroProcurar.h"
#include "framework/forms/uFormOrvexManutencao.h"
#include "framework/forms/uFormSalvaFiltros.h"

#include <map>

class TFormProcurarManutencao : public TFormOrvexManutencao {
    OX_OBJECT(TFormProcurarManutencao, TFormOrvexManutencao)
public:
    explicit TFormProcurarManutencao(classes::TComponent* AOwner = nullptr);

    ToxPanel* Pn_Campos = nullptr;
    TSalvaFiltros* TSalvaFiltrosMovAcao = nullptr;

    // One row per item "label<TAB>column;type", then the saved sets of
    // Modulo + "_" + Tabela are loaded.
    void CriaCampos(const QStringList& Itens, const String& Modulo, const String& Tabela);

    // The value of a row's first (Fim false) or second editor: the date for
    // "D", the number for "F", the text otherwise; Null without the editor.
    rtl::Variant ValorCampo(const String& Parametro, bool Fim = false) const;

    // The conditions chosen in the rows, appended to Condicoes, with their
    // parameter values in Parametros. A numeric row whose condition needs a
    // value it lacks adds nothing, so no dangling AND reaches the SQL. With
    // Historico, one readable line is appended per condition added, so the
    // caller's history and conditions keep the same indexes.
    void MontaCondicoes(rtl::TStrings& Condicoes, std::map<String, rtl::Variant>& Parametros,
                        QStringList* Historico = nullptr) const;

    void Bo_OKClick(classes::TObject* Sender) override;

protected:
    void FormClose(classes::TObject* Sender, ui::TCloseAction& Action) override;

private:
    struct Linha {
        String Parametro, Coluna, Tipo, Rotulo;
    };
    std::vector<Linha> linhas_;
    void condicaoMudou(const String& Parametro);
};
