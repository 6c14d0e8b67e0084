/*
 * Builds a modal input dialog from ";"-separated label, mask and default lists, keeps remembered
 * last values in an in-memory client dataset keyed by form and component name, and enables or
 * disables controls together with the labels whose FocusControl points at them. The dialog is laid
 * out in units derived from the form font's average letter size, so it scales with the font. The
 * value store is created lazily on first use and shared by the read, write and locate routines.
 * HabilitaControles and DesabilitaControles share one label list and one scan position across a
 * call, so the active form's components are walked at most once.
 */
#include "cUtilDialogos.h"

#include "data/DBClient.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/Screen.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <memory>

using rtl::String;
using rtl::Variant;

namespace {

// Multiply then divide, rounded as the original platform's MulDiv.
int MulDiv(int a, int b, int c) {
    // The product is taken in 64 bits so a large width times a character size cannot overflow
    // before the division.
    const int64_t p = static_cast<int64_t>(a) * b;
    // Rounds half away from zero: MulDiv(8, 7, 4) is 56 plus 2, divided by 4, giving 14;
    // MulDiv(-3, 1, 2) is -3 minus 1, divided by 2, giving -2.
    return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

// "#0" or nothing: no mask; "#n": the character of code n; else the first character.
QChar CaractereSenha(const String& item) {
    const String t = item.trimmed();
    if (t.isEmpty()) return QChar();
    // A lone "#" fails the size test and falls through to the first character. A "#" followed by a
    // non-number fails toInt and also yields '#'. "#0" gives a null QChar.
    if (t.startsWith(QLatin1Char('#')) && t.size() > 1) {
        bool ok = false;
        const int code = t.mid(1).toInt(&ok);
        return ok ? QChar(code) : t.at(0);
    }
    return t.at(0);
}

// Missing positions read as empty, so shorter mask or default lists leave the later edits unmasked
// and blank.
String Item(const QStringList& list, int i) { return i < list.size() ? list.at(i) : String(); }

}  // namespace

// ================================================================ input dialog

void GetTamanhoMedioCaractere(ui::TCanvas* Canvas, ui::TSize& Tamanho) {
    String letras;
    for (char c = 'A'; c <= 'Z'; ++c) letras += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c) letras += QLatin1Char(c);
    // Only cx is averaged: a 450-pixel extent leaves cx at 10, while cy keeps the full text
    // height.
    Tamanho = Canvas->TextExtent(letras);
    Tamanho.cx /= 45;
}

