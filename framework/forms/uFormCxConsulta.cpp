#include "framework/forms/uFormCxConsulta.h"

#include "framework/services/cOxFields.h"
#include "rtl/SysUtils.h"

#include <QApplication>
#include <QRegularExpression>

using rtl::Variant;

TOxClientDataSet* DataSetConsultaPedido = nullptr;
String FieldSintetico;
String ValueSintetico;
bool SelecionaSintetico = false;
bool ExibirSintetico = false;
int FormEdicaoPedido = 0;
bool AbreVazioPedido = false;

namespace {

const QLatin1String kTabela("PR_OXFASTSCRIPT_");

bool ehTexto(data::TFieldType t) {
    return t == data::ftString || t == data::ftMemo || t == data::ftFixedChar || t == data::ftWideString ||
           t == data::ftWideMemo || t == data::ftFmtMemo;
}

String mapeiaBooleano(const String& V) {
    if (V == QLatin1String("N") || V == QStringLiteral("NÃ") || V == QStringLiteral("NÃO")) return QStringLiteral("N");
    if (V == QLatin1String("S") || V == QLatin1String("SI") || V == QLatin1String("SIM")) return QStringLiteral("S");
    return V;
}

}  // namespace

TCondicaoPosiciona MontaCondicaoPosiciona(data::TField* Campo, const String& Texto) {
    TCondicaoPosiciona c;
    if (!Campo) return c;
    auto* ox = dynamic_cast<TOxCampo*>(Campo);
    const String prefixo = (ox && !ox->TableSource.isEmpty()) ? ox->TableSource + QLatin1Char('.') : String();
    const String nome = Campo->FieldName();
    c.R = prefixo + nome;
    String V = Texto;
    const data::TFieldType tipo = Campo->DataType();
    if (ehTexto(tipo)) {
        rtl::TStringList* itens = ox ? ox->DisplayItems() : nullptr;
        const bool booleano = nome.toUpper().contains(QLatin1String("_BO_"));
        if (booleano) V = mapeiaBooleano(V);
        if (!booleano && itens && itens->Count() > 0) {
            QStringList valores;
            for (int i = 0; i < itens->Count(); ++i) {
                const String linha = itens->Strings(i);
                const int tab = linha.indexOf(QLatin1Char('\t'));
                const String rotulo = tab < 0 ? linha : linha.left(tab);
                const String valor = tab < 0 ? linha : linha.mid(tab + 1);
                if (rotulo.toUpper().startsWith(V.toUpper())) valores << rtl::QuotedStr(valor);
            }
            c.W = valores.isEmpty() ? QStringLiteral("1 = 0")
                                    : QStringLiteral("%1%2 IN (%3)").arg(prefixo, nome, valores.join(QLatin1Char(',')));
        } else {
            String v = V;
            v.replace(QLatin1Char('\''), QLatin1String("''"));
            c.W = QStringLiteral("UPPER(%1%2) LIKE '%3%'").arg(prefixo, nome, v);
        }
        if (V.isEmpty()) c.W.clear();
        c.Aplica = true;
        return c;
    }
    if (tipo == data::ftDateTime || tipo == data::ftDate || tipo == data::ftTime || tipo == data::ftTimeStamp) {
        if (V.size() == 10)
            c.W = c.R + QStringLiteral(" = TO_DATE (") + rtl::QuotedStr(V) + QStringLiteral(", 'DD/MM/YYYY')");
        c.Aplica = true;
        return c;
    }
    if (V.isEmpty()) V = QStringLiteral("0");
    bool inteiro = false;
    V.toLongLong(&inteiro);
    if (!inteiro) return c;
    c.W = c.R + QStringLiteral(">=") + V;
    c.Aplica = true;
    return c;
}

