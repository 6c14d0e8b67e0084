/*
 * Implements the numeric edit bound to a dataset field and a variant of it with a calculator
 * button. The bound edit loads the field's value when the data changes, and writes the value back
 * on update or on exit. It refuses a typed value whose integer part the field cannot hold, and
 * then puts back the value and caret saved at the key press. The calculator variant lays a panel
 * and button over the edit's right side and opens a modal calculator whose accepted result
 * replaces the value. The file-scope layout guard, saved key state and refusal flag are shared by
 * every edit.
 */
#include "framework/controls/cDBNumEdit.h"

#include "framework/controls/cOxButton.h"
#include "framework/controls/uFormCalc.h"
#include "framework/services/cUtil.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <cmath>

using namespace ui;

namespace {

// The current style's scroll bar width sets the calculator button's width.
int larguraBarraRolagem() {
    EnsureQtApplication();
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// One layout at a time across every edit, as painting may re-enter it.
bool dispondo = false;

// What the edit held when the last key was pressed (one key at a time on the
// main thread), to go back to when the typed number does not fit its field.
struct AntesDaTecla {
    // Restored by Change when AceitaValor refuses the typed value.
    double Valor = 0;
    int Caret = 0;
} antesDaTecla;
// Set while Change runs its refusal check, so a Change raised by the restoring SetValue is not
// checked again.
bool recusando = false;

// Whether the field can hold the value: a float field keeps 15 significant
// digits (so with two decimals 13 before the comma, as NUMBER(15,2)), a
// fixed-point one its precision less its decimals. Msg says why not.
bool cabeNoCampo(data::TField* f, int decimais, double v, String& Msg) {
    // A value of -1 means the field is neither BCD nor float, so any value fits.
    int inteiros = -1;
    if (auto* bcd = dynamic_cast<data::TBCDField*>(f)) inteiros = bcd->Precision - bcd->Size();
    else if (auto* fl = dynamic_cast<data::TFloatField*>(f)) inteiros = fl->Precision - decimais;
    // For example, with 13 integer digits 9999999999999,99 fits but 10000000000000 does not,
    // because it is not below 10^13.
    if (inteiros < 1 || std::fabs(v) < std::pow(10.0, inteiros)) return true;
    Msg = QStringLiteral("O valor digitado não cabe no campo \"%1\": são no máximo %2 dígitos antes da vírgula.")
              .arg(f->DisplayLabel())
              .arg(inteiros);
    return false;
}

}  // namespace

// ---------------------------------------------------------------- bound edit

ToxCustomDBNumEdit::ToxCustomDBNumEdit(classes::TComponent* AOwner) : TNumberEdit(AOwner) {
    // The callbacks capture this, which is why the destructor detaches the link.
    link_.Control = this;
    link_.OnDataChange = [this](TObject*) { DataChange(); };
    link_.OnEditingChange = [this](TObject*) { EditingChange(); };
    link_.OnUpdateData = [this](TObject*) { UpdateData(); };
    SetHeight(18);
    Autosize = false;
    ForceLimitedDecimals = true;
    LockDecimalFigures = true;
    AllowNegativeNumber = true;
    ActOnEnter = true;
    ShowRangeError = true;
    SetDecimalFigures(2);
    SetCurrencySign(QStringLiteral("$"));
    SetRoundNumber(false);
    SetParenthesisForMinus(false);
    SetPositiveColor(clBlack);
    SetNegativeColor(clRed);
}

ToxCustomDBNumEdit::~ToxCustomDBNumEdit() { link_.SetDataSource(nullptr); }

void ToxCustomDBNumEdit::SetDataSource(data::TDataSource* ds) {
    if (ds == link_.DataSource()) return;
    link_.SetDataSource(ds);
    if (ds) ds->FreeNotification(this);
}

void ToxCustomDBNumEdit::Notification(classes::TComponent* component, classes::TOperation operation) {
    TNumberEdit::Notification(component, operation);
    if (operation == classes::opRemove && component == link_.DataSource()) link_.SetDataSource(nullptr);
}

void ToxCustomDBNumEdit::Loaded() {
    TNumberEdit::Loaded();
    // After reading, these override whatever was streamed: a bound edit always uses a comma for
    // decimals and a point for thousands, so 1234.5 shows as 1.234,50.
    ForceLimitedDecimals = true;
    LockDecimalFigures = true;
    SetDecimalseparator(QLatin1Char(','));
    SetThousandSeparator(QLatin1Char('.'));
}

void ToxCustomDBNumEdit::DataChange() {
    if (link_.DataSource() && link_.Field()) SetValue(link_.Field()->AsFloat());
}

bool ToxCustomDBNumEdit::campoDifere() const { return !FloatIgual(link_.Field()->AsFloat(), Value()); }

void ToxCustomDBNumEdit::UpdateData() {
    if (!link_.Field()) return;
    // Going into edit mode reloads the record: keep the value to write first.
    const double v = Value();
    if (!link_.Editing()) link_.Edit();
    // The field is written only when it differs, so an unchanged value does not alter it.
    if (!FloatIgual(link_.Field()->AsFloat(), v)) link_.Field()->SetAsFloat(v);
}

void ToxCustomDBNumEdit::Change() {
    // The link is marked modified before the base class reformats the text.
    if (link_.DataSource() && link_.Field()) link_.SetModified();
    const int caret = SelStart();
    const int dec = Text().indexOf(Decimalseparator());
    // For example, with text 12,34 the comma is at 2, so caret 3 or 4 lies among the decimals;
    // that caret is put back after the base Change may have moved it.
    const bool entreDecimais = dec >= 0 && caret > dec && caret <= dec + DecimalFigures();
    // Taken before the base Change runs, since it is that call which may set formatting.
    const bool digitado = !formatting() && !recusando;
    TNumberEdit::Change();
    if (!Text().isEmpty() && entreDecimais && !formatting()) SetSelStart(caret);
    // A typed number the field cannot hold is refused before anything is
    // stored: the message, and the edit as it was before the key.
    if (!digitado || !link_.Field()) return;
    recusando = true;
    try {
        if (!AceitaValor(Value())) {
            SetValue(antesDaTecla.Valor);
            SetSelStart(antesDaTecla.Caret);
        }
    } catch (...) {
        recusando = false;
        throw;
    }
    recusando = false;
}

bool ToxCustomDBNumEdit::AceitaValor(double v) {
    String msg;
    // A float field is measured with the design decimals, not with the decimals currently shown.
    if (!link_.Field() || cabeNoCampo(link_.Field(), DesignDecimalFigures(), v, msg)) return true;
    mostraErro(msg);
    return false;
}

void ToxCustomDBNumEdit::KeyPress(QChar& Key) {
    // A typed point becomes the comma that this edit uses as its decimal separator.
    if (Key == QLatin1Char('.') && Decimalseparator() == QLatin1Char(',')) Key = QLatin1Char(',');
    // Saved before the base KeyPress can change the value or the caret.
    antesDaTecla = {Value(), SelStart()};
    TNumberEdit::KeyPress(Key);
}

void ToxCustomDBNumEdit::DoExit() {
    // The field is written only if it holds a different number.
    if (link_.DataSource() && link_.Field() && campoDifere()) {
        const double v = Value();
        try {
            if (!link_.Editing()) link_.Edit();
            link_.Field()->SetAsFloat(v);
        } catch (...) {
            // Going into edit mode reloaded the old value: the edit shows the
            // number the field refused and stays modified, so that posting
            // tries it again and fails the same way instead of storing the old one.
            SetValue(v);
            link_.SetModified();
            // The base exit handling runs on both the failing path and the normal one.
            TNumberEdit::DoExit();
            throw;
        }
    }
    TNumberEdit::DoExit();
}

// ---------------------------------------------------------------- edit with the calculator button

QImage GlyphDBNumEd() {
    // A 16-colour calculator: grey body, white display, black keys.
    QImage img(11, 12, QImage::Format_ARGB32);
    // On the 11 by 12 image, the keys are a 3 by 3 grid of dots at x 2, 5, 8 and y 5, 7, 9.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(0, 0, 10, 11);
    p.fillRect(2, 2, 7, 2, QColor(255, 255, 255));
    for (int linha = 0; linha < 3; ++linha)
        for (int coluna = 0; coluna < 3; ++coluna) p.fillRect(2 + coluna * 3, 5 + linha * 2, 1, 1, QColor(0, 0, 0));
    return img;
}

ToxDBCNumberEdit::ToxDBCNumberEdit(classes::TComponent* AOwner) : ToxCustomDBNumEdit(AOwner) {
    EnsureQtApplication();
    // With no screen, 800 by 600 is assumed; on 1920 by 1080 the calculator's default position is
    // 870, 395.
    const QSize tela = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(800, 600);
    CalcLeft = tela.width() / 2 - 90;
    CalcTop = tela.height() / 2 - 145;

    painel_ = new TPanel(this);
    painel_->SetParent(this);
    painel_->BevelOuter = bvNone;
    // The panel is at least 17 pixels wide.
    painel_->SetBounds(0, 0, std::max(larguraBarraRolagem() + 4, 17), 17);
    painel_->SetControlStyle(painel_->ControlStyle() | csReplicatable);

    botao_ = new TOxSpeedButton(this);
    botao_->SetParent(painel_);
    botao_->SetBounds(0, 0, std::max(larguraBarraRolagem(), 15), 17);
    botao_->SetCaption(String());
    botao_->SetFlat(false);
    botao_->SetCanBeFocused(false);
    TBitmap glifo;
    glifo.Image = GlyphDBNumEd();
    botao_->SetGlyph(&glifo);
    botao_->SetControlStyle(botao_->ControlStyle() | csReplicatable);
    botao_->OnClick = [this](TObject*) { AbreCalculadora(); };
    Layout();
}

bool ToxDBCNumberEdit::ButtonVisible() const { return botao_->Visible(); }

void ToxDBCNumberEdit::SetButtonVisible(bool v) {
    painel_->SetVisible(v);
    botao_->SetVisible(v);
    // A hidden button takes no width, so the text runs to the client edge.
    painel_->SetWidth(v ? 17 : 0);
    botao_->SetWidth(v ? 15 : 0);
    Layout();
    Repaint();
}

bool ToxDBCNumberEdit::ButtonEnabled() const { return botao_->Enabled(); }

void ToxDBCNumberEdit::SetButtonEnabled(bool v) { botao_->SetEnabled(v); }

void ToxDBCNumberEdit::Layout() {
    // A Layout call made while another is running returns at once.
    if (dispondo) return;
    dispondo = true;
    const bool borda = BorderStyle == bsSingle;
    const int bw = botao_->Width();
    // A 3D single border takes 4 more pixels; for example, Width 100 with a 15-pixel button puts
    // the panel at 81.
    const int esquerda = borda && Ctl3D ? Width() - bw - 4 : Width() - bw;
    painel_->SetBounds(esquerda, 0, bw, ClientHeight());
    botao_->SetBounds(0, borda ? 0 : -1, bw, borda ? painel_->Height() : painel_->Height() + 1);
    const int margem = borda ? 0 : 2;
    // The text ends 2 pixels before the panel, or before the client edge when the button is
    // hidden; percent format takes 3 more.
    int direita = (ButtonVisible() ? painel_->Left() : ClientWidth()) - 2;
    if (NumericFormat() == nfPercent) direita -= 3;
    textRect_ = QRect(QPoint(margem, margem), QPoint(direita, ClientHeight() + 1));
    if (QWidget* w = peerOrNull()) {
        // The text stops where the button begins.
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setTextMargins(0, 0, std::max(0, w->width() - direita), 0);
    }
    dispondo = false;
}

void ToxDBCNumberEdit::SetBounds(int left, int top, int width, int height) {
    ToxCustomDBNumEdit::SetBounds(left, top, width, height);
    // Layout runs only once the button exists.
    if (botao_) Layout();
}

void ToxDBCNumberEdit::UpdatePeer() {
    ToxCustomDBNumEdit::UpdatePeer();
    Layout();
}

void ToxDBCNumberEdit::Loaded() {
    ToxCustomDBNumEdit::Loaded();
    // Measured again after reading, since the stream may have set another width.
    botao_->SetWidth(std::max(larguraBarraRolagem(), 15));
    Layout();
}

void ToxDBCNumberEdit::KeyPress(QChar& Key) {
    // Without a parent, typing is ignored.
    if (!Parent()) return;
    ToxCustomDBNumEdit::KeyPress(Key);
}

void ToxDBCNumberEdit::Change() {
    if (!Parent()) return;
    ToxCustomDBNumEdit::Change();
}

void ToxDBCNumberEdit::DoEnter() {
    if (!Parent()) return;
    // The edit becomes read-only when the dataset cannot be modified.
    if (data::TDataSet* ds = DataLink().DataSet()) SetReadOnly(!ds->CanModify());
    ToxCustomDBNumEdit::DoEnter();
}

void ToxDBCNumberEdit::AbreCalculadora() {
    auto* calc = new ToxCalculator(Application);
    bool mudou = false;
    try {
        calc->SetCaption(CalcCaption);
        QPoint origem(Left(), Top());
        if (QWidget* w = peerOrNull()) origem = w->mapToGlobal(QPoint(0, 0));
        calc->SetLeft(origem.x() - 4);
        calc->SetTop(origem.y() + Height() - 2);
        // The calculator's display takes this edit's decimal settings and value.
        calc->NumberEdit1->SetDecimalFigures(DecimalFigures());
        calc->NumberEdit1->ForceLimitedDecimals = ForceLimitedDecimals;
        calc->NumberEdit1->LockDecimalFigures = LockDecimalFigures;
        calc->NumberEdit1->SetValue(Value());
        // AceitaValor shows its own message for a result the field cannot hold, and the value then
        // stays as it was.
        if (calc->ShowModal() == mrOk && AceitaValor(calc->NumberEdit1->Value())) {
            // Compared before SetValue overwrites the value.
            mudou = !FloatIgual(calc->NumberEdit1->Value(), Value());
            SetValue(calc->NumberEdit1->Value());
            SelectAll();
        }
    } catch (...) {
        delete calc;
        throw;
    }
    delete calc;
    if (CanFocus()) SetFocus();
    // AlteradoPelaCalculadora is called only after the form is deleted and focus is back, and only
    // when the value changed.
    if (mudou) AlteradoPelaCalculadora();
}

void RegistraClassesDBNumEdit() {
    // The static initializer runs once, so later calls do nothing.
    static const bool feito = [] {
        // The base edit's properties are registered first.
        RegistraClassesNumedit();
        using namespace ui::published;
        using classes::RegisterProperty;
        PublicaLigacaoDados<ToxCustomDBNumEdit>();
        {
            using C = ToxDBCNumberEdit;
            const auto* cls = C::StaticClassInfo();
            RegisterProperty(cls, Str<C>(QStringLiteral("CalcCaption"), &C::CalcCaption));
            RegisterProperty(cls, Int<C>(QStringLiteral("CalcLeft"), &C::CalcLeft));
            RegisterProperty(cls, Int<C>(QStringLiteral("CalcTop"), &C::CalcTop));
            RegisterProperty(cls, Enum<C>(QStringLiteral("CalcPosition"), QStringLiteral("TCalcPosition"),
                                          QStringList{QStringLiteral("cpCenter"), QStringLiteral("cpCoordinates")},
                                          &C::CalcPosition));
            RegisterProperty(cls, Bool<C>(QStringLiteral("ButtonVisible"), &C::ButtonVisible, &C::SetButtonVisible));
            RegisterProperty(cls, Bool<C>(QStringLiteral("ButtonEnabled"), &C::ButtonEnabled, &C::SetButtonEnabled));
        }
        return true;
    }();
    (void)feito;
}