bool InputQueryCampos(const String& Titulo, const String& Rotulos, const String& CaracteresSenha,
                      const String& Padroes, int Largura, String& Valores) {
    // An empty Rotulos still splits into one empty item, so the dialog always has at least one
    // field.
    const QStringList rotulos = Rotulos.split(QLatin1Char(';'));
    const QStringList senhas = CaracteresSenha.split(QLatin1Char(';'));
    const QStringList padroes = Padroes.split(QLatin1Char(';'));

    // The call owns the dialog and frees it however it ends.
    auto dialogo = std::make_unique<ui::TForm>(nullptr);
    dialogo->SetCaption(Titulo);
    dialogo->Position = ui::poScreenCenter;

    // Measuring needs only the font, so a 1x1 image is enough to hold the canvas.
    QImage medida(1, 1, QImage::Format_ARGB32);
    ui::TCanvas canvas(&medida);
    canvas.Font()->Assign(dialogo->Font());
    ui::TSize unidade;
    GetTamanhoMedioCaractere(&canvas, unidade);
    // h converts horizontal dialog units at cx/4 pixels and v converts vertical ones at cy/8. With
    // cx 6 and cy 16, h(8) is 12 pixels and v(8) is 16.
    const auto h = [&](int x) { return MulDiv(x, unidade.cx, 4); };
    const auto v = [&](int y) { return MulDiv(y, unidade.cy, 8); };

    int y = 8;
    for (int i = 0; i < rotulos.size(); ++i) {
        auto* rotulo = new ui::TLabel(dialogo.get());
        rotulo->SetName(QStringLiteral("Label_%1").arg(i));
        rotulo->SetParent(dialogo.get());
        rotulo->AutoSize = true;
        rotulo->SetCaption(rotulos.at(i));
        rotulo->SetLeft(h(8));
        rotulo->SetTop(v(y));
        // In dialog units, each edit sits 11 below its label and the next label 20 below that.
        // Labels therefore fall at 8, 39, 70 and so on.
        y += 11;

        auto* edit = new ui::TEdit(dialogo.get());
        edit->SetName(QStringLiteral("Edit_%1").arg(i));
        edit->SetParent(dialogo.get());
        edit->SetBounds(rotulo->Left(), v(y), h(Largura - 16), edit->Height());
        edit->MaxLength = 255;
        edit->SetText(Item(padroes, i));
        edit->SetPasswordChar(CaractereSenha(Item(senhas, i)));
        edit->SelectAll();
        if (i == 0) dialogo->SetActiveControl(edit);
        y += 20;
    }

    const auto botao = [&](const char* nome, const char* legenda, int esquerda, int resultado) {
        auto* b = new ui::TButton(dialogo.get());
        b->SetName(QString::fromLatin1(nome));
        b->SetParent(dialogo.get());
        b->SetCaption(QString::fromLatin1(legenda));
        // Button tops follow the last field's y, plus 5 units.
        b->SetBounds(h(esquerda), v(y + 5), h(50), v(14));
        b->SetModalResult(resultado);
        return b;
    };
    botao("Bt_Ok", "Ok", 88, ui::mrOk)->SetDefault(true);
    ui::TButton* cancelar = botao("Bt_Cancelar", "Cancelar", 146, ui::mrCancel);
    cancelar->SetCancel(true);

    // Each label after the first adds 50 pixels, whatever the font; the
    // buttons keep their place whatever the width.
    const int altura = v(63) + 50 * (static_cast<int>(rotulos.size()) - 1);
    // With cy 16, one label gives v(63) = 126 pixels of client height and three labels give 226.
    const int largura = h(Largura);
    dialogo->SetClientSize(largura, altura);
    // The explicit centring on the primary screen's available area overrides poScreenCenter.
    // Without a screen, the position setting is left to do it.
    if (QScreen* tela = QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        dialogo->SetBounds(area.x() + (area.width() - largura) / 2, area.y() + (area.height() - altura) / 2, largura,
                           altura);
    }

    // Cleared before the dialog runs, so any result other than Ok leaves Valores empty.
    Valores.clear();
    if (dialogo->ShowModal() != ui::mrOk) return false;
    QStringList textos;
    // Only TEdit components are collected, in component order, which gives one text per label in
    // label order.
    for (int i = 0; i < dialogo->ComponentCount(); ++i)
        if (auto* e = dynamic_cast<ui::TEdit*>(dialogo->Components(i))) textos << e->Text();
    Valores = textos.join(QLatin1Char(';'));
    return true;
}

// ================================================================ remembered values

namespace {

// The function-local static holds the store until program exit. Every access goes through here, so
// creation happens once.
std::unique_ptr<data::TClientDataSet>& Cache() {
    static std::unique_ptr<data::TClientDataSet> cache;
    return cache;
}

bool LocalizaValor(const String& NomeForm, const String& NomeComponente) {
    // Going through CacheValores creates the store if needed, so a lookup before any write simply
    // finds nothing.
    data::TClientDataSet* cds = CacheValores();
    cds->First();
    // Both columns must match together: the same component name on another form is a different
    // entry.
    return cds->Locate(QStringLiteral("FORM_NAME;COMPONENT_NAME"), Variant::Of({Variant(NomeForm), Variant(NomeComponente)}));
}

}  // namespace

void CriaCacheValores() {
    if (Cache()) return;
    auto cds = std::make_unique<data::TClientDataSet>();
    cds->SetName(QStringLiteral("CacheValores"));
    cds->FieldDefs().Add(QStringLiteral("FORM_NAME"), data::ftString, TamanhoNomeCacheValores);
    cds->FieldDefs().Add(QStringLiteral("COMPONENT_NAME"), data::ftString, TamanhoNomeCacheValores);
    cds->FieldDefs().Add(QStringLiteral("VALUE"), data::ftString, TamanhoValorCacheValores);
    // No change log is kept for the rows.
    cds->LogChanges = false;
    cds->CreateDataSet();
    Cache() = std::move(cds);
}

