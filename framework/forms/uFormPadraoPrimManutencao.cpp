#include "uFormPadraoPrimManutencao.h"

#include "framework/forms/uFormMensagem.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilPropriedades.h"
#include "grid/cxGrid.h"
#include "ui/Cursors.h"
#include "ui/Dialogs.h"

#include <algorithm>

using namespace ui;

namespace {

template <class T>
T* cria(classes::TComponent* dono, TWinControl* pai, const char* nome) {
    auto* c = new T(dono);
    c->SetName(QString::fromLatin1(nome));
    c->SetParent(pai);
    return c;
}

TOxBitBtn* botao(classes::TComponent* dono, TWinControl* pai, const char* nome, const char* legenda, const char* dica,
                 TNotifyEvent clique) {
    auto* b = cria<TOxBitBtn>(dono, pai, nome);
    b->SetCaption(QString::fromUtf8(legenda));
    b->SetHint(QString::fromUtf8(dica));
    b->OnClick = std::move(clique);
    // Side by side inside their group, in creation order.
    b->SetAlign(alLeft);
    b->SetWidth(75);
    b->SetLeft(10000);
    return b;
}

// The type code a searched field's item ends with.
String codigoTipo(const data::TField* f) {
    if (f->DataType() == data::ftMemo) return QStringLiteral(";M");
    if (dynamic_cast<const data::TStringField*>(f)) return QStringLiteral(";S");
    switch (f->DataType()) {
    case data::ftDateTime: case data::ftDate: return QStringLiteral(";D");
    case data::ftInteger: case data::ftSmallint: case data::ftWord: case data::ftAutoInc: return QStringLiteral(";I");
    case data::ftFloat: case data::ftCurrency: case data::ftBCD:
        return f->FieldName().contains(QLatin1String("_IN_")) ? QStringLiteral(";I") : QStringLiteral(";F");
    default: return String();
    }
}


}  // namespace

const QStringList& TFormPadraoPrimManutencao::Condicoes() {
    static const QStringList c{QStringLiteral("que Inicie com"), QStringLiteral("Igual a"), QStringLiteral("que Contenha"),
                               QStringLiteral("Maior que"), QStringLiteral("Menor que"), QStringLiteral("Maior ou Igual a"),
                               QStringLiteral("Menor ou Igual a"), QStringLiteral("Diferente de"),
                               QStringLiteral("que Não Contenha")};
    return c;
}

