/*
 * Saves and restores the values of a panel's controls as named filter sets. The sets live in one
 * XML document kept in the user's configuration under "FILTRO_" + NomeConfiguracao. Inicia binds
 * the panel and loads the document. CarregaFiltro clears the panel and reads the set whose title
 * matches the combo. GravaFiltroAtual rebuilds the selected set from the panel, and only when
 * FiltroAlterado is set. GravaDocumento writes the whole document back. Each FILTRO node holds a
 * TITULO node and one node per named control with a non-empty value. LeValoresControles reads
 * through the Filtros cursor, so that cursor must already sit on the chosen set.
 */
#include "framework/forms/uFormSalvaFiltros.h"

#include "framework/controls/cOxDBEditConsulta.h"
#include "framework/controls/cOxDataControls.h"
#include "framework/forms/uDataModuleGeral.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxConfig.h"
#include "framework/services/cUtil.h"
#include "ui/Dialogs.h"
#include "ui/MoreStdCtrls.h"

namespace {

const String kFiltros = QStringLiteral("FILTROS");
const String kFiltro = QStringLiteral("FILTRO");
const String kTitulo = QStringLiteral("TITULO");

// The data set behind a bound control is editing, inserting or in key mode.
template <class C>
bool Ligado(const C* c) {
    // Fields are written only in these three states, so a browsing data set is never put into
    // editing by clearing or loading.
    const data::TDataSource* ds = c->DataSource();
    if (!ds || !ds->DataSet() || c->DataField().isEmpty()) return false;
    const auto estado = ds->DataSet()->State();
    return estado == data::dsEdit || estado == data::dsInsert || estado == data::dsSetKey;
}

template <class C>
data::TField* CampoLigado(const C* c) {
    const data::TDataSource* ds = c->DataSource();
    // Null when the control is unbound or its field name is not in the data set.
    if (!ds || !ds->DataSet() || c->DataField().isEmpty()) return nullptr;
    return ds->DataSet()->FindField(c->DataField());
}

bool EhCampoOrganizacao(const String& campo) {
    // Case-insensitive. Combos bound to these fields are never stored and always follow the
    // organisation rule when restored.
    return campo.compare(QLatin1String("FIL_IN_CODIGO"), Qt::CaseInsensitive) == 0 ||
           campo.compare(QLatin1String("ORG_IN_CODIGO"), Qt::CaseInsensitive) == 0;
}

// The current organisation consolidates others ("H" or "C").
bool OrganizacaoConsolidadora() {
    // A missing data module, an inactive or absent data set, or a missing field all give false. A
    // missing field reads as an empty value.
    if (!DM_Geral) return false;
    TOxClientDataSet* org = DM_Geral->DataSet(QStringLiteral("CL_Org_Atual_"));
    if (!org || !org->Active()) return false;
    data::TField* f = org->FindField(QStringLiteral("ORG_BO_CONSOLIDADOR"));
    const String v = f ? f->AsString().trimmed().toUpper() : String();
    return v == QLatin1String("H") || v == QLatin1String("C");
}

// Item 0 for a consolidating organisation, no item otherwise. Clearing and
// restoring an organisation combo both follow this one rule.
void PosicionaComboOrganizacao(TwwDBComboBox* c) {
    // Only the part before the first tab is shown, so an item "1<TAB>Matriz" sets the text "1".
    if (OrganizacaoConsolidadora() && !c->Items.isEmpty()) c->SetText(c->Items.first().section(QLatin1Char('\t'), 0, 0));
    else c->SetText(String());
}

bool EhCaixaMarcacao(const classes::TObject* c) {
    // Also recognises check boxes by class name, for types that do not derive from ui::TCheckBox.
    return dynamic_cast<const ui::TCheckBox*>(c) || HerdaDeClasse(c, QStringLiteral("TCRDesignCheckBox"));
}

}  // namespace