data::TClientDataSet* CacheValores() {
    CriaCacheValores();
    return Cache().get();
}

void GravaUltimoValor(const String& NomeForm, const String& NomeComponente, const Variant& Valor) {
    data::TClientDataSet* cds = CacheValores();
    // An existing pair is overwritten in place, so each form and component pair has at most one
    // row.
    if (LocalizaValor(NomeForm, NomeComponente)) cds->Edit();
    else cds->Append();
    try {
        cds->FieldByName(QStringLiteral("FORM_NAME"))->SetAsString(NomeForm);
        cds->FieldByName(QStringLiteral("COMPONENT_NAME"))->SetAsString(NomeComponente);
        // A long memo must not fail every time the user leaves it.
        cds->FieldByName(QStringLiteral("VALUE"))->SetAsString(rtl::VarToStr(Valor).left(TamanhoValorCacheValores));
        cds->Post();
    } catch (...) {
        // Cancel returns the dataset from Edit or Append to browsing before the error propagates,
        // so later calls can edit again.
        cds->Cancel();
        throw;
    }
}

void LeUltimoValor(const String& NomeForm, const String& NomeComponente, Variant& Valor) {
    if (LocalizaValor(NomeForm, NomeComponente))
        Valor = Variant(CacheValores()->FieldByName(QStringLiteral("VALUE"))->AsString());
    else
        Valor = Variant(String());
}

// ================================================================ controls

void EscreveTextoAlinhado(ui::TCanvas* Canvas, const ui::TRect& Rect, int DX, int DY, const String& Texto,
                          ui::TAlignment Alinhamento) {
    const ui::TColor cor = Canvas->Brush()->Color;
    // When the canvas can show the brush colour exactly, the text is drawn directly.
    if (ui::ColorToQColor(Canvas->NearestColor(cor)).rgb() == ui::ColorToQColor(cor).rgb()) {
        const int largura = Canvas->TextWidth(Texto);
        int x = Rect.Left + DX;
        // Right alignment ignores DX and keeps 3 pixels from the right edge. Centring also ignores
        // DX: a Rect from 10 to 110 with 40-pixel text gives x = 10 + 50 - 20 = 40.
        if (Alinhamento == ui::taRightJustify) x = Rect.Right - largura - 3;
        else if (Alinhamento == ui::taCenter) x = Rect.Left + (Rect.Right - Rect.Left) / 2 - largura / 2;
        Canvas->TextRect(Rect, x, Rect.Top + DY, Texto);
        return;
    }
    // A dithered colour: draw on a true-colour bitmap, then copy it in.
    QImage bitmap(std::max(Rect.Width(), 1), std::max(Rect.Height(), 1), QImage::Format_RGB32);
    ui::TCanvas auxiliar(&bitmap);
    auxiliar.Font()->Assign(Canvas->Font());
    auxiliar.Brush()->Color = cor;
    auxiliar.Brush()->Style = ui::bsSolid;
    auxiliar.FillRect(ui::Rect(0, 0, bitmap.width(), bitmap.height()));
    const unsigned alinhamento = Alinhamento == ui::taRightJustify ? ui::DT_RIGHT
                                 : Alinhamento == ui::taCenter     ? ui::DT_CENTER
                                                                   : ui::DT_LEFT;
    // This path word-wraps and expands tabs inside the rect, unlike the direct path.
    auxiliar.DrawText(Texto, ui::Rect(DX, DY, bitmap.width() - 1, bitmap.height() - 1),
                      alinhamento | ui::DT_WORDBREAK | ui::DT_EXPANDTABS | ui::DT_NOPREFIX);
    Canvas->CopyRect(Rect, auxiliar, ui::Rect(0, 0, Rect.Width(), Rect.Height()));
}

