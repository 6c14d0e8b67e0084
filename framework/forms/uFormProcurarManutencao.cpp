/*
 * Builds and reads the compound search dialog. CriaCampos turns each "label<TAB>column;type" item
 * into a row of controls named from the column, then has the saved-filter frame load its sets into
 * those controls. A condition combo reveals the second editor when "Entre" is chosen.
 * MontaCondicoes walks the rows in creation order, finds each row's controls again by name, and
 * turns each chosen condition into SQL lines, parameter values and optional history lines.
 * Pressing the search button first stores the panel as the last filter; closing only hides the
 * dialog.
 */
#include "framework/forms/uFormProcurarManutencao.h"

using rtl::Variant;
using namespace ui;

namespace {
// Ten names. The combos put an empty item before them, so "Entre" sits at combo index 10 and combo
// index 0 means no condition.
const char* const NomesCondicao[] = {"que Inicie com", "Igual a", "que Contenha", "Maior que",
                                     "Menor que", "Maior ou Igual a", "Menor ou Igual a", "Diferente de",
                                     "que Não Contenha", "Entre"};
constexpr int IndiceEntre = 10;

// Digits, backspace, Ctrl+C and Ctrl+V only.
void SoDigitos(classes::TObject*, QChar& Key) {
    const ushort c = Key.unicode();
    if ((c >= '0' && c <= '9') || c == 8 || c == 3 || c == 22) return;
    // An empty QChar drops every other key.
    Key = QChar();
}

// The text an editor shows, whatever its kind.
String textoEditor(classes::TComponent* c) {
    // The numeric editor is tested before the plain edit, so a control that matches both types
    // returns the numeric editor's text.
    if (auto* n = dynamic_cast<TOxDBNumEdit*>(c)) return n->Text();
    if (auto* e = dynamic_cast<ui::TEdit*>(c)) return e->Text();
    return String();
}
}  // namespace

// The frame is made first with alTop and the fields panel second with alClient, so the panel fills
// what the 27-pixel frame leaves.
TFormProcurarManutencao::TFormProcurarManutencao(classes::TComponent* AOwner) : TFormOrvexManutencao(AOwner) {
    SetName(QStringLiteral("FormProcurarManutencao"));
    SetClientSize(576, 373);
    Ts_Geral->SetCaption(QStringLiteral("Procurar"));
    Bo_OK->SetCaption(QStringLiteral("&Procurar"));

    TSalvaFiltrosMovAcao = new TSalvaFiltros(this);
    TSalvaFiltrosMovAcao->SetName(QStringLiteral("TSalvaFiltrosMovAcao"));
    TSalvaFiltrosMovAcao->SetParent(Ts_Geral);
    TSalvaFiltrosMovAcao->SetHeight(27);
    TSalvaFiltrosMovAcao->SetAlign(alTop);

    Pn_Campos = new ToxPanel(this);
    Pn_Campos->SetName(QStringLiteral("Pn_Campos"));
    Pn_Campos->SetCaption(String());
    Pn_Campos->BevelOuter = bvNone;
    Pn_Campos->SetParent(Ts_Geral);
    Pn_Campos->SetAlign(alClient);
}

void TFormProcurarManutencao::CriaCampos(const QStringList& Itens, const String& Modulo, const String& Tabela) {
    // Rows are 25 pixels apart from y = 25, so three items give rows at 25, 50 and 75.
    int top = 25;
    for (const String& item : Itens) {
        const String rotulo = item.section(QLatin1Char('\t'), 0, 0);
        const String valor = item.section(QLatin1Char('\t'), 1);
        const String coluna = valor.section(QLatin1Char(';'), 0, 0);
        const String tipo = valor.section(QLatin1Char(';'), 1, 1);
        const int ponto = coluna.indexOf(QLatin1Char('.'));
        // Everything after the first dot becomes the row key, e.g. "CLI.CLI_ST_NOME" gives
        // "CLI_ST_NOME". Every control in the row is named from this key, and later lookups find
        // them by that name.
        const String P = ponto < 0 ? coluna : coluna.mid(ponto + 1);
        linhas_.push_back({P, coluna, tipo, rotulo});

        auto* lb = new TOxStaticText(this);
        lb->SetName(QStringLiteral("Lb_") + P);
        lb->SetParent(Pn_Campos);
        lb->SetAutoSize(false);
        lb->SetBounds(10, top + 2, 270, 17);
        lb->SetCaption(rotulo);
        lb->SetHint(rotulo);

        auto* cb = new TOxDBComboBox(this);
        cb->SetName(QStringLiteral("Cb_") + P);
        cb->SetParent(Pn_Campos);
        // The leading empty item lets a row stay without a condition.
        cb->Items << String();
        for (const char* n : NomesCondicao) cb->Items << QString::fromUtf8(n);
        cb->SetBounds(290, top, 116, cb->Height() + 3);
        cb->DropDownCount = 11;
        cb->SetText(String());
        // P is captured by value because the handler outlives this loop pass.
        cb->OnChange = [this, P](classes::TObject*) { condicaoMudou(P); };

        // Captures top and tipo by reference. It is called twice per row, for the first editor and
        // the hidden second one, so both have the same kind.
        auto editor = [&](const String& Nome, int Left) -> TWinControl* {
            TWinControl* e;
            if (tipo == QLatin1String("D")) {
                e = new TOxDBDateEdit(this);
            } else if (tipo == QLatin1String("F")) {
                auto* n = new TOxDBNumEdit(this);
                n->SetButtonVisible(false);
                e = n;
            } else {
                auto* t = new ToxEdit(this);
                if (tipo == QLatin1String("I")) t->OnKeyPress = SoDigitos;
                e = t;
            }
            e->SetName(Nome);
            e->SetParent(Pn_Campos);
            e->SetBounds(Left, top, 121, 21);
            e->SetTabStop(true);
            return e;
        };
        editor(QStringLiteral("EdI_") + P, 410);
        auto* lbe = new TOxStaticText(this);
        lbe->SetName(QStringLiteral("LbE_") + P);
        lbe->SetParent(Pn_Campos);
        lbe->SetAutoSize(false);
        lbe->SetBounds(537, top + 2, 10, 17);
        lbe->SetCaption(QStringLiteral("e"));
        lbe->SetVisible(false);
        // The second editor and the "e" label stay hidden until condicaoMudou sees "Entre".
        editor(QStringLiteral("EdF_") + P, 550)->SetVisible(false);
        top += 25;
    }
    TSalvaFiltrosMovAcao->NomeConfiguracao = Modulo + QLatin1Char('_') + Tabela;
    // This must come after the rows exist, because loading a saved set fills the panel's controls
    // by their names.
    TSalvaFiltrosMovAcao->Inicia(Pn_Campos);
}