TSalvaFiltros::TSalvaFiltros(classes::TComponent* AOwner) : ui::TFrame(AOwner) {
    SetName(QStringLiteral("SalvaFiltros"));
    SetBounds(0, 0, 518, 27);
    SetColor(ui::clMenuBar);

    Cb_Filtros = new ui::TComboBox(this);
    Cb_Filtros->SetName(QStringLiteral("Cb_Filtros"));
    Cb_Filtros->SetParent(this);
    Cb_Filtros->SetBounds(3, 3, 200, 21);
    Cb_Filtros->Style = ui::csDropDownList;
    Cb_Filtros->AutoDropDown = true;
    // The default set is always item 0, and the code returns to it after every delete or final
    // save.
    Cb_Filtros->SetItems({QStringLiteral("Último Filtro")});
    Cb_Filtros->OnSelect = [this](classes::TObject* s) { Cb_FiltrosSelect(s); };

    struct Botao {
        TOxSpeedButton** Alvo;
        const char* Nome;
        const char* Caption;
        void (TSalvaFiltros::*Handler)(classes::TObject*);
    };
    const Botao botoes[] = {
        {&Bo_NovoFiltro, "Bo_NovoFiltro", "Novo Filtro", &TSalvaFiltros::Bo_NovoFiltroClick},
        {&Bo_ExcluiFiltro, "Bo_ExcluiFiltro", "Exclui Filtro", &TSalvaFiltros::Bo_ExcluiFiltroClick},
        {&Bo_LimpaFiltro, "Bo_LimpaFiltro", "Limpa Filtro", &TSalvaFiltros::Bo_LimpaFiltroClick},
        {&Bo_SalvaConfig, "Bo_SalvaConfig", "Salvar", &TSalvaFiltros::Bo_SalvaConfigClick},
    };
    // The four buttons are packed against the right edge. left starts at 518 - 304 - 2 = 212, so
    // they sit at 212, 288, 364 and 440, each 75 wide.
    int left = 518 - 4 * 76 - 2;
    for (const auto& b : botoes) {
        auto* bt = new TOxSpeedButton(this);
        bt->SetName(QString::fromLatin1(b.Nome));
        bt->SetParent(this);
        bt->SetBounds(left, 2, 75, 23);
        bt->SetCaption(QString::fromUtf8(b.Caption));
        bt->SetFlat(true);
        // The member pointer is copied into the closure because the table b points into ends with
        // the constructor.
        auto handler = b.Handler;
        bt->OnClick = [this, handler](classes::TObject* s) { (this->*handler)(s); };
        *b.Alvo = bt;
        left += 76;
    }
    Bo_SalvaConfig->SetHint(QStringLiteral("Salvar esta configuração de Filtros"));
    Bo_SalvaConfig->SetShowHint(true);

    NomePadrao = QStringLiteral("Último Filtro");
    // Only a default; CriaCampos replaces it with Modulo + "_" + Tabela before Inicia.
    if (Owner()) NomeConfiguracao = Owner()->Name();
    // An empty document until CarregaLista loads or builds one.
    Documento = TXMLCursor::Create();
    FiltroAlterado = false;
}

TSalvaFiltros::~TSalvaFiltros() {
    // The two cursors are released before the document.
    FiltroAtual.reset();
    Filtros.reset();
    Documento.reset();
}

// The process's configuration store, made on first use like the rest of the framework does.
static TOxConfig& Configuracao() {
    // Made without an owner and kept for the whole process.
    if (!OxConfig) OxConfig = new TOxConfig(nullptr);
    return *OxConfig;
}

String TSalvaFiltros::nomeEntrada() const { return QStringLiteral("FILTRO_") + NomeConfiguracao; }

void TSalvaFiltros::selecionaFiltros() {
    // Each call gives a new cursor over every FILTRO node, placed on the first.
    Filtros = Documento->Select(kFiltros + QStringLiteral("/") + kFiltro);
    Filtros->First();
}

void TSalvaFiltros::Inicia(ui::TWinControl* APainel) {
    Painel = APainel;
    // The combo is reset to the default name, so calling Inicia again does not list titles twice.
    Cb_Filtros->SetItems({NomePadrao});
    CarregaLista();
}