TFormPadraoPrimManutencao::TFormPadraoPrimManutencao(classes::TComponent* AOwner) : TFormPadrao(AOwner) {
    auto h = [this](void (TFormPadraoPrimManutencao::*m)(classes::TObject*)) {
        return TNotifyEvent([this, m](classes::TObject* s) { (this->*m)(s); });
    };
    SetClientSize(622, 329);
    // Search bar.
    Pn_Combo = cria<ToxPanel>(this, Pn_BaseToolBar, "Pn_Combo");
    Pn_Combo->SetAlign(alLeft);
    Pn_Combo->SetCaption(String());
    Pn_Combo->BevelOuter = bvNone;
    Pn_Combo->SetWidth(420);
    Lb_Procurar = cria<TLabel>(this, Pn_Combo, "Lb_Procurar");
    Lb_Procurar->SetCaption(QStringLiteral("Procurar"));
    Lb_Procurar->SetBounds(4, 6, 50, 13);
    Cb_Procurar = cria<TOxDBComboBox>(this, Pn_Combo, "Cb_Procurar");
    Cb_Procurar->MapList = true;
    Cb_Procurar->SetHint(QStringLiteral("Campo a ser pesquisado"));
    Cb_Procurar->SetBounds(4, 22, 140, 21);
    Cb_Tipo = cria<TOxDBComboBox>(this, Pn_Combo, "Cb_Tipo");
    Cb_Tipo->SetHint(QStringLiteral("Condição de pesquisa"));
    Cb_Tipo->SetBounds(148, 22, 120, 21);
    Ed_Procurar = cria<ToxEdit>(this, Pn_Combo, "Ed_Procurar");
    Ed_Procurar->SetHint(QStringLiteral("Valor a ser pesquisado"));
    Ed_ProcurarNum = cria<ToxEdit>(this, Pn_Combo, "Ed_ProcurarNum");
    Ed_ProcurarFloat = cria<TOxDBNumEdit>(this, Pn_Combo, "Ed_ProcurarFloat");
    Ed_ProcurarDate = cria<TOxDBDateEdit>(this, Pn_Combo, "Ed_ProcurarDate");
    for (TControl* e : std::initializer_list<TControl*>{Ed_Procurar, Ed_ProcurarNum, Ed_ProcurarFloat, Ed_ProcurarDate})
        e->SetBounds(272, 22, 140, 21);
    Ed_Procurar->OnKeyPress = [this](classes::TObject* s, QChar& k) { Ed_ProcurarKeyPress(s, k); };
    Ed_ProcurarNum->OnKeyPress = Ed_Procurar->OnKeyPress;
    Sb_Procurar = botao(this, Pn_BaseToolBar, "Sb_Procurar", "Procurar", "Pesquisa Registros com o Critério Selecionado",
                        nullptr);
    Sb_Procurar->SetAlign(alRight);
    Sb_Procurar->SetWidth(80);
    // Pages and zoom.
    Pn_BaseTreeView = cria<ToxPanel>(this, Pn_BaseGrid, "Pn_BaseTreeView");
    Pn_BaseTreeView->SetAlign(alLeft);
    Pn_BaseTreeView->SetVisible(false);
    Pn_Zoom = cria<ToxPanel>(this, Pn_BaseGrid, "Pn_Zoom");
    Pn_Zoom->SetAlign(alBottom);
    Pn_Zoom->SetHeight(100);
    Pn_Zoom->SetVisible(false);
    Pn_Zoom->SetCaption(String());
    SplitterZoom = cria<TSplitter>(this, Pn_BaseGrid, "SplitterZoom");
    SplitterZoom->SetAlign(alBottom);
    SplitterZoom->SetHeight(0);
    Pc_Grid = cria<ToxExtPageControl>(this, Pn_BaseGrid, "Pc_Grid");
    Pc_Grid->SetAlign(alClient);
    Ts_Grid = new TTabSheet(this);
    Ts_Grid->SetName(QStringLiteral("Ts_Grid"));
    Ts_Grid->SetPageControl(Pc_Grid);
    Ts_Grid->SetCaption(QStringLiteral("Tabela"));
    Ts_Filtro = new TTabSheet(this);
    Ts_Filtro->SetName(QStringLiteral("Ts_Filtro"));
    Ts_Filtro->SetPageControl(Pc_Grid);
    Ts_Filtro->SetCaption(QStringLiteral("Filtro"));
    Ts_Filtro->TabVisible = false;
    // Button bar: the right group first, so it lies at the right.
    Pn_BaseBotoes = cria<Tc_PanelExpert>(this, this, "Pn_BaseBotoes");
    Pn_BaseBotoes->SetAlign(alBottom);
    Pn_BaseBotoes->SetHeight(33);
    Pn_BaseBotoes->SetCaption(String());
    Pn_BaseBotoesAux = cria<ToxPanel>(this, Pn_BaseBotoes, "Pn_BaseBotoesAux");
    Pn_BaseBotoesAux->SetAlign(alRight);
    Pn_BaseBotoesAux->SetWidth(460);
    Pn_BaseBotoesAux->SetCaption(String());
    Pn_BaseBotoesLeft = cria<ToxPanel>(this, Pn_BaseBotoes, "Pn_BaseBotoesLeft");
    Pn_BaseBotoesLeft->SetAlign(alLeft);
    Pn_BaseBotoesLeft->SetWidth(150);
    Pn_BaseBotoesLeft->SetCaption(String());
    Bo_Refresh = botao(this, Pn_BaseBotoesAux, "Bo_Refresh", "A&tualizar", "Carrega Novamente os Registros",
                       h(&TFormPadraoPrimManutencao::mi_AtualizarClick));
    Bo_Adicionar = botao(this, Pn_BaseBotoesAux, "Bo_Adicionar", "&Inserir", "Insere um Novo Registro",
                         [this](classes::TObject* s) { Bo_AdicionarClick(s); });
    Bo_Remover = botao(this, Pn_BaseBotoesAux, "Bo_Remover", "&Apagar", "Apaga o Registro Corrente",
                       [this](classes::TObject* s) { Bo_RemoverClick(s); });
    Bo_Propriedades = botao(this, Pn_BaseBotoesAux, "Bo_Propriedades", "&Editar", "Edita o Registro Corrente",
                            [this](classes::TObject* s) { Bo_PropriedadesClick(s); });
    Bo_Fechar = botao(this, Pn_BaseBotoesAux, "Bo_Fechar", "&Fechar", "Fecha Janela",
                      h(&TFormPadraoPrimManutencao::Bo_FecharClick));
    Sb_Zoom = botao(this, Pn_BaseBotoesAux, "Sb_Zoom", "&Zoom", "Visualiza Detalhes do Registro Corrente",
                    h(&TFormPadraoPrimManutencao::Sb_ZoomClick));
    Bo_Listagem = botao(this, Pn_BaseBotoesLeft, "Bo_Listagem", "&Listagem", "Executa o Gerador de Relatórios",
                        h(&TFormPadraoPrimManutencao::Bo_ListagemClick));
    Bo_Importacao = botao(this, Pn_BaseBotoesLeft, "Bo_Importacao", "I&mportar", "Importa Registros", nullptr);
    Ds_Manutencao = new TOxDataSource(this);
    Ds_Manutencao->SetName(QStringLiteral("Ds_Manutencao"));
    const std::pair<ToxDBBtn**, std::pair<const char*, TTipoBtn>> nav[] = {
        {&Bo_First, {"Bo_First", oxBtFirst}}, {&Bo_Prev, {"Bo_Prev", oxBtPrev}},
        {&Bo_Next, {"Bo_Next", oxBtNext}}, {&Bo_Last, {"Bo_Last", oxBtLast}}};
    const char* legendas[] = {"&Primeiro", "A&nterior", "P&róximo", "Últim&o"};
    for (int i = 0; i < 4; ++i) {
        ToxDBBtn* b = cria<ToxDBBtn>(this, Pn_BaseBotoesAux, nav[i].second.first);
        b->SetOxTipo(nav[i].second.second);
        b->SetCaption(QString::fromUtf8(legendas[i]));
        b->SetDataSource(Ds_Manutencao);
        b->SetAlign(alLeft);
        b->SetVisible(false);
        b->SetEnabled(false);
        *nav[i].first = b;
    }
    // Menus.
    miInserir->OnClick = Bo_Adicionar->OnClick;
    miApagar->OnClick = Bo_Remover->OnClick;
    miPropriedades->OnClick = Bo_Propriedades->OnClick;
    mi_Inserir->OnClick = Bo_Adicionar->OnClick;
    mi_Apagar->OnClick = Bo_Remover->OnClick;
    mi_Editar->OnClick = Bo_Propriedades->OnClick;
    TMenuItem* exibir = mi_BarraStatusMenu->Parent();
    auto* sep = new TMenuItem(this);
    sep->Caption = QStringLiteral("-");
    exibir->Add(sep);
    miAtualizar = new TMenuItem(this);
    miAtualizar->SetName(QStringLiteral("miAtualizar"));
    miAtualizar->Caption = QStringLiteral("A&tualizar");
    miAtualizar->OnClick = Bo_Refresh->OnClick;
    exibir->Add(miAtualizar);
    auto* sepPop = new TMenuItem(this);
    sepPop->Caption = QStringLiteral("-");
    MnPop_Principal->Items()->Add(sepPop);
    mi_Atualizar = new TMenuItem(this);
    mi_Atualizar->SetName(QStringLiteral("mi_Atualizar"));
    mi_Atualizar->Caption = QStringLiteral("A&tualizar");
    mi_Atualizar->OnClick = Bo_Refresh->OnClick;
    MnPop_Principal->Items()->Add(mi_Atualizar);
}