String FiltroSintetico(const String& Filtro, const String& Campo, const String& Valor, bool Exibir) {
    const String N = QStringLiteral("(NOT (") + Campo + QStringLiteral(" = ") + rtl::QuotedStr(Valor) + QStringLiteral("))");
    String f = Filtro;
    if (Exibir) {
        if (!f.contains(Campo)) return f;
        // The clause joined to another condition goes with its " AND ", so the
        // filter left behind stays valid.
        const String comE = QStringLiteral(" AND ") + N;
        const String alvo = f.contains(comE) ? comE : N;
        const int i = f.indexOf(alvo);
        if (i >= 0) f.remove(i, alvo.size());
        return f;
    }
    if (f.isEmpty() || f.contains(Campo)) return N;
    return f + QStringLiteral(" AND ") + N;
}

// ==================================================================== form

TFormCxConsulta::TFormCxConsulta(classes::TComponent* AOwner) : TFormPadrao(AOwner) {
    SetName(QStringLiteral("FormCxConsulta"));
    SetCaption(QStringLiteral("Consulta"));
    SetClientWidth(697);
    SetClientHeight(416);
    OnCloseQuery = [this](classes::TObject* s, bool& pode) { FormCloseQuery(s, pode); };

    Ds_Consulta = new TOxDataSource(this);
    Ds_Consulta->SetName(QStringLiteral("Ds_Consulta"));
    Ds_Consulta->OnDataChange = [this](classes::TObject*, data::TField*) { AtualizaBotaoSelecionar(); };

    auto botao = [this](ui::TWinControl* pai, const char* nome, const String& legenda, ui::TAlign lado) {
        auto* b = new ui::TButton(this);
        b->SetName(QString::fromLatin1(nome));
        b->SetParent(pai);
        b->SetCaption(legenda);
        b->SetWidth(80);
        b->SetAlign(lado);
        return b;
    };
    Sb_Editar = botao(Pn_BaseToolBar, "Sb_Editar", QStringLiteral("&Editar"), ui::alLeft);
    Bo_Atualizar = botao(Pn_BaseToolBar, "Bo_Atualizar", QStringLiteral("A&tualizar"), ui::alLeft);
    Bo_Atualizar->SetHint(QStringLiteral("Carrega Novamente os Registros"));
    Bo_Imprimir = botao(Pn_BaseToolBar, "Bo_Imprimir", QStringLiteral("&Imprimir"), ui::alLeft);
    Bo_Imprimir->SetHint(QStringLiteral("Imprime os Registros Selecinados"));
    Panel3 = new ui::TPanel(this);
    Panel3->SetName(QStringLiteral("Panel3"));
    Panel3->SetParent(Pn_BaseToolBar);
    Panel3->SetCaption(String());
    Panel3->SetWidth(170);
    Panel3->SetAlign(ui::alLeft);
    Ed_Posiciona = new ui::TEdit(this);
    Ed_Posiciona->SetName(QStringLiteral("Ed_Posiciona"));
    Ed_Posiciona->SetParent(Panel3);
    Ed_Posiciona->SetBounds(4, 4, 160, 22);
    Ed_Posiciona->OnChange = [this](classes::TObject* s) { Ed_PosicionaChange(s); };
    Bo_Fechar = botao(Pn_BaseToolBar, "Bo_Fechar", QStringLiteral("&Cancela"), ui::alRight);
    Bo_Propriedades = botao(Pn_BaseToolBar, "Bo_Propriedades", QStringLiteral("&Selecionar"), ui::alRight);
    Bo_Propriedades->OnClick = [this](classes::TObject* s) { Bo_PropriedadesClick(s); };
    Bo_Fechar->OnClick = [this](classes::TObject* s) { Bo_FecharClick(s); };
    Sb_Editar->OnClick = [this](classes::TObject* s) { Sb_EditarClick(s); };
    Bo_Atualizar->OnClick = [this](classes::TObject* s) { Bo_AtualizarClick(s); };

    const struct {
        const char* nome;
        TTipoBtn tipo;
    } navegacao[] = {{"Bt_Primeiro", oxBtFirst}, {"Bt_Anterior", oxBtPrev}, {"Bt_Proximo", oxBtNext}, {"Bt_Ultimo", oxBtLast}};
    ToxDBBtn** alvos[] = {&Bt_Primeiro, &Bt_Anterior, &Bt_Proximo, &Bt_Ultimo};
    for (int i = 0; i < 4; ++i) {
        auto* b = new ToxDBBtn(this);
        b->SetName(QString::fromLatin1(navegacao[i].nome));
        b->SetParent(Pn_BaseToolBar);
        b->SetOxTipo(navegacao[i].tipo);
        b->SetWidth(25);
        b->SetAlign(ui::alLeft);
        b->SetDataSource(Ds_Consulta);
        *alvos[i] = b;
    }

    Pn_BaseLegenda = new ui::TPanel(this);
    Pn_BaseLegenda->SetName(QStringLiteral("Pn_BaseLegenda"));
    Pn_BaseLegenda->SetParent(Pn_BaseGrid);
    Pn_BaseLegenda->SetCaption(String());
    Pn_BaseLegenda->SetHeight(22);
    Pn_BaseLegenda->SetAlign(ui::alBottom);
    Pn_BaseLegenda->SetColor(ui::clWhite);
    Lg_Sintetico = new TOxLegenda(this);
    Lg_Sintetico->SetName(QStringLiteral("Lg_Sintetico"));
    Lg_Sintetico->SetParent(Pn_BaseLegenda);
    Lg_Sintetico->SetBounds(4, 2, 110, 18);
    Lg_Sintetico->SetCaption(QStringLiteral("  Sintético"));
    Lg_Sintetico->SetButtonColor(11206655);
    Lg_Sintetico->SetBevelInner(ui::bvRaised);
    Lg_Sintetico->SetBevelWidth(2);

    Gd_Edicao = new TOxCxGrid(this);
    Gd_Edicao->SetName(QStringLiteral("Gd_Edicao"));
    Gd_Edicao->SetParent(Pn_BaseGrid);
    Gd_Edicao->SetAlign(ui::alClient);
    Gd_EdicaoTableView = dynamic_cast<TOxCxGridDBTableView*>(Gd_Edicao->CreateView());
    Gd_EdicaoTableView->SetName(QStringLiteral("Gd_EdicaoTableView"));
    Gd_EdicaoTableView->DataController().SetDataSource(Ds_Consulta);

    oxTimer1 = new ToxTimer(this);
    oxTimer1->SetName(QStringLiteral("oxTimer1"));
    oxTimer1->SetInterval(1500);
    oxTimer1->SetEnabled(false);
    oxTimer1->OnTimer = [this](classes::TObject* s) { oxTimer1Timer(s); };
    Tm_FocaPosicionamento = new ToxTimer(this);
    Tm_FocaPosicionamento->SetName(QStringLiteral("Tm_FocaPosicionamento"));
    Tm_FocaPosicionamento->SetInterval(100);
    Tm_FocaPosicionamento->SetEnabled(false);
    Tm_FocaPosicionamento->OnTimer = [this](classes::TObject* s) { Tm_FocaPosicionamentoTimer(s); };
}

