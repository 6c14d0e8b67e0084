/*
 * Shows the conditions of a compound filter, one line each, and lets the user undo single
 * conditions or leave compound mode. Carrega takes the owner's lines into a hidden list box, and
 * preencheItens copies that list into an in-memory dataset that the grid shows. The "Desfazer"
 * button maps the grid's current record to a list index and calls ApagaLinhaFiltro. That method
 * removes the condition, through the owner when there is one, and refills the list and the grid.
 * Desativar is reset on every show, and the caller reads it after the dialog closes.
 */
#include "framework/forms/uFormHistoricoFiltro.h"

#include <QWidget>

using namespace ui;

namespace {
// Each button sits on the row at top 190 with size 90 x 25, so only Left varies between the
// buttons. The hint is set with ShowHint on, so it appears on hover.
TOxBitBtn* botao(TFormHistoricoFiltro* f, const char* Nome, const char* Legenda, const char* Dica, int Left) {
    auto* b = new TOxBitBtn(f);
    b->SetName(QString::fromLatin1(Nome));
    b->SetParent(f);
    b->SetCaption(QString::fromUtf8(Legenda));
    b->SetHint(QString::fromUtf8(Dica));
    b->SetShowHint(true);
    b->SetBounds(Left, 190, 90, 25);
    b->SetTabStop(true);
    return b;
}
}  // namespace

TFormHistoricoFiltro::TFormHistoricoFiltro(classes::TComponent* AOwner) : TFormORVEX(AOwner) {
    SetName(QStringLiteral("FormHistoricoFiltro"));
    SetCaption(QStringLiteral("Histórico"));
    SetClientSize(398, 221);
    Position = poScreenCenter;

    CL_Items_ = new TOxClientDataSet(this);
    CL_Items_->SetName(QStringLiteral("CL_Items_"));
    Ds_Items = new data::TDataSource(this);
    Ds_Items->SetName(QStringLiteral("Ds_Items"));
    Ds_Items->SetDataSet(CL_Items_);

    Gd_Items = new TOxDBGrid(this);
    Gd_Items->SetName(QStringLiteral("Gd_Items"));
    Gd_Items->SetParent(this);
    Gd_Items->SetBounds(4, 4, 390, 180);
    // The grid shows a bare column of lines: no title row and no in-place editing. Removing a line
    // goes only through the button.
    Gd_Items->Options &= ~(infopower::dgTitles | infopower::dgEditing);
    Gd_Items->SetDataSource(Ds_Items);

    Bo_Desfazer = botao(this, "Bo_Desfazer", "Desfazer", "Retira a linha do filtro", 4);
    Bo_Desfazer->OnClick = [this](classes::TObject*) {
        if (CL_Items_->Active() && !CL_Items_->IsEmpty()) ApagaLinhaFiltro(CL_Items_->RecNo() - 1);
    };
    Bo_Desativar = botao(this, "Bo_Desativar", "&Desativar",
                         "Desativa filtro~Desativa o filtro composto, excluindo todas as condições do filtro atual",
                         208);
    Bo_Desativar->OnClick = [this](classes::TObject*) {
        // FormShow sets this to false, so a single press after showing leaves it true for the
        // caller.
        Desativar = !Desativar;
        Close();
    };
    Bo_Fechar = botao(this, "Bo_Fechar", "&Fechar", "", 304);
    Bo_Fechar->OnClick = [this](classes::TObject*) { Close(); };

    Lb_Items = new ToxListBox(this);
    Lb_Items->SetName(QStringLiteral("Lb_Items"));
    Lb_Items->SetParent(this);
    Lb_Items->SetVisible(false);
}

QWidget* TFormHistoricoFiltro::CreatePeer(QWidget* parentWidget) {
    QWidget* w = TFormORVEX::CreatePeer(parentWidget);
    // CustomizeWindowHint makes the window take only the hints given here. The caption keeps its
    // title but loses the system menu and the minimise, maximise and close buttons, so the dialog
    // closes only through its own buttons.
    w->setWindowFlags((w->windowFlags() & ~(Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                            Qt::WindowCloseButtonHint)) |
                      Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    return w;
}

void TFormHistoricoFiltro::FormShow(classes::TObject* Sender) {
    TFormORVEX::FormShow(Sender);
    // Reset on every show, so an earlier "Desativar" press does not carry over into a new showing.
    Desativar = false;
}

void TFormHistoricoFiltro::Carrega(IDonoFiltro* ADono) {
    Dono = ADono;
    // Without an owner the list starts empty, and the grid shows no rows.
    Lb_Items->SetItems(Dono ? Dono->LinhasHistorico() : QStringList());
    preencheItens();
}

void TFormHistoricoFiltro::preencheItens() {
    // The dataset must be closed before its field definitions change. The grid is rebuilt from
    // scratch, with a single 255-wide string field "where" holding each line.
    CL_Items_->Close();
    CL_Items_->FieldDefs().Clear();
    CL_Items_->FieldDefs().Add(QStringLiteral("where"), data::ftString, 255);
    CL_Items_->CreateDataSet();
    for (const String& linha : Lb_Items->Items()) {
        CL_Items_->Append();
        CL_Items_->FieldByName(QStringLiteral("where"))->SetAsString(linha);
        CL_Items_->Post();
    }
    // This returns the grid to the first line after the appends have left it on the last one.
    CL_Items_->First();
}

void TFormHistoricoFiltro::ApagaLinhaFiltro(int Indice) {
    QStringList linhas = Lb_Items->Items();
    // An index outside the list is ignored, and the list and grid stay as they were.
    if (Indice < 0 || Indice >= linhas.size()) return;
    linhas.removeAt(Indice);
    if (Dono) {
        Dono->RemoveCondicoes({String::number(Indice)});
        // The owner's lines stand for its conditions: showing them keeps the
        // list and the filter from drifting apart.
        linhas = Dono->LinhasHistorico();
    } else if (!linhas.isEmpty() && linhas.last().endsWith(QLatin1String(" E"))) {
        linhas.last().chop(2);
    }
    Lb_Items->SetItems(linhas);
    preencheItens();
    // Once no condition is left there is nothing to undo, so the dialog closes itself.
    if (linhas.isEmpty()) Close();
}