void TFormPadraoPrimManutencao::FormCreate(classes::TObject* Sender) {
    TFormPadrao::FormCreate(Sender);
    Cb_Tipo->Items = Condicoes();
    mi_Alto->Checked = true;
    Pn_BaseToolBar->SetVisible(true);
    Ed_Procurar->SetText(String());
    Ed_ProcurarNum->SetText(String());
    for (TControl* e : std::initializer_list<TControl*>{Ed_ProcurarNum, Ed_ProcurarFloat, Ed_ProcurarDate}) e->SetHeight(21);
    Sb_Zoom->SetVisible(Pn_Zoom->ControlCount() > 0);
    SplitterZoom->SetHeight(0);
    Bo_Importacao->SetVisible(static_cast<bool>(Bo_Importacao->OnClick));
    Cb_ProcurarChange(Cb_Procurar);
}

void TFormPadraoPrimManutencao::FormShow(classes::TObject* Sender) {
    TFormPadrao::FormShow(Sender);
    if (Ts_Grid->TabVisible && Pc_Grid->Visible()) Pc_Grid->SetActivePage(Ts_Grid);
}

void TFormPadraoPrimManutencao::FormClose(classes::TObject* Sender, TCloseAction& Action) {
    TFormPadrao::FormClose(Sender, Action);
}