TFormCxConsulta::~TFormCxConsulta() {
    if (DataSetConsulta && !DataSetConsulta->Active() && !ProviderOriginal.isEmpty())
        DataSetConsulta->SetProviderName(ProviderOriginal);
    if (Ds_Consulta) Ds_Consulta->SetDataSet(nullptr);
}

void TFormCxConsulta::FormCreate(classes::TObject* Sender) {
    TFormPadrao::FormCreate(Sender);
    oxTimer1->SetEnabled(false);
    Tm_FocaPosicionamento->SetEnabled(false);
    FechaAoMostrar = true;
    MantemCacheLocal = true;
    ProviderOriginal.clear();
    Pn_BaseLegenda->SetVisible(!FieldSintetico.isEmpty() || !ValueSintetico.isEmpty() || SelecionaSintetico);
}

void TFormCxConsulta::FormShow(classes::TObject* Sender) {
    TFormPadrao::FormShow(Sender);
    Ed_Posiciona->SetText(String());
    TextoPosicionado.clear();
    ProviderPedido = false;
    if (FechaAoMostrar && Ds_Consulta->DataSet() && Ds_Consulta->DataSet() != DataSetConsultaPedido)
        Ds_Consulta->DataSet()->Close();
    DataSetConsulta = DataSetConsultaPedido;
    if (!DataSetConsulta) return;
    String pedido;
    if (!DataSetConsulta->Active() && !DataSetConsulta->ProviderName().isEmpty()) {
        pedido = DataSetConsulta->ProviderName();
        if (!pedido.contains(kTabela)) ProviderOriginal = pedido;
        DataSetConsulta->SolicitaProvider(pedido);
        ProviderPedido = true;
    }
    SQLBase = DataSetConsulta->SQL().Text();
    Ds_Consulta->SetDataSet(DataSetConsulta);
    Gd_EdicaoTableView->DataController().SetDataSource(Ds_Consulta);
    FormEdicao = FormEdicaoPedido;
    if (AbreVazioPedido && !DataSetConsulta->Active()) {
        DataSetConsulta->CreateDataSet();
        AbreVazioPedido = false;
    }
    if (!DataSetConsulta->Active()) DataSetConsulta->Open();
    if (!FieldSintetico.isEmpty() && !ValueSintetico.isEmpty()) {
        const String f = FiltroSintetico(DataSetConsulta->Filter(), FieldSintetico, ValueSintetico, ExibirSintetico);
        DataSetConsulta->SetFilter(f);
        DataSetConsulta->SetFiltered(!f.isEmpty());
    }
    Ed_Posiciona->SetFocus();
    oxTimer1->SetEnabled(true);
    Tm_FocaPosicionamento->SetEnabled(true);
    Sb_Editar->SetEnabled(FormEdicao != 0);
    AtualizaBotaoSelecionar();
}