void TFormProcurarManutencao::condicaoMudou(const String& P) {
    auto* cb = dynamic_cast<TOxDBComboBox*>(FindComponent(QStringLiteral("Cb_") + P));
    // The lookup goes by text, so a combo whose text is not in its list gives -1 and the second
    // editor stays hidden.
    const bool entre = cb && cb->Items.indexOf(cb->Text()) == IndiceEntre;
    for (const String& nome : {QStringLiteral("LbE_") + P, QStringLiteral("EdF_") + P})
        if (auto* c = dynamic_cast<TControl*>(FindComponent(nome))) c->SetVisible(entre);
}

Variant TFormProcurarManutencao::ValorCampo(const String& P, bool Fim) const {
    classes::TComponent* c = FindComponent((Fim ? QStringLiteral("EdF_") : QStringLiteral("EdI_")) + P);
    if (auto* d = dynamic_cast<TOxDBDateEdit*>(c)) return Variant::FromDate(d->Date());
    if (auto* n = dynamic_cast<TOxDBNumEdit*>(c)) return Variant(n->Value());
    if (auto* t = dynamic_cast<ToxEdit*>(c)) return Variant(t->Text());
    return Variant::Null();
}

void TFormProcurarManutencao::MontaCondicoes(rtl::TStrings& Condicoes, std::map<String, Variant>& Parametros,
                                             QStringList* Historico) const {
    for (const Linha& l : linhas_) {
        auto* cb = dynamic_cast<TOxDBComboBox*>(FindComponent(QStringLiteral("Cb_") + l.Parametro));
        classes::TComponent* ini = FindComponent(QStringLiteral("EdI_") + l.Parametro);
        if (!cb || !ini) continue;
        // -1 (text not in the list) and 0 (empty item) are both skipped.
        const int indice = cb->Items.indexOf(cb->Text());
        if (indice <= 0) continue;
        // The condition code is the combo index minus the empty item, so "que Inicie com" is 0.
        const auto codigo = static_cast<uint8_t>(indice - 1);
        const bool numerico = l.Tipo == QLatin1String("I") || l.Tipo == QLatin1String("F");
        // An empty numeric editor means "no value": equality becomes a null test.
        const String presenca = !numerico ? QStringLiteral(" ")
                                                   : textoEditor(ini);
        const int antes = Condicoes.Count();
        const bool maiusculas =
            MontaFiltroProcurar(Condicoes, TipoCampoProcurar(l.Tipo), l.Coluna, l.Parametro, codigo, presenca);
        if (Condicoes.Count() == antes) continue;  // no condition, so no parameter either
        if (Historico) {
            // " E" is added to whatever line is last, including one the caller put there before
            // this call. Two conditions give "Nome que Contenha 'A' E" and "Cidade Igual a 'X'".
            if (!Historico->isEmpty()) Historico->last() += QStringLiteral(" E");
            String valor = textoEditor(ini);
            if (codigo == cpEntre)
                valor += QStringLiteral("' e '") + textoEditor(FindComponent(QStringLiteral("EdF_") + l.Parametro));
            Historico->append(l.Rotulo + QLatin1Char(' ') + cb->Text() + QStringLiteral(" '") + valor +
                              QLatin1Char('\''));
        }
        // A range takes two parameters, key + "_INI" and key + "_FIM", both passed as read without
        // AjustaValorProcurar. Any other condition takes one parameter named by the key, adjusted
        // for its condition code and for upper case.
        if (codigo == cpEntre) {
            Parametros[l.Parametro + QStringLiteral("_INI")] = ValorCampo(l.Parametro);
            if (FindComponent(QStringLiteral("EdF_") + l.Parametro))
                Parametros[l.Parametro + QStringLiteral("_FIM")] = ValorCampo(l.Parametro, true);
        } else {
            Variant v = ValorCampo(l.Parametro);
            AjustaValorProcurar(v, codigo, maiusculas);
            Parametros[l.Parametro] = v;
        }
    }
}

void TFormProcurarManutencao::Bo_OKClick(classes::TObject* Sender) {
    // The panel is stored as the last filter before the base handler runs.
    TSalvaFiltrosMovAcao->SalvaUltimoFiltro();
    TFormOrvexManutencao::Bo_OKClick(Sender);
}

void TFormProcurarManutencao::FormClose(classes::TObject* Sender, TCloseAction& Action) {
    TFormOrvexManutencao::FormClose(Sender, Action);
    // Set after the base handler so the dialog is hidden and kept for reuse, whatever the base
    // chose.
    Action = caHide;
}