void TSalvaFiltros::CarregaLista() {
    rtl::TStringStream texto;
    Configuracao().LeConfiguracaoUsuario(nomeEntrada(), texto);
    const String xml = texto.DataString();
    bool carregado = false;
    // An empty entry, or XML that fails to load, leaves carregado false and yields a fresh
    // document holding DOCUMENT and FILTROS nodes.
    if (!xml.trimmed().isEmpty()) {
        try {
            auto doc = TXMLCursor::Create();
            doc->LoadXML(xml);
            Documento = doc;
            // Set as soon as the XML has loaded, so a failure while walking the titles keeps the
            // loaded document.
            carregado = true;
            selecionaFiltros();
            QStringList itens = Cb_Filtros->Items();
            while (!Filtros->Eof()) {
                const String titulo = Filtros->GetValue(kTitulo);
                // The default title is already item 0 and is not listed again.
                if (titulo != NomePadrao) itens << titulo;
                Filtros->Next();
            }
            Cb_Filtros->SetItems(itens);
        } catch (const std::exception&) {
            // An unreadable document keeps the sets read so far.
        }
    }
    if (!carregado) {
        Documento = TXMLCursor::Create();
        Documento->AppendChild(QStringLiteral("DOCUMENT"), String());
        Documento->AppendChild(kFiltros, String());
    }
    Cb_Filtros->SetItemIndex(0);
    CarregaFiltro();
}

void TSalvaFiltros::CarregaFiltro() {
    try {
        selecionaFiltros();
        while (!Filtros->Eof()) {
            // Only the first set with the selected title is read. If none matches, the panel is
            // left unchanged.
            if (Filtros->GetValue(kTitulo) == Cb_Filtros->Text()) {
                if (Painel) {
                    // The panel is cleared first, so controls with no stored value end up empty,
                    // not holding the previous set's value.
                    LimpaControles(Painel);
                    LeValoresControles(Painel);
                }
                break;
            }
            Filtros->Next();
        }
    } catch (const std::exception&) {
        // A set that cannot be read leaves the panel as it is.
    }
}

void TSalvaFiltros::excluiFiltros(const String& Titulo) {
    // One at a time, the walk starting over after each removal.
    bool achou = true;
    // Removes every set with that title, so even duplicated titles all go.
    while (achou) {
        achou = false;
        selecionaFiltros();
        for (; !Filtros->Eof(); Filtros->Next()) {
            if (Filtros->GetValue(kTitulo) == Titulo) {
                Filtros->Delete();
                achou = true;
                break;
            }
        }
    }
}

void TSalvaFiltros::GravaFiltroAtual() {
    // The flag is cleared before the work, so the set is rebuilt at most once per change.
    if (!FiltroAlterado) return;
    FiltroAlterado = false;
    // The old node is replaced, not updated. The rebuilt set is appended, so it moves to the end
    // of the document. The change stays in memory until GravaDocumento.
    excluiFiltros(Cb_Filtros->Text());
    IXMLCursor raizFiltros = Documento->Select(kFiltros);
    FiltroAtual = raizFiltros->AppendChild(kFiltro, String());
    FiltroAtual->AppendChild(kTitulo, Cb_Filtros->Text());
    if (Painel) GravaValoresControles(Painel);
}

void TSalvaFiltros::GravaDocumento() {
    // Replaces the whole stored entry with the current document.
    rtl::TStringStream texto(Documento->GetXML());
    Configuracao().GravaConfiguracaoUsuario(nomeEntrada(), texto);
}

void TSalvaFiltros::SalvaUltimoFiltro() {
    // Pending changes to the selected set are kept first. Then item 0 is forced to be rewritten
    // from the panel and everything is written, so each search leaves the panel's state as the
    // default set with the combo on item 0.
    GravaFiltroAtual();
    Cb_Filtros->SetItemIndex(0);
    FiltroAlterado = true;
    GravaFiltroAtual();
    GravaDocumento();
}