void TFormCxConsulta::FormClose(classes::TObject* Sender, ui::TCloseAction& Action) {
    TFormPadrao::FormClose(Sender, Action);
    DataSourceAtual = nullptr;
    if (ProviderPedido && DataSetConsulta && DataSetConsulta->ServidorRemoto()) {
        try {
            ChamaServidor(DataSetConsulta->ServidorRemoto(),
                          {Variant::Typed(rtl::varByte, 10), Variant(DataSetConsulta->ProviderName())});
            if (DataSetConsulta->ProviderName().contains(kTabela)) DataSetConsulta->SetProviderName(String());
        } catch (...) {
            // The server forgets the provider by itself as well.
        }
    }
    oxTimer1->SetEnabled(false);
    Tm_FocaPosicionamento->SetEnabled(false);
    FechaAoMostrar = true;
}

void TFormCxConsulta::FormCloseQuery(classes::TObject*, bool& CanClose) { CanClose = true; }

bool TFormCxConsulta::SinteticoBarrado(data::TDataSet* DataSet) const {
    if (FieldSintetico.isEmpty() || ValueSintetico.isEmpty() || SelecionaSintetico || !DataSet || !DataSet->Active())
        return false;
    data::TField* f = DataSet->FindField(FieldSintetico);
    return f && !DataSet->IsEmpty() && f->AsString() == ValueSintetico;
}

void TFormCxConsulta::AtualizaBotaoSelecionar() {
    try {
        Bo_Propriedades->SetEnabled(!SinteticoBarrado(DataSetConsulta));
    } catch (...) {
    }
}

void TFormCxConsulta::Bo_PropriedadesClick(classes::TObject*) {
    if (SinteticoBarrado(DataSetConsulta)) {
        ++Avisos;
        if (qApp) QApplication::beep();
        return;
    }
    SetModalResult(ui::mrOk);
}

void TFormCxConsulta::Bo_FecharClick(classes::TObject*) { SetModalResult(ui::mrCancel); }

void TFormCxConsulta::Sb_EditarClick(classes::TObject*) {
    ExecutaFormID(FormEdicao);
    if (DataSetConsulta) {
        DataSetConsulta->Close();
        DataSetConsulta->Open();
    }
}

void TFormCxConsulta::Bo_AtualizarClick(classes::TObject*) {
    if (!DataSetConsulta) return;
    if (UsaCache && !DataSetConsulta->NomeCache.isEmpty()) {
        ApagaCacheReabre(DataSetConsulta);
        return;
    }
    DataSetConsulta->Close();
    DataSetConsulta->Open();
}

