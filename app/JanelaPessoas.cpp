#include "JanelaPessoas.h"

#include "framework/controls/cOxDataControls.h"
#include "framework/controls/cOxStandard.h"
#include "framework/forms/uDataModuleGeral.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilPropriedades.h"
#include "rtl/SysUtils.h"
#include "ui/Forms.h"

#include <memory>

TOxClientDataSet* ConjuntoOxglo(classes::TComponent* dono, const char* nome, const char* tabela, const char* sql) {
    auto* ds = new TOxClientDataSet(dono);
    ds->SetName(QString::fromLatin1(nome));
    ds->SetServidorRemoto(DM_Geral->Rs_Orvex2000);
    ds->TableOwner = QStringLiteral("OXGLO");
    ds->TableName = QString::fromLatin1(tabela);
    ds->SQL().SetText(QString::fromUtf8(sql));
    return ds;
}

// ---------------------------------------------------------------- the edit dialog

TFormEdicaoPessoa::TFormEdicaoPessoa(classes::TComponent* AOwner) : TFormOrvexManutencao(AOwner) {
    SetName(QStringLiteral("FormEdicaoPessoa"));
    SetCaption(QStringLiteral("Pessoa"));
}

void TFormEdicaoPessoa::Liga(data::TDataSource* fonte) {
    fonte_ = fonte;
    const struct {
        const char* rotulo;
        const char* campo;
        int tipo;  // 0 text, 1 number, 2 date
    } campos[] = {{"Código", "PES_IN_CODIGO", 1},
                  {"Nome", "PES_ST_NOME", 0},
                  {"Cidade", "CID_IN_CODIGO", 1},
                  {"Cadastro", "PES_DT_CADASTRO", 2},
                  {"Limite", "PES_RE_LIMITE", 1}};
    int top = 10;
    for (const auto& c : campos) {
        auto* l = new ToxLabel(this);
        l->SetParent(Ts_Geral);
        l->SetBounds(10, top + 3, 70, 16);
        l->SetCaption(QString::fromUtf8(c.rotulo));
        ui::TWinControl* e = nullptr;
        if (c.tipo == 1) {
            auto* n = new TOxDBNumEdit(this);
            // Codes are whole numbers, as the search bar takes them: no decimals.
            data::TField* f = fonte->DataSet() ? fonte->DataSet()->FindField(QString::fromLatin1(c.campo)) : nullptr;
            if (f && TFormPadraoPrimManutencao::CodigoTipo(f) == QLatin1String(";I")) n->SetDecimalFigures(0);
            n->SetDataSource(fonte);
            n->SetDataField(QString::fromLatin1(c.campo));
            e = n;
        } else if (c.tipo == 2) {
            auto* d = new TOxDBDateEdit(this);
            d->SetDataSource(fonte);
            d->SetDataField(QString::fromLatin1(c.campo));
            e = d;
        } else {
            auto* t = new TOxDBEdit(this);
            t->SetDataSource(fonte);
            t->SetDataField(QString::fromLatin1(c.campo));
            e = t;
        }
        e->SetName(QStringLiteral("Ed_") + QString::fromLatin1(c.campo));
        e->SetParent(Ts_Geral);
        // A date wide enough for a time after it.
        e->SetBounds(90, top, c.tipo == 0 ? 250 : c.tipo == 2 ? 150 : 110, 21);
        e->SetTabStop(true);
        top += 30;
    }
}