bool EhControleEdicao(const String& NomeClasse) {
    static const String classes = QStringLiteral(
        "TCustomEdit, TDBLookupControl, TCustomComboBox, TOxDBEditConsulta, ToxDateTimePicker, TDBComboBox, "
        "TOxDBComboBox, TOxDBEdit, TOxDBDateEdit, ToxDBLookupCombo, TOxDBDateTimePicker, TOxDBNumEdit, "
        "TOxDBComboBox, TOxDBRadioGroup, ToxDBRichEdit, ToxDBFixRichEdit, TOxDBSpinEdit, TOxDBMemo");
    // An empty name is no class at all, though it "occurs" in any text.
    return !NomeClasse.isEmpty() && classes.contains(NomeClasse, Qt::CaseSensitive);
}

namespace {

// The label's FocusControl, read as a published property so any label class
// that publishes one takes part.
classes::TComponent* ControleDoRotulo(classes::TComponent* rotulo) {
    const classes::TPropInfo* p = classes::FindPropInfo(rotulo, QStringLiteral("FocusControl"));
    // Returns null when the property is missing, is not an object property, has no getter, or
    // holds something other than a component.
    if (!p || p->Kind != classes::tkClass || !p->GetObject) return nullptr;
    return dynamic_cast<classes::TComponent*>(p->GetObject(rotulo));
}

void Habilita(classes::TComponent* rotulo, bool habilita) {
    if (auto* c = dynamic_cast<ui::TControl*>(rotulo)) c->SetEnabled(habilita);
}

// The form the original platform listed first: the active one.
ui::TCustomForm* PrimeiroForm() {
    if (ui::TCustomForm* f = ui::Screen->ActiveForm()) return f;
    // Falls back to the first listed form when none is active, and returns null when there are no
    // forms.
    return ui::Screen->FormCount() > 0 ? ui::Screen->Forms(0) : nullptr;
}

void HabilitaLista(const std::vector<ui::TControl*>& Controles, bool habilita) {
    // One label list and one scan position serve every control in the call, so the form is scanned
    // at most once.
    std::vector<classes::TComponent*> rotulos;
    int indice = 0;
    for (ui::TControl* c : Controles) {
        if (!c) continue;
        c->SetEnabled(habilita);
        // Only data-entry classes have their labels switched; other controls are enabled or
        // disabled alone.
        if (EhControleEdicao(c->ClassName())) HabilitaLabelDoControle(c->Name(), rotulos, indice, habilita);
    }
}

}  // namespace

void HabilitaLabelDoControle(const String& NomeControle, std::vector<classes::TComponent*>& Rotulos, int& Indice,
                             bool Habilita) {
    // Labels passed over by earlier scans are checked first, without touching the form again.
    for (classes::TComponent* r : Rotulos) {
        classes::TComponent* alvo = ControleDoRotulo(r);
        if (alvo && alvo->Name() == NomeControle) {
            ::Habilita(r, Habilita);
            return;
        }
    }
    ui::TCustomForm* form = PrimeiroForm();
    if (!form) return;
    // Resumes where the last scan stopped. For controls A and B with B's label at index 2 and A's
    // at 5, the call for A stops after index 5 having remembered B's label, and the call for B
    // finds that label in Rotulos.
    while (Indice < form->ComponentCount()) {
        classes::TComponent* c = form->Components(Indice++);
        // Any component whose class name is not ToxLabel, in any case, is skipped and not
        // remembered.
        if (c->ClassName().compare(QLatin1String("ToxLabel"), Qt::CaseInsensitive) != 0) continue;
        classes::TComponent* alvo = ControleDoRotulo(c);
        if (!alvo) continue;
        if (alvo->Name() == NomeControle) {
            ::Habilita(c, Habilita);
            return;
        }
        // Only labels pointing at some other control are kept. A matched label returns above
        // without being stored.
        Rotulos.push_back(c);
    }
}

void HabilitaControles(const std::vector<ui::TControl*>& Controles) { HabilitaLista(Controles, true); }

void DesabilitaControles(const std::vector<ui::TControl*>& Controles) { HabilitaLista(Controles, false); }

ui::TCursor SetCursorTela(ui::TCursor Cursor) {
    const ui::TCursor anterior = ui::ScreenCursor();
    ui::SetScreenCursor(Cursor);
    // The previous cursor is returned so the caller can put it back.
    return anterior;
}
