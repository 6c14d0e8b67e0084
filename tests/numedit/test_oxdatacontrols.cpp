// The shared behaviour of the data-aware controls, seen through the framework's
// number control driven by real widgets: focus events, the record-modified
// message, last values and the future-date limit without a parameter source.
#include "data/DBClient.h"
#include "framework/controls/cOxDataControls.h"
#include "framework/services/cOxFields.h"
#include "framework/services/cUtilDialogos.h"
#include "rtl/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/MsgCtrls.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(", ").toStdString(); }

using namespace ui;

namespace {

class FormaDeTeste : public TForm {
    OX_OBJECT(FormaDeTeste, TForm)
public:
    using TForm::TForm;
};

class DataControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        if (!Application) app_ = std::make_unique<TApplication>();
        RegistraClassesOxDataControls();
        form = new FormaDeTeste(nullptr);
        form->SetBounds(0, 0, 300, 200);
        ds = std::make_unique<data::TClientDataSet>();
        ds->FieldDefs().Add("SALDO", data::ftFloat);
        ds->CreateDataSet();
        ds->Append();
        ds->FieldByName("SALDO")->SetAsFloat(10);
        ds->Post();
        src = new data::TDataSource(form);
        src->SetDataSet(ds.get());

        num = new TOxDBNumEdit(form);
        num->SetName("NumSaldo");
        num->SetParent(form);
        num->SetBounds(10, 10, 120, 18);
        num->BeginLoading();
        num->Loaded();
        num->SetDataSource(src);
        num->SetDataField("SALDO");
        outro = new ToxEdit(form);
        outro->SetParent(form);
        outro->SetBounds(10, 40, 120, 21);

        mensagens = AddPostedMessageHandler([this](TCustomForm* alvo, const TPostedMessage& m) {
            if (alvo == form && m.Msg == WM_REGISTROALTERADO) ++registroAlterado;
        });
        num->Foco().OnBeforeEnter = [this](TObject*) { log << "BeforeEnter"; };
        num->OnEnter = [this](TObject*) { log << "Enter"; };
        num->Foco().OnAfterEnter = [this](TObject*) { log << "AfterEnter"; };
        num->Foco().OnBeforeExit = [this](TObject*) { log << "BeforeExit"; };
        num->OnExit = [this](TObject*) { log << "Exit"; };
        num->Foco().OnAfterExit = [this](TObject*) { log << "AfterExit"; };

        form->Show();
        janela = form->Handle();
        janela->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override {
        RemovePostedMessageHandler(mensagens);
        delete form;
    }

    void foca(TWinControl* c) {
        c->SetFocus();
        QApplication::processEvents();
    }
    void tecla(char c) { QTest::keyClick(janela->windowHandle(), c); }
    QString ultimo() {
        rtl::Variant v;
        LeUltimoValor("FormaDeTeste", "NumSaldo", v);
        return v.AsString();
    }

    FormaDeTeste* form = nullptr;
    QWidget* janela = nullptr;
    std::unique_ptr<data::TClientDataSet> ds;
    data::TDataSource* src = nullptr;
    TOxDBNumEdit* num = nullptr;
    ToxEdit* outro = nullptr;
    int mensagens = 0, registroAlterado = 0;
    QStringList log;
    ScopedScriptedDialogs dlg;
    std::unique_ptr<TApplication> app_;
};

TEST_F(DataControlsTest, FocusEventsInOrderAndNoLastValueWithoutAChange) {
    ASSERT_EQ(Screen->ActiveForm(), form);
    foca(num);
    foca(outro);
    EXPECT_EQ(log, QStringList({"BeforeEnter", "Enter", "AfterEnter", "BeforeExit", "Exit", "AfterExit"}));
    EXPECT_EQ(ultimo(), "");
    EXPECT_EQ(registroAlterado, 0);
    EXPECT_EQ(ds->State(), data::dsBrowse);
}

TEST_F(DataControlsTest, TypedValueSendsTheMessageAndIsRemembered) {
    foca(num);
    EXPECT_EQ(num->Text(), "10,00");
    tecla('7');  // over the whole text
    EXPECT_EQ(registroAlterado, 1);
    EXPECT_FALSE(num->ActOnEnter);  // the control never moves the focus itself
    EXPECT_TRUE(num->Modificado());
    tecla(',');
    tecla('5');
    EXPECT_EQ(registroAlterado, 3);
    foca(outro);
    EXPECT_EQ(ultimo(), "7,50");
    EXPECT_FALSE(num->Modificado());
    EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), 7.5);
}

TEST_F(DataControlsTest, SeparatorsWithoutDecimalsAreSwallowed) {
    num->SetDecimalFigures(0);
    foca(num);
    num->SetSelStart(1);
    QApplication::processEvents();
    tecla(',');
    tecla('.');
    EXPECT_EQ(num->Text(), "10");
    EXPECT_EQ(registroAlterado, 0);
    QTest::keyClick(janela->windowHandle(), Qt::Key_Delete);
    EXPECT_EQ(registroAlterado, 1);
    EXPECT_EQ(num->Text(), "1");
}

TEST_F(DataControlsTest, FutureDateLimitWithoutParameterSourceIsNone) {
    rtl::ScopedFakeClock relogio(46000.5);
    CarregaLimiteDataFutura();
    EXPECT_EQ(ModoLimiteDataFutura().AsString(), "N");
    EXPECT_DOUBLE_EQ(DataLimiteDataFutura().AsDouble(), 46000);
}

TEST_F(DataControlsTest, RoutinesReadTheBindingByName) {
    data::TDataSource* fonte = nullptr;
    QString campo;
    GetDataSourceDataField(num, fonte, campo);
    EXPECT_EQ(fonte, src);
    EXPECT_EQ(campo, "SALDO");
    GetDataSourceDataField(outro, fonte, campo);
    EXPECT_EQ(fonte, nullptr);
    EXPECT_EQ(campo, "");
    EXPECT_TRUE(ProtegeCampoControle(num, rtl::Variant(3.0)));
    EXPECT_FALSE(ProtegeCampoControle(outro, rtl::Variant(3.0)));
    AbreFechaDataSetsControles(form, true);  // already open: left alone
    EXPECT_TRUE(ds->Active());
    // A closed dataset behind a control is opened; this one has no provider to open from.
    ds->Close();
    EXPECT_THROW(AbreFechaDataSetsControles(form, true), rtl::Exception);
    AbreFechaDataSetsControles(form, false);
    EXPECT_FALSE(ds->Active());
}

TEST_F(DataControlsTest, CalculatorChangeIsRememberedOnExit) {
    foca(num);
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != janela) {
                w->activateWindow();
                QApplication::processEvents();
                QTest::keyClick(w->windowHandle(), '*');
                QTest::keyClick(w->windowHandle(), '3');
                QTest::keyClick(w->windowHandle(), Qt::Key_Return);
                return;
            }
    });
    num->Button()->Click();
    EXPECT_EQ(num->Text(), "30,00");
    EXPECT_TRUE(num->Modificado());
    janela->activateWindow();
    QApplication::processEvents();
    foca(outro);
    EXPECT_EQ(ultimo(), "30,00");
}

}  // namespace