void TSalvaFiltros::LimpaControles(ui::TWinControl* Controle) {
    for (int i = 0; i < Controle->ControlCount(); ++i) {
        ui::TControl* c = Controle->Controls(i);
        auto* janela = dynamic_cast<ui::TWinControl*>(c);
        // Children are cleared before the visibility test, so controls inside a hidden container
        // are cleared too.
        if (janela) LimpaControles(janela);
        if (!c->Visible()) continue;

        if (dynamic_cast<TOxDBText*>(c)) {
            SetPropString(c, QStringLiteral("Caption"), String());
            if (ExistePropriedade(c, QStringLiteral("Text"))) SetPropString(c, QStringLiteral("Text"), String());
        }
        // Any control with a floating "Value" property is zeroed through run-time type
        // information, besides the type branches below.
        if (const classes::TPropInfo* p = classes::FindPropInfo(c, QStringLiteral("Value"));
            p && p->Kind == classes::tkFloat)
            SetPropFloat(c, QStringLiteral("Value"), 0);

        // The first matching branch wins, so a control of a type that matches two branches takes
        // only the earlier one.
        if (auto* e = dynamic_cast<TOxDBEditConsulta*>(c)) {
            e->SetText(String());
            if (Ligado(e) && !e->DisplayField().isEmpty())
                if (data::TField* f = e->DataSource()->DataSet()->FindField(e->DisplayField())) f->Clear();
        } else if (auto* cb = dynamic_cast<TOxDBComboBox*>(c)) {
            if (Ligado(cb)) {
                // A bound combo keeps its text and writes the value stored for it back into the
                // field.
                if (data::TField* f = CampoLigado(cb)) f->SetAsString(cb->ValorArmazenado(cb->Text()));
            } else {
                // Every unbound combo, not only organisation combos, goes to item 0 or to empty by
                // the organisation rule.
                PosicionaComboOrganizacao(cb);
            }
        } else if (auto* lc = dynamic_cast<ToxDBLookupCombo*>(c)) {
            lc->SetText(String());
            if (Ligado(lc))
                if (data::TField* f = CampoLigado(lc)) f->Clear();
        } else if (auto* de = dynamic_cast<TOxDBDateEdit*>(c)) {
            de->SetText(String());
            if (Ligado(de))
                if (data::TField* f = CampoLigado(de)) f->Clear();
        } else if (auto* ck = dynamic_cast<TOxDBCheckBox*>(c)) {
            ck->SetChecked(false);
            if (Ligado(ck))
                if (data::TField* f = CampoLigado(ck)) f->SetAsBoolean(false);
        } else if (auto* cx = dynamic_cast<ui::TCheckBox*>(c)) {
            cx->SetChecked(false);
        } else if (EhCaixaMarcacao(c)) {
            SetPropOrdinal(c, QStringLiteral("Checked"), 0);
        } else if (auto* ed = dynamic_cast<ToxEdit*>(c)) {
            ed->SetText(String());
        } else if (auto* de2 = dynamic_cast<TOxDBEdit*>(c)) {
            de2->SetText(String());
            if (Ligado(de2))
                if (data::TField* f = CampoLigado(de2)) f->Clear();
        } else if (auto* ne = dynamic_cast<TOxDBNumEdit*>(c)) {
            ne->SetText(String());
            if (Ligado(ne))
                if (data::TField* f = CampoLigado(ne)) f->SetAsFloat(0);
        }
    }
}