void TFormCxConsulta::Ed_PosicionaChange(classes::TObject*) {
    const String t = Ed_Posiciona->Text();
    if (t != t.toUpper()) {
        Ed_Posiciona->SetText(t.toUpper());
        return;
    }
    oxTimer1->SetEnabled(false);
    oxTimer1->SetEnabled(true);
}

void TFormCxConsulta::oxTimer1Timer(classes::TObject*) {
    if (!DataSetConsulta || Ed_Posiciona->Text() == TextoPosicionado) return;
    grid::TcxGridColumn* coluna = nullptr;
    for (int i = 0; i < Gd_EdicaoTableView->ColumnCount() && !coluna; ++i) {
        grid::TcxGridColumn* c = Gd_EdicaoTableView->Columns(i);
        if (c->Visible) coluna = c;
    }
    if (!coluna || coluna->FieldName().isEmpty()) return;
    data::TField* campo = DataSetConsulta->FindField(coluna->FieldName());
    if (!campo) return;
    TextoPosicionado = Ed_Posiciona->Text();
    const TCondicaoPosiciona c = MontaCondicaoPosiciona(campo, TextoPosicionado);
    if (!c.Aplica) return;
    DataSetConsulta->DisableControls();
    struct Volta {
        TFormCxConsulta* f;
        ~Volta() {
            f->DataSetConsulta->LimpaParametros = true;
            try {
                f->DataSetConsulta->EnableControls();
            } catch (...) {
            }
        }
    } volta{this};
    DataSetConsulta->LimpaParametros = false;
    DataSetConsulta->Close();
    QStringList linhas = SQLBase.split(QRegularExpression(QStringLiteral("\r?\n")));
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas[i].toUpper().contains(QLatin1String("ORDER"))) {
            linhas = linhas.mid(0, i);
            break;
        }
    while (!linhas.isEmpty() && linhas.last().trimmed().isEmpty()) linhas.removeLast();
    if (!c.W.isEmpty()) {
        linhas << (linhas.join(QLatin1Char('\n')).toUpper().contains(QLatin1String("WHERE")) ? QStringLiteral("AND")
                                                                                           : QStringLiteral("WHERE"));
        linhas << c.W << QStringLiteral("Order By ") + c.R;
    }
    DataSetConsulta->SQL().SetText(linhas.join(QLatin1Char('\n')));
    DataSetConsulta->Open();
    if (!DataSetConsulta->IsEmpty()) Ed_Posiciona->SelectAll();
}

void TFormCxConsulta::Tm_FocaPosicionamentoTimer(classes::TObject*) {
    if (!Visible()) return;
    ui::TWinControl* ativo = ActiveControl();
    if (ativo == Ed_Posiciona) return;
    if (ativo == Gd_Edicao) return;
    Ed_Posiciona->SetFocus();
}

void TFormCxConsulta::ProcessaTecla(uint16_t Tecla, ui::TShiftState Shift) {
    TFormPadrao::ProcessaTecla(Tecla, Shift);
    Gd_Edicao->NavegaTecla(Tecla);
}

void TFormCxConsulta::ExecutaAcaoTecla(uint8_t Acao) {
    if (Acao == 1) Bo_PropriedadesClick(Bo_Propriedades);
    else if (Acao == 3) Bo_FecharClick(Bo_Fechar);
}

void TFormCxConsulta::roda(bool Abaixo) {
    if (++ContadorRoda <= 5) return;
    ContadorRoda = 0;
    if (!DataSetConsulta || !DataSetConsulta->Active()) return;
    if (Abaixo) DataSetConsulta->Next();
    else DataSetConsulta->Prior();
}

void TFormCxConsulta::FormMouseWheelDown() { roda(true); }
void TFormCxConsulta::FormMouseWheelUp() { roda(false); }

void RegistraFormCxConsulta() { classes::RegisterComponentClass<TFormCxConsulta>(); }