void TFormEdicaoPessoa::Bo_OKClick(classes::TObject* Sender) {
    // Leaving the editor writes what was typed; an editor that refuses to be
    // left keeps the dialog open, and the silent abort keeps the button's OK off.
    if (ui::TWinControl* ativo = ControleAtivo(); ativo && ativo != Bo_OK && Bo_OK->CanFocus()) {
        Bo_OK->SetFocus();
        if (!Bo_OK->Focused()) rtl::Abort();
    }
    auto* ds = dynamic_cast<TOxClientDataSet*>(fonte_ ? fonte_->DataSet() : nullptr);
    if (ds && (ds->State() == data::dsEdit || ds->State() == data::dsInsert)) {
        // The dataset leaves a wholly empty record unchecked: a new person
        // confirmed with nothing typed is refused as one without a name.
        bool vazio = ds->State() == data::dsInsert;
        for (int i = 0; vazio && i < ds->Fields().Count(); ++i) vazio = ds->Fields()[i]->IsNull();
        if (vazio)
            for (int i = 0; i < ds->Fields().Count(); ++i)
                if (data::TField* f = ds->Fields()[i]; f->Required && !GetPropBoolean(f, QStringLiteral("PrimaryKey")))
                    throw EOxError::CreateNumero(
                        1, rtl::Variant::Of({rtl::Variant(f->DisplayLabel()), rtl::Variant(ds->Titulo)}));
        // Posting checks the required fields; a refusal leaves the record in
        // edit and the error's box over the dialog.
        ds->Post();
    }
    TFormOrvexManutencao::Bo_OKClick(Sender);
}

// ---------------------------------------------------------------- the people's window

TFormPessoas::TFormPessoas(classes::TComponent* AOwner) : TFormPadraoCxGrid(AOwner) {
    SetName(QStringLiteral("FormPessoas"));
    SetCaption(QStringLiteral("Cadastro de Pessoas"));
    CL_Pessoa_ = ConjuntoOxglo(this, "CL_Pessoa_", "GLO_PESSOA",
                               "SELECT PES_IN_CODIGO, PES_ST_NOME, CID_IN_CODIGO, PES_DT_CADASTRO, PES_RE_LIMITE "
                               "FROM OXGLO.GLO_PESSOA ORDER BY PES_IN_CODIGO");
    CL_Pessoa_->Titulo = QStringLiteral("Pessoas");
    // The filter page finds its row again on the table page by this key.
    CL_Pessoa_->SetPkFields(QStringLiteral("PES_IN_CODIGO"));
    Ds_Pessoa = new TOxDataSource(this);
    Ds_Pessoa->SetName(QStringLiteral("Ds_Pessoa"));
    Ds_Pessoa->SetDataSet(CL_Pessoa_);
}

void TFormPessoas::Bo_PropriedadesClick(classes::TObject* Sender) {
    TFormPadraoCxGrid::Bo_PropriedadesClick(Sender);
    abreEdicao();
}

void TFormPessoas::Bo_AdicionarClick(classes::TObject* Sender) {
    TFormPadraoCxGrid::Bo_AdicionarClick(Sender);
    // The base form may have stopped (its save question cancelled): no new row then.
    if (CL_Pessoa_->State() != data::dsInsert) return;
    abreEdicao();
}

void TFormPessoas::FormCreate(classes::TObject* Sender) {
    TFormPadraoCxGrid::FormCreate(Sender);
    CL_Pessoa_->Open();
    const std::pair<const char*, const char*> rotulos[] = {{"PES_IN_CODIGO", "Código"},
                                                           {"PES_ST_NOME", "Nome"},
                                                           {"CID_IN_CODIGO", "Cidade"},
                                                           {"PES_DT_CADASTRO", "Cadastro"},
                                                           {"PES_RE_LIMITE", "Limite"}};
    for (const auto& [campo, rotulo] : rotulos)
        if (data::TField* f = CL_Pessoa_->FindField(QString::fromLatin1(campo)))
            f->SetDisplayLabel(QString::fromUtf8(rotulo));
    RegistraDataSources({Ds_Pessoa});
}

void TFormPessoas::abreEdicao() {
    std::unique_ptr<TFormEdicaoPessoa> d(CriaForm<TFormEdicaoPessoa>(this));
    d->Liga(Ds_Pessoa);
    if (AoAbrirEdicao) AoAbrirEdicao(d.get());
    // Closed without OK, the dialog leaves the person as it was.
    if (d->ShowModal() != ui::mrOk &&
        (CL_Pessoa_->State() == data::dsEdit || CL_Pessoa_->State() == data::dsInsert))
        CL_Pessoa_->Cancel();
}