void TSalvaFiltros::GravaValoresControles(ui::TWinControl* Controle) {
    for (int i = 0; i < Controle->ControlCount(); ++i) {
        ui::TControl* c = Controle->Controls(i);
        // Children are saved before their container, and saving, unlike clearing, ignores
        // visibility. FiltroAtual must already point at the set being built.
        if (auto* janela = dynamic_cast<ui::TWinControl*>(c)) GravaValoresControles(janela);
        String valor;
        if (auto* e = dynamic_cast<TOxDBEditConsulta*>(c)) {
            valor = e->Text();
        } else if (auto* de = dynamic_cast<TOxDBDateEdit*>(c)) {
            valor = de->Text();
        } else if (auto* ed = dynamic_cast<ToxEdit*>(c)) {
            valor = ed->Text();
        } else if (auto* cb = dynamic_cast<TOxDBComboBox*>(c)) {
            if (!cb->Text().isEmpty()) {
                data::TField* f = CampoLigado(cb);
                if (f) {
                    // Bound combos save their field's value, not their shown text. Organisation
                    // fields are never saved.
                    if (!EhCampoOrganizacao(cb->DataField())) valor = f->AsString();
                } else {
                    valor = cb->Text();
                }
            }
        } else if (auto* lc = dynamic_cast<ToxDBLookupCombo*>(c)) {
            if (!lc->Text().isEmpty()) {
                data::TField* f = CampoLigado(lc);
                valor = f ? f->AsString() : lc->Text();
            }
        } else if (auto* ck = dynamic_cast<TOxDBCheckBox*>(c)) {
            // Check boxes are saved only when checked, so an unchecked one has no node and reads
            // back as not "TRUE".
            if (ck->Checked()) valor = QStringLiteral("True");
        } else if (auto* cx = dynamic_cast<ui::TCheckBox*>(c)) {
            if (cx->Checked()) valor = QStringLiteral("True");
        } else if (EhCaixaMarcacao(c)) {
            if (GetPropBoolean(c, QStringLiteral("Checked"))) valor = QStringLiteral("True");
        } else if (auto* ne = dynamic_cast<TOxDBNumEdit*>(c)) {
            // A numeric editor holding zero is not saved.
            if (ne->Value() != 0) valor = ne->Text();
        } else if (auto* de2 = dynamic_cast<TOxDBEdit*>(c)) {
            valor = de2->Text();
        }
        // Controls without a name cannot be found again and are skipped.
        if (!valor.isEmpty() && !c->Name().isEmpty()) FiltroAtual->AppendChild(c->Name(), valor);
    }
}

void TSalvaFiltros::LeValoresControles(ui::TWinControl* Controle) {
    for (int i = 0; i < Controle->ControlCount(); ++i) {
        ui::TControl* c = Controle->Controls(i);
        if (auto* janela = dynamic_cast<ui::TWinControl*>(c)) LeValoresControles(janela);
        if (c->Name().isEmpty()) continue;
        // The value comes from the set Filtros currently points at, found by the control's name.
        const String V = Filtros->GetValue(c->Name());

        if (auto* e = dynamic_cast<TOxDBEditConsulta*>(c)) {
            e->SetText(V);
            data::TDataSet* ds = e->DataSource() ? e->DataSource()->DataSet() : nullptr;
            data::TField* exibido = ds && !e->DisplayField().isEmpty() ? ds->FindField(e->DisplayField()) : nullptr;
            // With a value and a display field, the field is filled and the text checked again.
            // Otherwise the editor only refreshes its text.
            if (!V.isEmpty() && exibido) {
                exibido->SetAsString(V);
                e->ValidaTexto();
            } else {
                e->AtualizaTexto();
            }
        } else if (auto* cb = dynamic_cast<TOxDBComboBox*>(c)) {
            cb->SetText(V);
            if (EhCampoOrganizacao(cb->DataField())) {
                // The saved value is overridden for organisation combos.
                PosicionaComboOrganizacao(cb);
            } else if (data::TField* f = CampoLigado(cb); f && !cb->Text().isEmpty()) {
                f->SetAsString(V);
            } else {
                // An unbound combo, or one left with empty text, shows the display text mapped
                // from the stored value when MapList is set.
                cb->SetText(cb->MapList ? cb->TextoExibido(V) : V);
            }
        } else if (auto* lc = dynamic_cast<ToxDBLookupCombo*>(c)) {
            lc->SetText(V);
            if (data::TField* f = CampoLigado(lc); f && !V.isEmpty()) f->SetAsString(V);
            lc->AtualizaTextoValor(V.isEmpty() ? rtl::Variant::Null() : rtl::Variant(V));
        } else if (auto* de = dynamic_cast<TOxDBDateEdit*>(c)) {
            // Only a non-empty value is parsed, but the bound field gets the value even when
            // empty.
            if (!V.isEmpty()) de->SetDate(rtl::StrToDate(V));
            if (data::TField* f = CampoLigado(de)) f->SetAsString(V);
        } else if (auto* ck = dynamic_cast<TOxDBCheckBox*>(c)) {
            const bool marcado = V.toUpper() == QLatin1String("TRUE");
            ck->SetChecked(marcado);
            // The field gets the box's own checked or unchecked value, not the string "True".
            if (data::TField* f = CampoLigado(ck)) f->SetAsString(marcado ? ck->ValueChecked() : ck->ValueUnchecked());
        } else if (auto* cx = dynamic_cast<ui::TCheckBox*>(c)) {
            cx->SetChecked(V.toUpper() == QLatin1String("TRUE"));
        } else if (EhCaixaMarcacao(c)) {
            SetPropOrdinal(c, QStringLiteral("Checked"), V.toUpper() == QLatin1String("TRUE") ? 1 : 0);
        } else if (auto* ed = dynamic_cast<ToxEdit*>(c)) {
            ed->SetText(V);
        } else if (auto* ne = dynamic_cast<TOxDBNumEdit*>(c)) {
            // An empty value leaves the editor as the earlier clearing left it.
            if (!V.isEmpty()) {
                ne->SetText(V);
                if (data::TField* f = CampoLigado(ne); f && !ne->Text().isEmpty()) f->SetAsString(V);
            }
        } else if (auto* de2 = dynamic_cast<TOxDBEdit*>(c)) {
            de2->SetText(V);
            if (data::TField* f = CampoLigado(de2)) f->SetAsString(V);
        }
    }
}