data::TDataSet* TFormPadraoPrimManutencao::DataSetTrabalho() const {
    return DataSourceAtual ? DataSourceAtual->DataSet() : nullptr;
}

bool TFormPadraoPrimManutencao::botaoAtivo(const TOxBitBtn* b) const { return b->Enabled() && b->Visible(); }

void TFormPadraoPrimManutencao::reabre(data::TDataSet* ds) {
    ds->Close();
    ds->Open();
    // The grid's rows are read again so that they match the dataset's records.
    if (VisaoGrid && VisaoGrid->DataController().DataSet() == ds) {
        VisaoGrid->DataController().Refresh();
        if (VisaoGrid->Control()) VisaoGrid->Control()->LayoutChanged();
    }
}

void TFormPadraoPrimManutencao::fechaZoom() {
    if (Pn_Zoom->Visible()) Sb_ZoomClick(Sb_Zoom);
}

// ------------------------------------------------------------ search bar

void TFormPadraoPrimManutencao::CarregaCamposProcurar(data::TDataSet* DataSet) {
    if (!DataSet) return;
    Cb_Procurar->SetText(String());
    Cb_Procurar->Items.clear();
    Cb_Procurar->MapList = true;
    QStringList itens;
    for (int i = 0; i < DataSet->Fields().Count(); ++i) {
        data::TField* f = DataSet->Fields()[i];
        const String nome = f->FieldName();
        if (f->DisplayLabel() == nome) continue;
        if (nome.indexOf(QLatin1String("TAB_IN_CODIGO")) > 0 || nome.indexOf(QLatin1String("PAD_IN_CODIGO")) > 0) continue;
        if (f->IsBlob() && f->DataType() != data::ftMemo) continue;
        const auto* campo = dynamic_cast<const TOxCampo*>(f);
        if (campo && !(campo->FilterVisible && campo->Habilitado)) continue;
        const String tabela = campo ? campo->TableSource : String();
        String coluna = nome;
        if (tabela.contains(QLatin1Char('.'))) coluna = tabela;
        else if (!tabela.isEmpty()) coluna = tabela + QLatin1Char('.') + nome;
        itens << f->DisplayLabel() + QLatin1Char('\t') + coluna + codigoTipo(f);
    }
    itens.sort();
    Cb_Procurar->Items = itens;
    int escolhido = -1;
    for (const char* rotulo : {"Nome", "Extenso"}) {
        for (int i = 0; i < itens.size() && escolhido < 0; ++i)
            if (itens[i].section(QLatin1Char('\t'), 0, 0) == QLatin1String(rotulo)) escolhido = i;
        if (escolhido >= 0) break;
    }
    if (escolhido < 0 && !itens.isEmpty()) escolhido = 0;
    if (escolhido >= 0) Cb_Procurar->SetText(itens[escolhido].section(QLatin1Char('\t'), 0, 0));
    Cb_ProcurarChange(Cb_Procurar);
}

void TFormPadraoPrimManutencao::Cb_ProcurarChange(classes::TObject*) {
    const String valor = Cb_Procurar->ValorArmazenado(Cb_Procurar->Text());
    const String tipo = valor.mid(valor.lastIndexOf(QLatin1Char(';')));
    Ed_ProcurarNum->SetVisible(tipo == QLatin1String(";I"));
    Ed_ProcurarFloat->SetVisible(tipo == QLatin1String(";F"));
    Ed_ProcurarDate->SetVisible(tipo == QLatin1String(";D"));
    Ed_Procurar->SetVisible(!Ed_ProcurarNum->Visible() && !Ed_ProcurarFloat->Visible() && !Ed_ProcurarDate->Visible());
    Ed_Procurar->SetText(String());
    Ed_ProcurarNum->SetText(String());
    Ed_ProcurarFloat->SetText(String());
    Ed_ProcurarDate->SetText(String());
}

void TFormPadraoPrimManutencao::Ed_ProcurarKeyPress(classes::TObject* Sender, QChar& Key) {
    if (Key == QChar(13)) {
        Key = QChar();
        if (Sb_Procurar->OnClick) Sb_Procurar->OnClick(Sb_Procurar);
        return;
    }
    if (Sender == Ed_ProcurarNum && !Key.isDigit() && Key != QChar(8) && Key != QChar(3) && Key != QChar(22)) Key = QChar();
}