void TSalvaFiltros::Bo_NovoFiltroClick(classes::TObject*) {
    String nome;
    // Cancelling the name prompt changes nothing.
    if (!ui::InputQuery(QStringLiteral("Novo Filtro"), QStringLiteral("Nome"), nome)) return;
    // Changes to the set being left are kept before the new one is selected.
    GravaFiltroAtual();
    Cb_Filtros->AddItem(nome);
    Cb_Filtros->SetItemIndex(Cb_Filtros->Items().size() - 1);
    FiltroAtual = Documento->Select(kFiltros)->AppendChild(kFiltro, String());
    FiltroAtual->AppendChild(kTitulo, nome);
    if (Painel) LimpaControles(Painel);
    // The new node holds only its title until the next GravaFiltroAtual. That call replaces it
    // with the panel's values.
    FiltroAlterado = true;
}

void TSalvaFiltros::Bo_ExcluiFiltroClick(classes::TObject*) {
    const String titulo = Cb_Filtros->Text();
    // The default set and an empty selection cannot be deleted.
    if (titulo.isEmpty() || titulo == NomePadrao) return;
    if (MensagemDlg(QStringLiteral("Confirma a Exclusão deste Filtro ?"), tmConfirmar, {bmYes, bmNo}) != ui::mrYes)
        return;
    // Removed from the document in memory. The stored entry changes only at the next
    // GravaDocumento, such as the next search or "Salvar".
    excluiFiltros(titulo);
    Cb_Filtros->DeleteItem(Cb_Filtros->ItemIndex());
    Cb_Filtros->SetItemIndex(0);
    CarregaFiltro();
}

void TSalvaFiltros::Bo_LimpaFiltroClick(classes::TObject*) {
    if (Painel) LimpaControles(Painel);
}

void TSalvaFiltros::Bo_SalvaConfigClick(classes::TObject*) {
    // Forces the selected set to be rebuilt from the panel even without a recorded change, then
    // stores everything.
    FiltroAlterado = true;
    GravaFiltroAtual();
    GravaDocumento();
}

void TSalvaFiltros::Cb_FiltrosSelect(classes::TObject*) { CarregaFiltro(); }