// ------------------------------------------------------------ keys, layouts, sources

void TFormPadraoPrimManutencao::ExecutaAcaoTecla(uint8_t Acao) {
    TOxBitBtn* b = Acao == 2 ? Bo_Propriedades : Acao == 5 ? Bo_Adicionar : Acao == 6 ? Bo_Remover : nullptr;
    if (b && botaoAtivo(b)) b->Click();
}

void TFormPadraoPrimManutencao::LayoutGridAlterado() {
    TFormPadrao::LayoutGridAlterado();
    CarregaCamposProcurar(Ds_Manutencao->DataSet());
}

void TFormPadraoPrimManutencao::RegistraDataSources(const std::vector<data::TDataSource*>& Fontes) {
    TFormPadrao::RegistraDataSources(Fontes);
    data::TDataSource* mestre = GetDataSourceMestre();
    data::TDataSet* ds = mestre ? mestre->DataSet() : nullptr;
    String titulo;
    if (ds) GetPropTexto(ds, QStringLiteral("Titulo"), titulo);
    if (titulo.isEmpty()) return;
    if (Ts_Grid->Caption() == QLatin1String("Tabela")) Ts_Grid->SetCaption(titulo);
    TMenuItem* tabela = miInserir->Parent();
    if (tabela && tabela->Caption == QLatin1String("&Tabela")) tabela->Caption = QStringLiteral("&") + titulo;
}

void TFormPadraoPrimManutencao::AbreDataSet(data::TDataSource* Fonte) {
    if (Fonte && Fonte == DataSourceAtual && Fonte->DataSet() && Fonte->DataSet()->Active()) return;
    TFormPadrao::AbreDataSet(Fonte);
    if (!Fonte) return;
    CarregaCamposProcurar(Fonte->DataSet());
    if (DataSourceAtual) Ds_Manutencao->SetDataSet(DataSourceAtual->DataSet());
}

// ------------------------------------------------------------ insert, edit, delete, refresh

void TFormPadraoPrimManutencao::Bo_AdicionarClick(classes::TObject*) {
    if (!botaoAtivo(Bo_Adicionar)) return;
    Operacao = 0;
    data::TDataSet* ds = DataSetTrabalho();
    if (!ds) return;
    auto* cds = dynamic_cast<TOxClientDataSet*>(ds);
    // Dropping pending edits asks first, as closing the window does.
    if (cds && cds->Active() && TemAlteracoesPendentes()) {
        bool continua = true;
        FormCloseQuery(this, continua);
        if (!continua) return;
    }
    if (ds->State() != data::dsInsert) {
        if (!ds->Active()) ds->Open();
        ds->Insert();
    }
    fechaZoom();
}

void TFormPadraoPrimManutencao::Bo_PropriedadesClick(classes::TObject*) {
    data::TDataSet* ds = DataSetTrabalho();
    if (!ds || !botaoAtivo(Bo_Propriedades)) return;
    if (ds->IsEmpty() && Pc_Grid->ActivePage() != Ts_Filtro) return;
    Operacao = 1;
    fechaZoom();
}

void TFormPadraoPrimManutencao::Bo_RemoverClick(classes::TObject*) {
    data::TDataSet* ds = DataSetTrabalho();
    if (!ds || !ds->Active() || ds->IsEmpty() || !botaoAtivo(Bo_Remover)) return;
    Operacao = 2;
    bool confirmado = false;
    if (VisaoGrid && GetQtdeSelecionados() > 1) {
        confirmado = ExcluiSelecionados();
    } else if (auto* cds = dynamic_cast<TOxClientDataSet*>(ds)) {
        confirmado = cds->ConfirmaExclusao();
    }
    if (confirmado) {
        try {
            Grava();
        } catch (...) {
            reabre(ds);
            Operacao = 1;
            throw;
        }
        reabre(ds);
    }
    Operacao = 1;
}

bool TFormPadraoPrimManutencao::ExcluiSelecionados() {
    if (MensagemDlg(QStringLiteral("Confirma a exclusão do(s) registro(s) selecionado(s)?"), tmConfirmar, {bmYes, bmNo}) !=
        mrYes)
        return false;
    grid::TcxGridDataController& dc = VisaoGrid->DataController();
    data::TDataSet* ds = dc.DataSet();
    const std::vector<int> selecionados = VisaoGrid->SelectedRecordIndexes();
    if (FormMensagemGlobal) {
        FormMensagemGlobal->SetLinha1(QStringLiteral("Exclusão"));
        FormMensagemGlobal->SetLinha2(QStringLiteral("Aguarde, excluindo registros..."));
        FormMensagemGlobal->SetMaximo(static_cast<int>(selecionados.size()));
        FormMensagemGlobal->SetPosicao(0);
        FormMensagemGlobal->Show();
    }
    if (Application) Application->ProcessMessages();
    bool ok = true;
    try {
        // Every selected row is found and checked before any goes, so a grid
        // out of step with its dataset deletes nothing rather than other rows.
        std::vector<data::TBookmark> marcas;
        ds->DisableControls();
        try {
            for (int r : selecionados) {
                ds->SetRecNo(r + 1);
                for (int i = 0; i < ds->Fields().Count(); ++i)
                    if (ds->Fields()[i]->Value() != dc.Value(r, ds->Fields()[i]->FieldName()))
                        throw rtl::Exception(QStringLiteral("A grade não corresponde mais aos dados."));
                marcas.push_back(ds->GetBookmark());
            }
            int feitos = 0;
            for (const data::TBookmark& m : marcas) {
                ds->GotoBookmark(m);
                ds->Delete();
                AtualizaProgresso(++feitos, false);
            }
        } catch (...) {
            ds->EnableControls();
            throw;
        }
        ds->EnableControls();
    } catch (const rtl::Exception& e) {
        ok = false;
        if (auto* cds = dynamic_cast<TOxClientDataSet*>(ds)) cds->CancelUpdates();
        ShowMessage(QStringLiteral("Erro na exclusão! Um ou mais registros não serão excluidos!\r") + e.Message);
    }
    if (FormMensagemGlobal) FormMensagemGlobal->SetVisible(false);
    return ok;
}

void TFormPadraoPrimManutencao::AtualizaProgresso(int Posicao, bool NoMaximo) {
    if (!FormMensagemGlobal) return;
    FormMensagemGlobal->SetPosicao(NoMaximo ? FormMensagemGlobal->Maximo : Posicao);
}

void TFormPadraoPrimManutencao::mi_AtualizarClick(classes::TObject*) {
    if (Pc_Grid->ActivePage() != Ts_Filtro) {
        bool continua = true;
        FormCloseQuery(this, continua);
        if (continua) {
            if (auto* cds = dynamic_cast<TOxClientDataSet*>(DataSetTrabalho())) {
                cds->DisableControls();
                try {
                    reabre(cds);
                } catch (...) {
                    cds->EnableControls();
                    throw;
                }
                cds->EnableControls();
            }
        }
    }
    SetScreenCursor(crDefault);
    if (Sb_Zoom->Visible() && Sb_Zoom->Width() > 0 && Sb_Zoom->Height() > 0) fechaZoom();
}

void TFormPadraoPrimManutencao::Bo_FecharClick(classes::TObject*) { Close(); }

void TFormPadraoPrimManutencao::Sb_ZoomClick(classes::TObject*) {
    Pn_Zoom->SetVisible(!Pn_Zoom->Visible());
    if (Pn_Zoom->Visible()) {
        SplitterZoom->SetHeight(4);
        SplitterZoom->SetTop(Pn_Zoom->Top() - 1);
    } else {
        SplitterZoom->SetHeight(0);
    }
}

void TFormPadraoPrimManutencao::Pn_ZoomEnter(classes::TObject*) {
    for (TControl* b : std::initializer_list<TControl*>{Bo_Adicionar, Bo_Remover, Bo_Propriedades}) b->SetEnabled(false);
    for (TMenuItem* m : {mi_Inserir, mi_Editar, mi_Apagar}) m->Enabled = false;
}

void TFormPadraoPrimManutencao::Pn_ZoomExit(classes::TObject*) {
    for (TControl* b : std::initializer_list<TControl*>{Bo_Adicionar, Bo_Remover, Bo_Propriedades}) b->SetEnabled(true);
    for (TMenuItem* m : {mi_Inserir, mi_Editar, mi_Apagar}) m->Enabled = true;
}

void TFormPadraoPrimManutencao::Bo_ListagemClick(classes::TObject*) {
    ExecutaListagem(this, QStringLiteral("Listagem_") + ClassName(), 0, Caption());
}
