// The rich edit, its data-aware form and the editor window, driven as a user
// drives them: keys through the window system, menu items and tool buttons
// clicked, dialogs answered by the scripted service.
#include "CaixasMensagem.h"
#include "EntradaJanela.h"
#include "LibreOffice.h"
#include "VoltaRtf.h"
#include "data/DBClient.h"
#include "framework/controls/cDBRichEdit.h"
#include "framework/forms/uFormEditRich2.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxFields.h"
#include "framework/services/cUtilPropriedades.h"
#include "framework/services_ui/cUtilJanelas.h"
#include "richtext/Rtf.h"
#include "rtl/Clock.h"
#include "ui/MsgCtrls.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>

using namespace ui;

namespace {

// A key pressed and released through the window system, with the text it types.
void Tecla(QWidget* alvo, int tecla, const QString& texto = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Forwards unchanged to TeclaJanela. Every key press and release in this file passes through
    // here, so a key reaches the widget the same way a real one would, including any shortcut and
    // focus handling on the way.
    teste::TeclaJanela(alvo, tecla, texto, mods);
}

void Digita(QWidget* alvo, const QString& texto) {
    // Each character is sent with the key code of its upper-case form and the character itself as
    // the text. For example 'x' goes as Qt::Key_X with text "x", and a space as Qt::Key_Space. A
    // letter such as 'ç' sends the code of 'Ç'.
    for (QChar c : texto) Tecla(alvo, c.toUpper().unicode(), QString(c));
}

// A dataset with a key, a BLOB for rich text and a title, one row per text.
class Dados : public data::TClientDataSet {
    OX_OBJECT(Dados, data::TClientDataSet)
public:
    // Defines ID, OBS (a BLOB) and NOTA (a memo), then appends one row per entry of `textos`. IDs
    // count up from 1, and NOTA is left empty in every row. The display labels matter elsewhere:
    // "(Observação)" is what an edit shows before its memo is loaded, and the editor's caption
    // ends in the field's label.
    explicit Dados(const QList<QByteArray>& textos) : data::TClientDataSet(nullptr) {
        FieldDefs().Add("ID", data::ftInteger);
        FieldDefs().Add("OBS", data::ftBlob);
        FieldDefs().Add("NOTA", data::ftMemo);
        CreateDataSet();
        FieldByName("OBS")->SetDisplayLabel("Observação");
        FieldByName("NOTA")->SetDisplayLabel("Nota");
        int id = 1;
        for (const QByteArray& t : textos) {
            Append();
            FieldByName("ID")->SetAsInteger(id++);
            static_cast<data::TBlobField*>(FieldByName("OBS"))->SetAsBytes(t);
            Post();
        }
        // Moves back to the first row, so a control bound afterwards starts on the first text (ID
        // 1).
        First();
    }
    // The cast holds because OBS is created as ftBlob in the constructor.
    data::TBlobField* Obs() { return static_cast<data::TBlobField*>(FieldByName("OBS")); }
};

// Passes plain text through the RTF writer, so each fixture record holds RTF that the reader gives
// back as exactly that text (for example "primeiro texto").
QByteArray RtfDe(const QString& texto) {
    QTextDocument d;
    d.setPlainText(texto);
    return richtext::DocumentoParaRtf(d);
}

class RichBase : public ::testing::Test {
protected:
    // Every fixture in this file builds on this SetUp: an application object, the fake clock and
    // the posted-message listener are all in place before any form is made.
    void SetUp() override {
        EnsureQtApplication();
        // An application object is created only when none exists yet. It is kept in `app_`, so it
        // lives as long as the fixture.
        if (!Application) app_ = std::make_unique<TApplication>();
        // From here on, date and time come from `relogio`. That is how the status-bar test
        // predicts the exact date and time shown.
        rtl::SetClock(&relogio);
        // Each posted WM_REGISTROALTERADO adds its target form to `registros`. Tests clear the
        // list just before typing and then count one entry per key press, including keys the edit
        // drops.
        mensagens = AddPostedMessageHandler([this](TCustomForm* alvo, const TPostedMessage& m) {
            if (m.Msg == WM_REGISTROALTERADO) registros << alvo;
        });
    }
    void TearDown() override {
        // The handler is removed first, so no message posted while forms are being deleted below
        // reaches a fixture that is going away.
        RemovePostedMessageHandler(mensagens);
        // The editor is reused between calls; each test starts without one.
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (Screen->Forms(i)->InheritsFrom("TFormEditRich") || Screen->Forms(i)->InheritsFrom("TRichFloatBar"))
                delete Screen->Forms(i);
        // Puts the program's real clock back for whatever runs next.
        rtl::SetClock(nullptr);
    }
    // One record (ID 1, NOME "antigo") whose text field holds `tamanho` characters.
    static std::unique_ptr<data::TClientDataSet> UmRegistro(int tamanho) {
        // The field size is `tamanho` characters, and "antigo" takes 6 of them. The too-long cases
        // below type past that size (10 or 80) to make writing the field fail.
        auto d = std::make_unique<data::TClientDataSet>(nullptr);
        d->FieldDefs().Add("ID", data::ftInteger);
        d->FieldDefs().Add("NOME", data::ftString, tamanho);
        d->CreateDataSet();
        d->Append();
        d->FieldByName("ID")->SetAsInteger(1);
        d->FieldByName("NOME")->SetAsString("antigo");
        d->Post();
        return d;
    }
    void Ativa(TCustomForm* f) {
        // Shows the form, asks the window system to activate it, and lets the activation events
        // run. The check then confirms the form really became active, because key routing and
        // focus-leave handling in these tests depend on it.
        f->Show();
        f->Handle()->activateWindow();
        QCoreApplication::processEvents();
        ASSERT_EQ(Screen->ActiveForm(), f);
    }
    // Installed as the program's clock in SetUp and removed in TearDown. Advance moves it on by
    // hand.
    rtl::FakeClock relogio;
    // Scripted dialogs: queued answers, fonts and file names are consumed in order as dialogs
    // open, and every message shown is recorded for checking.
    ScopedScriptedDialogs dialogos;
    // The forms that received WM_REGISTROALTERADO, in the order the messages arrived.
    QList<TCustomForm*> registros;
    // Handle returned by AddPostedMessageHandler. TearDown needs it to remove the same handler.
    int mensagens = 0;
    std::unique_ptr<TApplication> app_;
};

// A form holding a data-aware rich edit bound to OBS.
class RichDados : public RichBase {
protected:
    // Two records, "primeiro texto" and "segundo". The data source and the edit are created with
    // `form` as their owner, and the edit also as its child control. The edit is not bound yet:
    // each test calls Liga with its own auto-display setting.
    void SetUp() override {
        RichBase::SetUp();
        ds = std::make_unique<Dados>(QList<QByteArray>{RtfDe("primeiro texto"), RtfDe("segundo")});
        fonte = new data::TDataSource(form.get());
        fonte->SetDataSet(ds.get());
        form->SetBounds(0, 0, 400, 300);
        edit = new ToxDBRichEdit(form.get());
        edit->SetBounds(0, 0, 400, 300);
        edit->SetParent(form.get());
    }
    void Liga(bool autoDisplay) {
        // Auto-display is set before the data source and field are given, so the first record
        // shown already follows that setting.
        edit->SetAutoDisplay(autoDisplay);
        edit->SetDataSource(fonte);
        edit->SetDataField("OBS");
        // The form is activated and the edit focused before a test types. Until then, keys would
        // reach no bound control.
        Ativa(form.get());
        edit->SetFocus();
        QCoreApplication::processEvents();
    }
    // Owns the data source and the edit. `ds` is held separately because the dataset is not a
    // child of the form.
    std::unique_ptr<TForm> form = std::make_unique<TForm>();
    std::unique_ptr<Dados> ds;
    data::TDataSource* fonte = nullptr;
    ToxDBRichEdit* edit = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- the pop-up menu

TEST_F(RichBase, PopupMenuHasTheItemsOfTheTableInOrder) {
    // The edit is created with `form` as its owner and never given a parent. Building the pop-up
    // menu does not need a shown window.
    TForm form;
    auto* e = new ToxCustomRichEdit(&form);
    ASSERT_NE(e->MenuPopup(), nullptr);
    TMenuItem* raiz = e->MenuPopup()->Items();
    struct Esperado {
        const char *caption, *nome;
        int tag;
    };
    // Captions, component names and tags in menu order. The two separators are named Item3 and
    // Item5 after their positions, and only the three style items carry a non-zero tag (1 to 3).
    const Esperado esperado[] = {{"&Negrito", "mi_Negrito", 1},     {"&Itálico", "mi_Italico", 2},
                                 {"&Sublinhado", "mi_Sublinhado", 3}, {"-", "Item3", 0},
                                 {"&Fontes", "mi_Fontes", 0},         {"-", "Item5", 0},
                                 {"&Barra Flutuante", "mi_FloatBar", 0}};
    // Exactly seven entries. An extra or missing item fails here, before any entry is compared.
    ASSERT_EQ(raiz->Count(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(raiz->Items(i)->Caption, QString::fromUtf8(esperado[i].caption));
        EXPECT_EQ(raiz->Items(i)->Name(), QString::fromUtf8(esperado[i].nome));
        EXPECT_EQ(raiz->Items(i)->Tag(), esperado[i].tag);
    }
    // The built menu is also the one installed as the control's context menu.
    EXPECT_EQ(e->PopupMenu(), e->MenuPopup());
    // The menu is owned by the edit's owner form, not by the edit.
    EXPECT_EQ(e->MenuPopup()->Owner(), &form);
    EXPECT_EQ(e->ItemPopup("MI_NEGRITO"), raiz->Items(0));  // found without regard to case
}

TEST_F(RichBase, StyleItemsToggleTheSelectionAndFollowIt) {
    TForm form;
    form.SetBounds(0, 0, 300, 200);
    auto* e = new ToxCustomRichEdit(&form);
    e->SetParent(&form);
    int avisos = 0;
    e->OnoxSelectionChange = [&](classes::TObject*) { ++avisos; };
    // In "um dois", start 3 and length 4 select "dois".
    e->SetText("um dois");
    e->SetSelStart(3);
    e->SetSelLength(4);
    const struct {
        const char* item;
        TFontStyles estilo;
    } casos[] = {{"mi_Negrito", fsBold}, {"mi_Italico", fsItalic}, {"mi_Sublinhado", fsUnderline}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.item);
        TMenuItem* mi = e->ItemPopup(c.item);
        // Each click toggles its style: the first sets the style on the selection and checks the
        // item, the second clears both.
        mi->Click();
        EXPECT_TRUE(mi->Checked);
        EXPECT_TRUE(e->SelAttributes().Style() & c.estilo);
        mi->Click();
        EXPECT_FALSE(mi->Checked);
        EXPECT_FALSE(e->SelAttributes().Style() & c.estilo);
    }
    // Makes "dois" bold again for the checks on moving the caret.
    e->ItemPopup("mi_Negrito")->Click();
    // Moving into plain text unchecks the item; back into the bold word checks it.
    e->SetSelStart(1);
    EXPECT_FALSE(e->ItemPopup("mi_Negrito")->Checked);
    // Position 5 is inside "dois" (positions 3 to 6). The item checks again because the caret is
    // back in bold text.
    e->SetSelStart(5);
    EXPECT_TRUE(e->ItemPopup("mi_Negrito")->Checked);
    // Moving the selection raised OnoxSelectionChange at least once. That event is what keeps the
    // items in step with the caret.
    EXPECT_GT(avisos, 0);
    // A disabled edit disables and unchecks every item when the menu opens.
    e->SetEnabled(false);
    // Called directly, the way opening the menu would call it.
    e->HabilitaItensPopup(e->MenuPopup());
    for (int i = 0; i < e->MenuPopup()->Items()->Count(); ++i) {
        EXPECT_FALSE(e->MenuPopup()->Items()->Items(i)->Enabled);
        EXPECT_FALSE(e->MenuPopup()->Items()->Items(i)->Checked);
    }
}

TEST_F(RichBase, FontsItemGivesTheSelectionTheConfirmedFont) {
    TForm form;
    auto* e = new ToxCustomRichEdit(&form);
    // The whole text "abc" is selected, so every character must take the chosen font.
    e->SetText("abc");
    e->SelectAll();
    TFont escolhida;
    escolhida.Name = "Courier New";
    escolhida.SetSize(16);
    escolhida.Style = fsItalic;
    escolhida.Color = clRed;
    // Queued before the click. The font dialog that mi_Fontes opens takes this font as if the user
    // had confirmed it.
    dialogos.dialogs.FontsToPick.push_back(&escolhida);
    // Name, size, style and colour must all reach the selection, not just the family.
    e->ItemPopup("mi_Fontes")->Click();
    EXPECT_EQ(e->SelAttributes().Name(), "Courier New");
    EXPECT_EQ(e->SelAttributes().Size(), 16);
    EXPECT_EQ(e->SelAttributes().Style(), TFontStyles(fsItalic));
    EXPECT_EQ(e->SelAttributes().Color(), clRed);
}

TEST_F(RichBase, FloatingBarIsSharedFollowsTheSelectionAndUnchecksOnClose) {
    TForm form;
    form.SetBounds(0, 0, 300, 200);
    auto* e = new ToxCustomRichEdit(&form);
    e->SetParent(&form);
    // "negrito e normal" is 16 characters. The first 7, "negrito", become bold at size 14 before
    // the bar exists, so the bar must read the current format when it opens.
    e->SetText("negrito e normal");
    e->SetSelStart(0);
    e->SetSelLength(7);
    e->SelAttributes().SetStyle(fsBold);
    e->SelAttributes().SetSize(14);
    e->ItemPopup("mi_FloatBar")->Click();
    TRichFloatBar* barra = e->BarraFlutuante();
    ASSERT_NE(barra, nullptr);
    EXPECT_EQ(barra->Caption(), "RichFloatBar");
    // The bold button shows as pressed and the size box shows "14": the bar takes its state from
    // the edit's selection.
    EXPECT_TRUE(barra->Linha.Sb_Negrito->SpeedButtonOptions.Down);
    EXPECT_EQ(barra->Linha.Cb_FontSize->Text(), "14");
    EXPECT_TRUE(barra->Linha.Cb_Fonte->Items().size() > 0);
    // A picture of the bar kept for inspection. It checks nothing.
    barra->RenderToImage().save(teste::PastaSaida("barra") + "/barra.png");
    // A second edit takes the open bar instead of a new one.
    auto* e2 = new ToxCustomRichEdit(&form);
    e2->ItemPopup("mi_FloatBar")->Click();
    EXPECT_EQ(e2->BarraFlutuante(), barra);
    // Binds the shared bar back to the first edit after the second one took it.
    barra->SetRichEdit(e);
    // The bar's buttons act on the edit's selection.
    e->SetSelStart(10);
    e->SetSelLength(6);
    EXPECT_FALSE(barra->Linha.Sb_Negrito->SpeedButtonOptions.Down);
    barra->Linha.Sb_Italico->Click();
    EXPECT_TRUE(e->SelAttributes().Style() & fsItalic);
    barra->Linha.Sb_AlCentro->Click();
    EXPECT_EQ(e->Paragraph().Alignment(), taCenter);
    // Escolhe gives the size box a value as if it were picked. A value that is not a number raises
    // EConvertError instead of changing the size.
    barra->Linha.Cb_FontSize->Escolhe("20");
    EXPECT_EQ(e->SelAttributes().Size(), 20);
    EXPECT_THROW(barra->Linha.Cb_FontSize->Escolhe("vinte"), rtl::EConvertError);
    // Closing unchecks the item and frees the bar.
    barra->Close();
    EXPECT_FALSE(e->ItemPopup("mi_FloatBar")->Checked);
    // The bar is freed only after pending events run. BarraFlutuante becomes null only once
    // processEvents has been called.
    QCoreApplication::processEvents();
    EXPECT_EQ(e->BarraFlutuante(), nullptr);
}

// ---------------------------------------------------------------- the data-aware edit

TEST_F(RichDados, BlobWithoutAutoDisplayShowsTheLabelUntilEnterAndTypingDoesNothing) {
    // Without auto-display, a BLOB field shows its display label in parentheses and the memo stays
    // unloaded.
    Liga(false);
    QWidget* w = edit->Handle();
    EXPECT_EQ(edit->Text(), "(Observação)");
    EXPECT_FALSE(edit->MemoCarregado());
    // Clears the list so only the key presses below are counted.
    registros.clear();
    // Neither key changes the text or starts an edit, yet each one still posts a notice to the
    // active form.
    Digita(w, "xy");
    EXPECT_EQ(edit->Text(), "(Observação)");
    EXPECT_EQ(ds->State(), data::dsBrowse);
    EXPECT_EQ(registros.size(), 2) << "every key press tells the active form, even a dropped one";
    // Return loads the memo in place of the label. It counts as a third key press reported.
    Tecla(w, Qt::Key_Return, "\r");
    EXPECT_EQ(edit->Text(), "primeiro texto");
    EXPECT_TRUE(edit->MemoCarregado());
    EXPECT_EQ(registros.size(), 3);
    for (TCustomForm* f : registros) EXPECT_EQ(f, form.get());
}

TEST_F(RichDados, DoubleClickOrAutoDisplayLoadsTheMemo) {
    Liga(false);
    EXPECT_FALSE(edit->MemoCarregado());
    // A double click loads the memo just as Return does.
    edit->DblClick();
    EXPECT_EQ(edit->Text(), "primeiro texto");
    edit->SetAutoDisplay(false);
    // With auto-display off again, moving to the next record shows the label instead of "segundo".
    ds->Next();
    EXPECT_EQ(edit->Text(), "(Observação)");
    // Turning auto-display back on loads the current record at once, without any key or click.
    edit->SetAutoDisplay(true);
    EXPECT_EQ(edit->Text(), "segundo");
    // Freeing the data source lets go of it.
    delete fonte;
    // The edit clears its data source and its text when the data source it was bound to is
    // destroyed.
    EXPECT_EQ(edit->DataSource(), nullptr);
    EXPECT_EQ(edit->Text(), "");
}

TEST_F(RichDados, TypingEditsTheRecordAndLeavingWritesRtfLibreOfficeReads) {
    Liga(true);
    QWidget* w = edit->Handle();
    EXPECT_EQ(edit->Text(), "primeiro texto");
    // While the record is only being browsed the edit is read-only. The first typed key has to put
    // the dataset into edit mode.
    EXPECT_TRUE(edit->ReadOnly());
    Tecla(w, Qt::Key_End);
    registros.clear();
    // Four keys: a space, 'ç', 'ã' and 'o'. Each one is reported, and the first one moves the
    // dataset to dsEdit.
    Digita(w, " ção");
    EXPECT_EQ(ds->State(), data::dsEdit);
    EXPECT_EQ(edit->Text(), "primeiro texto ção");
    EXPECT_EQ(registros.size(), 4);
    // Posting writes the edit's document into the BLOB as RTF.
    ds->Post();
    // What the field holds, as LibreOffice reads it.
    const QString txt = teste::LibreOfficeLe(ds->Obs()->AsBytes(), teste::PastaSaida("digitado") + "/campo.rtf",
                                             "txt:Text (encoded):UTF8", "txt");
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString lido = QString::fromUtf8(f.readAll());
    // A UTF-8 byte-order mark at the start of the converted file is dropped before comparing.
    if (lido.startsWith(QChar(0xFEFF))) lido.remove(0, 1);
    EXPECT_EQ(lido.trimmed(), "primeiro texto ção");
    // Another record shows its own text.
    ds->Next();
    // Moving to the next record replaces the document with that record's memo.
    EXPECT_EQ(edit->Text(), "segundo");
}

TEST_F(RichDados, EscapeDropsTheChangesOfTheRecord) {
    Liga(true);
    QWidget* w = edit->Handle();
    Digita(w, "zz");
    EXPECT_TRUE(edit->Text().contains("zz"));
    // Escape restores the text the record held before typing began.
    Tecla(w, Qt::Key_Escape, "\x1b");
    EXPECT_EQ(edit->Text(), "primeiro texto");
}

TEST_F(RichDados, DamagedRtfInTheFieldEmptiesTheEdit) {
    // An RTF whose groups are never closed, stored as the first record's memo.
    ds->Edit();
    ds->Obs()->SetAsBytes("{\\rtf1 quebrado {\\b sem fim");
    ds->Post();
    Liga(true);
    // When the memo cannot be read, the edit shows an empty text.
    EXPECT_EQ(edit->Text(), "");
}

namespace {

// Damaged memos whose saving, when they were found, read back as another
// document.
const QByteArray kMemosDanificados[] = {
    "{\\rtf1{\\x abc{\\f0 A{\\fonttbl{\\f0 Arial;}}}}r}",
    "{\\rtf1\\ansi\\deff0{\\folt\\pnf1{\\pntxtb \\'b7}}amrg\\cellx250{\\rtf1\n{\\*\\generator rd\\intbl ccc\\par "
    "\\intbl\\row \n{\\pnt\\f\\'B7\\tab}item two\\par\n\n\\pard{\\xtar .}}\\pa\n}\nr }",
};

// What a save of `memo` keeps, as the edit showing it would read it.
QString DocumentoSalvo(const QByteArray& memo, const ToxDBRichEdit* edit) {
    // Takes the edit's default font. Runs without a family of their own are then described with
    // the same family the shown document uses, so the two descriptions can be compared.
    QTextDocument salvo;
    salvo.setDefaultFont(edit->Document().defaultFont());
    // The same reader that loads an RTF into the edit, here filling a separate document.
    richtext::RtfParaDocumento(memo, salvo);
    return teste::DescreveDocumento(salvo);
}

}  // namespace

// Each damaged memo is shown as a save keeps it. An x typed and taken back
// and the record posted store what reads back to what was shown, and the
// record shown again shows the same.
TEST_F(RichDados, ADamagedMemoShowsTheDocumentASaveKeeps) {
    Liga(true);
    QWidget* w = edit->Handle();
    // Each damaged memo goes through the same steps: stored, shown, touched, posted and shown
    // again.
    for (const QByteArray& memo : kMemosDanificados) {
        SCOPED_TRACE(memo.toStdString());
        ds->First();
        // Stored in the first record, which the edit shows. With auto-display on, posting reloads
        // the memo into the edit.
        ds->Edit();
        ds->Obs()->SetAsBytes(memo);
        ds->Post();
        ASSERT_TRUE(edit->MemoCarregado());
        // The shown document is described before anything is typed. Both checks below compare
        // against this description.
        const QString mostrado = teste::DescreveDocumento(edit->Document());
        // Ctrl+End, "x" and Backspace leave the text as it was, but the document is marked as
        // changed and the dataset goes into edit mode. The post that follows therefore writes the
        // edit's document back into the field.
        Tecla(w, Qt::Key_End, {}, Qt::ControlModifier);
        Tecla(w, Qt::Key_X, "x");
        Tecla(w, Qt::Key_Backspace, "\b");
        ASSERT_EQ(ds->State(), data::dsEdit);
        ds->Post();
        // What was written, read the way the edit reads it, must describe the same document that
        // was shown.
        EXPECT_EQ(DocumentoSalvo(ds->Obs()->AsBytes(), edit).toStdString(), mostrado.toStdString());
        // Moving away and back loads the record again from what was just posted.
        ds->Next();
        ds->First();
        EXPECT_EQ(teste::DescreveDocumento(edit->Document()).toStdString(), mostrado.toStdString());
    }
}

TEST_F(RichDados, RightClickNeverPutsAReadOnlyDatasetIntoEdit) {
    Liga(true);
    // With the edit read-only, preparing the menu does not start an edit on the dataset.
    edit->SetoxReadOnly(true);
    edit->HabilitaItensPopup(edit->MenuPopup());
    EXPECT_EQ(ds->State(), data::dsBrowse);
    // A read-only dataset does not start an edit either, even when the edit itself allows changes.
    ds->SetReadOnly(true);
    edit->SetoxReadOnly(false);
    edit->HabilitaItensPopup(edit->MenuPopup());
    EXPECT_EQ(ds->State(), data::dsBrowse);
    // A dataset that may change goes into edit mode, keeping the selection.
    ds->SetReadOnly(false);
    // Start 3 and length 4 must survive the dataset going into edit mode. Reloading the record
    // would lose them.
    edit->SetSelStart(3);
    edit->SetSelLength(4);
    edit->HabilitaItensPopup(edit->MenuPopup());
    EXPECT_EQ(ds->State(), data::dsEdit);
    EXPECT_EQ(edit->SelStart(), 3);
    EXPECT_EQ(edit->SelLength(), 4);
    // Once the dataset is editable, the style items are enabled.
    EXPECT_TRUE(edit->ItemPopup("mi_Negrito")->Enabled);
}

// ---------------------------------------------------------------- the editor window

namespace {

class Editor : public RichBase {
protected:
    void SetUp() override {
        RichBase::SetUp();
        // One record, "texto inicial". The dataset is named "Cds". The data source belongs to
        // `dono`, the editor's owner, which is shown before any editor opens.
        ds = std::make_unique<Dados>(QList<QByteArray>{RtfDe("texto inicial")});
        ds->SetName("Cds");
        fonte = new data::TDataSource(dono.get());
        fonte->SetDataSet(ds.get());
        dono->SetBounds(0, 0, 500, 400);
        dono->Show();
    }
    TFormEditRich* Abre(const char* campo) {
        // ExibeEditorRich opens the editor window or reuses the one already open. The window is
        // then found by its class among the open forms, and is null if none is open.
        ExibeEditorRich(dono.get(), fonte, ds->FieldByName(campo));
        auto* f = dynamic_cast<TFormEditRich*>(ProcuraFormClasse(TFormEditRich::StaticClassInfo()));
        if (f) {
            // The editor is activated so keys typed in tests reach it and not the owner form.
            f->Handle()->activateWindow();
            QCoreApplication::processEvents();
        }
        return f;
    }
    // The editor opened on the OBS field once it holds `memo`.
    TFormEditRich* AbreMemo(const QByteArray& memo) {
        // The memo is stored and posted before the editor opens. The editor then loads it from the
        // field, not from a file.
        ds->Edit();
        ds->Obs()->SetAsBytes(memo);
        ds->Post();
        return Abre("OBS");
    }
    // One "." typed at the end of the text in the shown editor `f`, then OK.
    QByteArray PontoNoFimEOk(TFormEditRich* f, const QString& pasta) {
        // Ctrl+End puts the caret at the very end of the document, so "." is added after its last
        // character.
        QWidget* w = f->oxDBRichEdit->Handle();
        Tecla(w, Qt::Key_End, {}, Qt::ControlModifier);
        Tecla(w, Qt::Key_Period, ".");
        return OkESalva(f, pasta);
    }
    // The shown editor `f`'s picture saved in `pasta`, then OK: what the field then holds.
    QByteArray OkESalva(TFormEditRich* f, const QString& pasta) {
        // A fixed size makes the saved pictures comparable between runs.
        f->SetBounds(0, 0, 520, 480);
        QCoreApplication::processEvents();
        f->Handle()->grab().save(pasta + "/editor.png");
        // Queued before the click: closing with changes asks whether to save, and this answer is
        // OK.
        dialogos.dialogs.Answers.push_back(mrOk);
        teste::CliqueJanela(f->Bo_Fechar);
        // After saving, the editor puts the dataset into edit mode again. Cancel leaves the posted
        // value as the field's content.
        ds->Cancel();
        return ds->Obs()->AsBytes();
    }
    std::unique_ptr<TForm> dono = std::make_unique<TForm>();
    std::unique_ptr<Dados> ds;
    data::TDataSource* fonte = nullptr;
};

}  // namespace

TEST_F(Editor, OpensOnTheFieldAndIsReusedForAnotherField) {
    // Opens on OBS. The field's label "Observação" goes into the caption after the dataset's empty
    // title.
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Caption(), " - Observação");  // the dataset has no title
    EXPECT_EQ(f->oxDBRichEdit->Text(), "texto inicial");
    // Opening the editor starts an edit on a dataset that allows one.
    EXPECT_EQ(ds->State(), data::dsEdit);
    EXPECT_TRUE(f->Handle()->isVisible());
    EXPECT_FALSE(f->IsModal());
    EXPECT_EQ(f->Handle()->parentWidget(), dono->Handle()) << "the editor stays above its owner";
    // The expected client area of the editor as it first opens.
    EXPECT_EQ(f->ClientWidth(), 438);
    EXPECT_EQ(f->ClientHeight(), 305);
    // Fechar hides the window but keeps it. The next Abre finds the same object and binds it to
    // the other field.
    f->Fechar();
    EXPECT_FALSE(f->Handle()->isVisible());
    auto* g = Abre("NOTA");
    EXPECT_EQ(g, f);
    // The reused editor is now bound to NOTA, and its caption follows that field's label.
    EXPECT_EQ(g->oxDBRichEdit->DataField(), "NOTA");
    EXPECT_EQ(g->Caption(), " - Nota");
}

// The window made larger by the window system, then smaller again: the text
// fills what the menu, the status bar and the panel of "Fechar" leave of it.
TEST_F(Editor, ResizingTheWindowResizesTheTextBetweenTheMenuAndTheBottomBars) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    QWidget* janela = f->Handle();
    const QString pasta = teste::PastaSaida("editor_redimensionado");
    janela->grab().save(pasta + "/antes.png");
    // First larger than the starting size, then smaller again. The layout has to follow in both
    // directions.
    for (const QSize tamanho : {QSize(900, 600), QSize(600, 420)}) {
        SCOPED_TRACE(tamanho.width());
        janela->resize(tamanho);
        QCoreApplication::processEvents();
        ASSERT_EQ(janela->size(), tamanho);
        const QRect texto = f->oxDBRichEdit->Handle()->geometry();
        const QRect status = f->StatusBar->Handle()->geometry();
        const QRect baixo = f->Pn_Bottom->Handle()->geometry();
        // The button sits inside the bottom panel, so its top-left corner is mapped into window
        // coordinates before the containment check.
        const QRect fechar(f->Bo_Fechar->Handle()->mapTo(janela, QPoint(0, 0)), f->Bo_Fechar->Handle()->size());
        // Taken as the tallest visible direct child of the window, other than the text, that
        // starts at y = 0.
        int menu = 0;  // the bottom of the bars above the text
        for (QWidget* w : janela->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && w->y() == 0 && w != f->oxDBRichEdit->Handle()) menu = std::max(menu, w->height());
        EXPECT_GT(menu, 0);
        // The text starts under the menu and spans the full width. Its height runs down to
        // whichever of the status bar and the bottom panel is higher. For example, with the menu
        // 21 pixels tall and the higher bar starting at 560, the text is 539 pixels tall.
        EXPECT_EQ(texto, QRect(0, menu, tamanho.width(), std::min(status.top(), baixo.top()) - menu));
        EXPECT_EQ(status.width(), tamanho.width());
        EXPECT_EQ(baixo.width(), tamanho.width());
        // QRect::bottom is top + height − 1, so a bar reaching the window's last row has bottom =
        // height − 1.
        EXPECT_EQ(std::max(status.bottom(), baixo.bottom()), tamanho.height() - 1);
        // The two bottom bars together take exactly what the menu and the text leave, with no gap
        // or overlap.
        EXPECT_EQ(status.height() + baixo.height(), tamanho.height() - menu - texto.height());
        EXPECT_TRUE(QRect(QPoint(0, 0), tamanho).contains(fechar)) << "Fechar stays inside the window";
        EXPECT_GT(fechar.left(), tamanho.width() - 100) << "Fechar stays at the right edge";
        EXPECT_EQ(f->ClientWidth(), tamanho.width());
        EXPECT_EQ(f->ClientHeight(), tamanho.height());
        janela->grab().save(pasta + QStringLiteral("/depois_%1.png").arg(tamanho.width()));
    }
}

TEST_F(Editor, ClosingWithChangesAndOkSavesFromAnEditingOrABrowsingDataset) {
    // First with the dataset left in edit mode by the editor, then with it cancelled back to
    // browsing.
    for (const bool navegando : {false, true}) {
        SCOPED_TRACE(navegando ? "browsing" : "editing");
        // Cleared, so each pass finds exactly one question in the list.
        dialogos.dialogs.Messages.clear();
        auto* f = Abre("OBS");
        ASSERT_NE(f, nullptr);
        if (navegando) ds->Cancel();  // as a grid may leave it
        ASSERT_EQ(ds->State(), navegando ? data::dsBrowse : data::dsEdit);
        const QString novo = navegando ? "texto novo navegando" : "texto novo editando";
        f->oxDBRichEdit->SelectAll();
        // Replaces the whole text, which marks the document as modified. Without the modified
        // flag, closing would not ask.
        f->oxDBRichEdit->SetSelText(novo);
        ASSERT_TRUE(f->oxDBRichEdit->Modified());
        dialogos.dialogs.Answers.push_back(mrOk);
        teste::CliqueJanela(f->Bo_Fechar);
        // One confirmation per close. The exact text, type and OK/Cancel buttons are checked
        // below.
        ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogos.dialogs.Messages[0].Text, "Deseja Salvar as Alterações???");
        EXPECT_EQ(dialogos.dialogs.Messages[0].Type, mtConfirmation);
        EXPECT_EQ(dialogos.dialogs.Messages[0].Buttons, TMsgDlgButtons(mbOK | mbCancel));
        EXPECT_FALSE(f->Handle()->isVisible());
        EXPECT_EQ(ds->State(), data::dsEdit) << "put into edit mode again";
        // Drops the edit mode the save left behind. The field then holds what the save posted.
        ds->Cancel();  // what stays is what was posted
        QTextDocument lido;
        richtext::RtfParaDocumento(ds->Obs()->AsBytes(), lido);
        EXPECT_EQ(lido.toPlainText(), novo);
        // After saving from a record, the save dialog's file name is the quoted placeholder "Sem
        // Nome".
        EXPECT_EQ(f->SaveDialog1->FileName, "\"Sem Nome\"");
    }
}

TEST_F(Editor, CaptionTakesTheDatasetTitleAndAReadOnlyDatasetStaysBrowsing) {
    // A dataset that carries a title of its own. The caption joins the title and the field label
    // with " - ".
    TOxClientDataSet cds;
    cds.Titulo = "Pedidos";
    cds.FieldDefs().Add("TEXTO", data::ftMemo);
    cds.CreateDataSet();
    cds.Append();
    cds.FieldByName("TEXTO")->SetAsString("somente leitura");
    cds.Post();
    // Made read-only before the editor opens. The editor must then leave it browsing and show the
    // text read-only.
    cds.SetReadOnly(true);
    cds.FieldByName("TEXTO")->SetDisplayLabel("Texto do Pedido");
    auto* fonte2 = new data::TDataSource(dono.get());
    fonte2->SetDataSet(&cds);
    ExibeEditorRich(dono.get(), fonte2, cds.FieldByName("TEXTO"));
    auto* f = dynamic_cast<TFormEditRich*>(ProcuraFormClasse(TFormEditRich::StaticClassInfo()));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Caption(), "Pedidos - Texto do Pedido");
    EXPECT_EQ(cds.State(), data::dsBrowse);
    EXPECT_EQ(f->oxDBRichEdit->Text(), "somente leitura");
    EXPECT_TRUE(f->oxDBRichEdit->ReadOnly());
    // A right-click through the window system opens the menu and leaves the dataset browsing.
    QWidget* w = f->oxDBRichEdit->Handle();
    f->Handle()->activateWindow();
    QCoreApplication::processEvents();
    QWindow* janela = w->window()->windowHandle();
    // The centre of the edit, in the coordinates of its top-level window. Window-system mouse
    // events are given relative to that window.
    const QPointF local = w->mapTo(w->window(), w->rect().center());
    using WSI = QWindowSystemInterface;
    // Synchronous delivery handles the press at once. The release passes NoButton as the buttons
    // still held and RightButton as the one that changed.
    WSI::handleMouseEvent<WSI::SynchronousDelivery>(janela, local, w->window()->mapToGlobal(local.toPoint()),
                                                    Qt::RightButton, Qt::RightButton, QEvent::MouseButtonPress);
    WSI::handleMouseEvent<WSI::SynchronousDelivery>(janela, local, w->window()->mapToGlobal(local.toPoint()),
                                                    Qt::NoButton, Qt::RightButton, QEvent::MouseButtonRelease);
    QCoreApplication::processEvents();
    // The right-click opened a pop-up. The dataset stays browsing and no message was shown, so
    // opening the menu did not try to edit the record.
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "the rich edit's own menu is open";
    EXPECT_EQ(cds.State(), data::dsBrowse);
    EXPECT_TRUE(dialogos.dialogs.Messages.empty()) << "no attempt to edit, so no error either";
    menu->close();
    f->Fechar();
    // Deleted here. TearDown's loop then finds no editor left to delete.
    delete f;
}

TEST_F(Editor, MenuItemHintsShowInTheStatusBarAndTheHintHandlerIsGivenBack) {
    bool anterior = false;
    // Stands in for the handler the application already had. It records whether it is called.
    Application->OnHint = [&](classes::TObject*) { anterior = true; };
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    // Selecting a menu item switches the status bar to a single panel holding that item's hint.
    f->MainMenu1->OnSelectItem(f->mi_Novo);
    EXPECT_TRUE(f->StatusBar->SimplePanel());
    EXPECT_EQ(f->StatusBar->SimpleText(), "Cria um novo documento");
    // Selecting nothing brings the status bar's panels back.
    f->MainMenu1->OnSelectItem(nullptr);
    EXPECT_FALSE(f->StatusBar->SimplePanel());
    // While the editor is open, the application's hint handler is the editor's own, so the one set
    // above is not called.
    Application->OnHint(Application);
    EXPECT_FALSE(anterior) << "the editor's handler is in place while it is open";
    // Closing restores the handler that was in place before the editor opened.
    f->Fechar();
    Application->OnHint(Application);
    EXPECT_TRUE(anterior);
    Application->OnHint = nullptr;
}

TEST_F(Editor, ClosingWithChangesAndCancelKeepsTheField) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    f->oxDBRichEdit->SelectAll();
    f->oxDBRichEdit->SetSelText("descartado");
    // Cancel answers the save question. The window still closes, but nothing is posted.
    dialogos.dialogs.Answers.push_back(mrCancel);
    f->mi_Sair->Click();
    EXPECT_FALSE(f->Handle()->isVisible());
    // Drops the edit mode. The field then shows what it held before the editor changed the text.
    ds->Cancel();
    QTextDocument lido;
    richtext::RtfParaDocumento(ds->Obs()->AsBytes(), lido);
    EXPECT_EQ(lido.toPlainText(), "texto inicial");
}

TEST_F(Editor, FindSearchesToTheEndWhenNothingIsSelectedAndMovesOn) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    auto* e = f->oxDBRichEdit;
    e->SelectAll();
    // In "um dois um dois", "dois" starts at 3 and at 11.
    e->SetSelText("um dois um dois");
    e->SetSelStart(0);
    // F3 is the shortcut of the find menu item. It opens the find dialog with the caret at
    // position 0.
    Tecla(f->Handle(), Qt::Key_F3);  // the menu item's shortcut
    ASSERT_NE(f->FindDialog1->Window(), nullptr);
    f->FindDialog1->SetFindText("DOIS");  // no options: case does not matter
    EXPECT_TRUE(f->FindDialog1->Window()->isVisible());
    auto clica = [&](const char* nome) {
        auto* b = f->FindDialog1->Window()->findChild<QPushButton*>(nome);
        ASSERT_NE(b, nullptr);
        teste::CliqueJanela(b);
    };
    // Starts from the caret, finds "dois" at 3 and selects its 4 characters.
    clica("BtLocalizar");
    EXPECT_EQ(e->SelStart(), 3);
    EXPECT_EQ(e->SelLength(), 4);
    // The next search starts after the current match and finds the second "dois" at 11.
    clica("BtLocalizar");
    EXPECT_EQ(e->SelStart(), 11);
    EXPECT_EQ(e->SelLength(), 4);
    // Past the last match nothing is found and the selection is left empty.
    clica("BtLocalizar");
    EXPECT_EQ(e->SelLength(), 0) << "no further occurrence leaves an empty selection";
}

TEST_F(Editor, ReplaceAllEndsEvenWhenTheNewTextHoldsTheOldOne) {
    struct Caso {
        const char *texto, *procura, *troca, *esperado;
    };
    // In the first case the new text holds the searched one. Each original "a" is replaced exactly
    // once, and each search goes on after the text just inserted. The second case shows that case
    // does not matter. The third finds nothing and leaves the text as it was.
    const Caso casos[] = {
        {"a b a b a", "a", "aa", "aa b aa b aa"},
        {"gato Gato GATO", "gato", "cão", "cão cão cão"},
        {"nada aqui", "xyz", "w", "nada aqui"},
    };
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    auto* e = f->oxDBRichEdit;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // Cleared for each case, so each one expects exactly one "finished" message.
        dialogos.dialogs.Messages.clear();
        e->SelectAll();
        e->SetSelText(QString::fromUtf8(c.texto));
        e->SetSelStart(0);
        // The menu item opens the replace dialog, and its find and replace texts are then filled
        // in.
        f->mi_Replace->Click();
        f->ReplaceDialog1->SetFindText(QString::fromUtf8(c.procura));
        f->ReplaceDialog1->SetReplaceText(QString::fromUtf8(c.troca));
        auto* b = f->ReplaceDialog1->Window()->findChild<QPushButton*>("BtSubstituirTodas");
        ASSERT_NE(b, nullptr);
        teste::CliqueJanela(b);
        // For "a b a b a" with "a" → "aa", the three matches give "aa b aa b aa".
        EXPECT_EQ(e->Text(), QString::fromUtf8(c.esperado));
        // One message when the search reaches the end, even when nothing was replaced.
        ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogos.dialogs.Messages[0].Text, " O Edit Terminou de Pesquisar o Documento");
        EXPECT_EQ(dialogos.dialogs.Messages[0].Type, mtInformation);
    }
}

TEST_F(Editor, ReplaceOnceReplacesTheSelectedOccurrenceOnly) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    auto* e = f->oxDBRichEdit;
    e->SelectAll();
    e->SetSelText("x y x");
    e->SetSelStart(0);
    // Substituir is called directly, as the menu item would call it.
    f->Substituir();
    f->ReplaceDialog1->SetFindText("x");
    f->ReplaceDialog1->SetReplaceText("z");
    auto* b = f->ReplaceDialog1->Window()->findChild<QPushButton*>("BtSubstituir");
    teste::CliqueJanela(b);
    // Only the first "x" is replaced. Replacing once shows no end-of-search message.
    EXPECT_EQ(e->Text(), "z y x");
    EXPECT_TRUE(dialogos.dialogs.Messages.empty());
}

TEST_F(Editor, EditMenuEnablesCutAndCopyWithASelectionAndPasteWithClipboardText) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    // An empty clipboard, so Paste starts disabled.
    QApplication::clipboard()->clear();
    f->oxDBRichEdit->SetSelStart(0);
    // Opening the Edit menu is what updates its items. The updated states are read after each
    // opening.
    f->MainMenu1->OpenItem(f->mi_Editar);
    EXPECT_FALSE(f->mi_Cut->Enabled);
    EXPECT_FALSE(f->mi_Copy->Enabled);
    EXPECT_FALSE(f->mi_Paste->Enabled);
    // Selects "texto", the first 5 characters of "texto inicial".
    f->oxDBRichEdit->SetSelLength(5);
    f->MainMenu1->OpenItem(f->mi_Editar);
    EXPECT_TRUE(f->mi_Cut->Enabled);
    // Copy puts the selected plain text on the clipboard. The next opening then enables Paste.
    f->mi_Copy->Click();
    EXPECT_EQ(QApplication::clipboard()->text(), "texto");
    f->MainMenu1->OpenItem(f->mi_Editar);
    EXPECT_TRUE(f->mi_Paste->Enabled);
}

TEST_F(Editor, ViewItemsShowAndHideToolBarStatusBarAndRuler) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    // At first the tool bar and the ruler are hidden and the status bar is shown.
    EXPECT_FALSE(f->Pn_BaseToolBar->Visible());
    EXPECT_TRUE(f->StatusBar->Visible());
    EXPECT_FALSE(f->PaintBox1->Visible());
    // Each item toggles its bar and its check mark together.
    f->mi_ToolBar->Click();
    f->mi_Status->Click();
    f->mi_Regua->Click();
    EXPECT_TRUE(f->Pn_BaseToolBar->Visible() && f->mi_ToolBar->Checked);
    EXPECT_TRUE(!f->StatusBar->Visible() && !f->mi_Status->Checked);
    EXPECT_TRUE(f->PaintBox1->Visible() && f->mi_Regua->Checked);
    // The status bar is shown again before the picture is saved, so the picture has all three
    // bars.
    f->mi_Status->Click();
    QCoreApplication::processEvents();
    f->RenderToImage().save(teste::PastaSaida("telas") + "/editor.png");
}

TEST_F(Editor, StatusBarShowsDateAndTimeOfTheClock) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    // Advance(0) only reads the clock. `agora` is the fake clock's current time.
    relogio.Advance(0);
    const rtl::TDateTime agora = relogio.Now();
    // Independent of the code: the calendar date of the clock's day count.
    const QDateTime esperado = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addSecs(qint64(agora * 86400 + 0.5));
    // The panels are expected to show the time one second later, so the 1000 passed here counts as
    // one second.
    relogio.Advance(1000);
    const QDateTime depois = esperado.addSecs(1);
    // Panel 2 holds the date as dd/MM/yy and panel 1 the time as hh:mm.
    EXPECT_EQ(f->StatusBar->Panel(2).Text, depois.toString("dd/MM/yy"));
    EXPECT_EQ(f->StatusBar->Panel(1).Text, depois.toString("hh:mm"));
    // Without a readable lock light both panels are empty.
    relogio.Advance(100);
    // Panel 0 keeps a fixed width of 200 and the bar has five panels.
    EXPECT_EQ(f->StatusBar->Panel(0).Width, 200);
    EXPECT_EQ(f->StatusBar->PanelCount(), 5);
}

TEST_F(Editor, RulerTicksEveryPixelsPerInchDiv19WithLongerQuarterAndWholeTicks) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    f->mi_Regua->Click();
    // The image is filled red first. Any white or black pixel afterwards was painted by the ruler
    // drawing.
    QImage img(f->PaintBox1->Width(), 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    {
        QPainter p(&img);
        f->DesenhaRegua(p, 96);  // 96 / 19 = 5 pixels apart
    }
    img.save(teste::PastaSaida("regua") + "/regua.png");
    auto preto = [&](int x, int y) { return QColor(img.pixel(x, y)) == QColor(Qt::black); };
    const struct {
        int i, comprimento;
    } ticks[] = {{1, 8}, {2, 8}, {3, 8}, {4, 12}, {12, 12}, {8, 16}, {16, 16}};
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.i);
        // Each tick is tested along its length: black at y = 1 and at its last row, not black two
        // rows further down.
        const int x = t.i * 5;
        EXPECT_TRUE(preto(x, 1));
        EXPECT_TRUE(preto(x, t.comprimento - 1));
        EXPECT_FALSE(preto(x, t.comprimento + 1));
    }
    // A point between ticks 1 and 2 shows the ruler's white background.
    EXPECT_TRUE(QColor(img.pixel(7, 15)) == QColor(Qt::white));
}

TEST_F(Editor, WhatTheEditorSavesOpensInLibreOfficeWithItsFormats) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    // The tool bar is shown so its format buttons and boxes can be clicked.
    f->mi_ToolBar->Click();
    auto* e = f->oxDBRichEdit;
    e->SetFocus();
    e->SelectAll();
    e->SetSelText("Forte Inclinado Sublinhado\nCentro grande");
    // Selects the first occurrence of `t` in the edit's text.
    auto seleciona = [&](const QString& t) {
        e->SetSelStart(static_cast<int>(e->Text().indexOf(t)));
        e->SetSelLength(static_cast<int>(t.size()));
    };
    // The format line whose buttons and boxes act on the edit's selection.
    TLinhaFormatoRich& b = f->Formato;
    seleciona("Forte");
    teste::CliqueJanela(b.Sb_Negrito);
    seleciona("Inclinado");
    teste::CliqueJanela(b.Sb_Italico);
    seleciona("Sublinhado");
    teste::CliqueJanela(b.Sb_Sub);
    seleciona("Centro grande");
    teste::CliqueJanela(b.Sb_AlCentro);
    // Font and size are chosen while "Centro grande" is still selected, so only that paragraph's
    // text takes them.
    b.Cb_Fonte->Escolhe("Courier New");
    b.Cb_FontSize->Escolhe("16");
    dialogos.dialogs.Answers.push_back(mrOk);
    // Closing with OK posts the edit's RTF into the field.
    teste::CliqueJanela(f->Bo_Fechar);
    ds->Cancel();

    const QString pasta = teste::PastaSaida("editor");
    // The field's bytes are written to a file, because LibreOffice converts files.
    QFile arq(pasta + "/campo.rtf");
    ASSERT_TRUE(arq.open(QIODevice::WriteOnly));
    arq.write(ds->Obs()->AsBytes());
    arq.close();
    // Converted to flat ODF XML. LeFodt and FormatoDoTrecho then give the style of the span that
    // holds each text.
    const QString fodt = teste::ConverteComLibreOffice(arq.fileName(), "fodt", "fodt", pasta);
    ASSERT_FALSE(fodt.isEmpty());
    const auto trechos = teste::LeFodt(fodt);
    EXPECT_EQ(teste::FormatoDoTrecho(trechos, "Forte").value("font-weight"), "bold");
    EXPECT_EQ(teste::FormatoDoTrecho(trechos, "Inclinado").value("font-style"), "italic");
    // Bold was applied only to "Forte", so it must not spread to "Inclinado".
    EXPECT_NE(teste::FormatoDoTrecho(trechos, "Inclinado").value("font-weight"), "bold");
    EXPECT_EQ(teste::FormatoDoTrecho(trechos, "Sublinhado").value("text-underline-style"), "solid");
    const auto centro = teste::FormatoDoTrecho(trechos, "Centro grande");
    EXPECT_EQ(centro.value("text-align"), "center");
    EXPECT_EQ(centro.value("font-name"), "Courier New");
    EXPECT_EQ(centro.value("font-size"), "16pt");
}

TEST_F(Editor, OpenAndSaveAsUseTheDialogsAndSetTheCaption) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    const QString pasta = teste::PastaSaida("arquivos");
    QFile txt(pasta + "/nota.txt");
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    // A plain UTF-8 text file with accented letters. Opening it must keep them.
    txt.write(QString("linha com acentuação").toUtf8());
    txt.close();
    // The open dialog takes this file name as the user's choice.
    dialogos.dialogs.FilesToPick.push_back(txt.fileName());
    f->mi_Abrir->Click();
    EXPECT_EQ(f->oxDBRichEdit->Text(), "linha com acentuação");
    // Opening a file marks the document as modified, so closing will ask whether to save it into
    // the field.
    EXPECT_TRUE(f->oxDBRichEdit->Modified());
    EXPECT_EQ(f->Caption(), "nota.txt ---> ");
    EXPECT_EQ(f->SaveDialog1->FileName, txt.fileName());
    // The file opened becomes the only entry of the history.
    EXPECT_EQ(f->HistoricoArquivos, QStringList{txt.fileName()});
    dialogos.dialogs.FilesToPick.push_back(pasta + "/saida.rtf");
    // Save As writes to the queued name and changes the caption to that file.
    f->mi_SalvarComo->Click();
    EXPECT_EQ(f->Caption(), "saida.rtf ---->");
    QFile salvo(pasta + "/saida.rtf");
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    QTextDocument lido;
    // What Save As wrote reads back as the same plain text.
    richtext::RtfParaDocumento(salvo.readAll(), lido);
    EXPECT_EQ(lido.toPlainText(), "linha com acentuação");
    ASSERT_GE(dialogos.dialogs.FileDialogs.size(), 2u);
    // The open and save dialogs were given different filters. Both are checked exactly as shown.
    EXPECT_EQ(dialogos.dialogs.FileDialogs[0].Filter, "Arquivo-Texto(*.txt)|*.txt|Todos os Arquivos(*.*)|*.*");
    EXPECT_EQ(dialogos.dialogs.FileDialogs[1].Filter, "Arquivos-Texto(*.txt)|*.txt|Todos os Arquivos(*.*)|*.*");
    // New empties the edit and forgets the file.
    f->mi_Novo->Click();
    EXPECT_EQ(f->oxDBRichEdit->Text(), "");
    EXPECT_TRUE(f->SaveDialog1->FileName.isEmpty());
}

// The same memos as files opened in the editor show what "Salvar como..."
// writes, and that file opened shows the same again.
TEST_F(Editor, ADamagedFileOpenedShowsTheDocumentSaveAsWrites) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    const QString pasta = teste::PastaSaida("danificados");
    int n = 0;
    for (const QByteArray& memo : kMemosDanificados) {
        SCOPED_TRACE(memo.toStdString());
        // Numbered files, one per damaged memo, all written into the same output folder.
        QFile arq(pasta + QStringLiteral("/danificado%1.rtf").arg(++n));
        ASSERT_TRUE(arq.open(QIODevice::WriteOnly));
        arq.write(memo);
        arq.close();
        dialogos.dialogs.FilesToPick.push_back(arq.fileName());
        f->mi_Abrir->Click();
        // The document as the editor shows it after opening the file.
        const QString mostrado = teste::DescreveDocumento(f->oxDBRichEdit->Document());
        const QString saida = pasta + QStringLiteral("/salvo%1.rtf").arg(n);
        dialogos.dialogs.FilesToPick.push_back(saida);
        // Save As writes the shown document to its own file.
        f->mi_SalvarComo->Click();
        QFile salvo(saida);
        ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
        // That file, read as the edit reads it, must describe the shown document.
        EXPECT_EQ(DocumentoSalvo(salvo.readAll(), f->oxDBRichEdit).toStdString(), mostrado.toStdString());
        dialogos.dialogs.FilesToPick.push_back(saida);
        // Opening what was saved shows the same document again.
        f->mi_Abrir->Click();
        EXPECT_EQ(teste::DescreveDocumento(f->oxDBRichEdit->Document()).toStdString(), mostrado.toStdString());
    }
}

namespace {

// `linhas` rows of a table whose second cell is empty: each row with its own
// definition, or all after the first reusing it.
QByteArray LinhasComCelulaVazia(int linhas, bool cadaLinhaDefinida) {
    // The font table comes first, then one table row per iteration. For example `linhas` = 2 with
    // `cadaLinhaDefinida` false gives a single \trowd followed by two rows. Each row has "x" in
    // its first cell and only a space before its second \cell.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    for (int i = 0; i < linhas; ++i) {
        if (cadaLinhaDefinida || i == 0) rtf += "\\trowd\\cellx1000\\cellx2000";
        rtf += "\\pard\\intbl x\\cell\\pard\\intbl \\cell\\row\n";
    }
    return rtf + "}";
}

// What the shown document went through while `carrega` loaded it: how many
// times its layout laid it out, and their work, each pass laying out again
// the table it falls in (here the whole document).
struct Trabalho {
    // How many times the layout reported an update while loading.
    int mudancas = 0;
    // The update count times the document's final character count, taken as the work of laying it
    // out again.
    qint64 caracteres = 0;
};
Trabalho TrabalhoDe(QTextDocument& doc, const std::function<void()>& carrega) {
    // Connected only while `carrega` runs, so updates from before or after the load are not
    // counted.
    Trabalho t;
    const auto ligacao = QObject::connect(doc.documentLayout(), &QAbstractTextDocumentLayout::update,
                                          [&](const QRectF&) { ++t.mudancas; });
    carrega();
    QObject::disconnect(ligacao);
    // For example, 3 updates over a document of 1,200 characters count as 3,600.
    t.caracteres = qint64(t.mudancas) * doc.characterCount();
    return t;
}

}  // namespace

// Tables with empty cells, opened from a file or shown as the record's memo
// in the shown editor, load in time that grows with their size: four times
// the rows cost about four times the work, and the editor lays the document
// out once, not once per empty cell.
TEST_F(Editor, TablesWithEmptyCellsLoadInWorkLinearInTheirRows) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    QTextDocument& doc = f->oxDBRichEdit->Document();
    const QString pasta = teste::PastaSaida("tabelas_vazias");
    // Both table forms, each loaded from a file and as the record's memo: four combinations.
    for (const bool definida : {true, false}) {
        for (const bool arquivo : {true, false}) {
            SCOPED_TRACE(std::string(definida ? "each row defined" : "rows reusing the first") +
                         (arquivo ? ", opened from a file" : ", the record's memo"));
            Trabalho t[2];
            int i = 0;
            // 100 rows, then four times as many.
            for (const int linhas : {100, 400}) {
                const QByteArray rtf = LinhasComCelulaVazia(linhas, definida);
                // The same shown document is loaded each time. Its layout's updates are counted
                // only around the loading step.
                t[i++] = TrabalhoDe(doc, [&] {
                    if (arquivo) {
                        QFile arq(pasta + QStringLiteral("/linhas%1.rtf").arg(linhas));
                        ASSERT_TRUE(arq.open(QIODevice::WriteOnly));
                        arq.write(rtf);
                        arq.close();
                        dialogos.dialogs.FilesToPick.push_back(arq.fileName());
                        f->mi_Abrir->Click();
                    } else {
                        // The record's memo replaced and the editor opened on it again. It must be
                        // the same editor window.
                        ASSERT_EQ(AbreMemo(rtf), f);
                    }
                });
                // Each row shown with its two cells.
                const QList<QTextFrame*> quadros = doc.rootFrame()->childFrames();
                ASSERT_EQ(quadros.size(), 1);
                const auto* tabela = qobject_cast<const QTextTable*>(quadros[0]);
                ASSERT_NE(tabela, nullptr);
                EXPECT_EQ(tabela->rows(), linhas);
                EXPECT_EQ(tabela->columns(), 2);
                // The last row holds "x" in its first cell: all rows were read, not only the
                // first.
                EXPECT_EQ(tabela->cellAt(linhas - 1, 0).firstCursorPosition().block().text(), "x");
            }
            for (const Trabalho& u : t) EXPECT_LE(u.mudancas, 12);  // a few per load, none per row
            // Four times the rows with about the same number of updates gives about four times the
            // work. The bound allows up to 4.5 times. Laying the table out once per row would grow
            // about sixteenfold.
            EXPECT_LE(t[1].caracteres, t[0].caracteres * 9 / 2);
        }
    }
    f->SetBounds(0, 0, 520, 480);
    QCoreApplication::processEvents();
    f->Handle()->grab().save(pasta + "/editor.png");
}

// ---------------------------------------------------------------- a field that is not a BLOB

namespace {

class RichInteiro : public RichDados {
protected:
    void SetUp() override {
        // The same edit is bound to the integer field ID instead of the BLOB. Another edit is
        // placed at the top for the focus to move to.
        RichDados::SetUp();
        outro = new TEdit(form.get());
        outro->SetBounds(0, 0, 50, 20);
        outro->SetParent(form.get());
        edit->SetBounds(0, 30, 300, 200);
        edit->SetDataSource(fonte);
        edit->SetDataField("ID");
        Ativa(form.get());
        edit->SetFocus();
        QCoreApplication::processEvents();
    }
    TEdit* outro = nullptr;
};

}  // namespace

TEST_F(RichInteiro, KeysTheFieldRefusesAreDroppedButStillReported) {
    // The integer 1 is shown as the text "1".
    EXPECT_EQ(edit->Text(), "1");
    EXPECT_FALSE(form->KeyPreview) << "the form's key preview is off while inside";
    QWidget* w = edit->Handle();
    Tecla(w, Qt::Key_End);
    registros.clear();
    // A letter is refused by the integer field, so the text stays "1" and the dataset stays
    // browsing. The key is still reported.
    Tecla(w, Qt::Key_A, "a");
    EXPECT_EQ(edit->Text(), "1");
    EXPECT_EQ(ds->State(), data::dsBrowse);
    // A digit is accepted after "1", making "17" and starting an edit. Both keys were reported.
    Tecla(w, Qt::Key_7, "7");
    EXPECT_EQ(edit->Text(), "17");
    EXPECT_EQ(ds->State(), data::dsEdit);
    EXPECT_EQ(registros.size(), 2);
    // Moving the focus away writes 17 into the field, and the form's key preview is on again.
    outro->SetFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->KeyPreview);
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 17);
}

TEST_F(RichInteiro, AFailingUpdateOnLeavingKeepsTheFocusAndReportsTheError) {
    // The text is set directly, without typing, while the dataset is in edit mode.
    ds->Edit();
    edit->SetText("não é número");
    // Leaving tries to store a text that is not a number. The conversion fails, so the focus stays
    // on the edit and the message is shown.
    outro->SetFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit->Focused());
    ASSERT_FALSE(dialogos.dialogs.Messages.empty()) << "the conversion error reaches the user";
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 1);
}

namespace {

// The edit bound to a short text field, beside another control to leave to.
class RichCurto : public RichBase {
protected:
    void SetUp() override {
        RichBase::SetUp();
        // NOME holds 10 characters, and "antigo" takes 6 of them.
        ds = UmRegistro(10);
        fonte = new data::TDataSource(form.get());
        fonte->SetDataSet(ds.get());
        form->SetBounds(0, 0, 400, 300);
        outro = new TEdit(form.get());
        outro->SetBounds(0, 0, 50, 20);
        outro->SetParent(form.get());
        edit = new ToxDBRichEdit(form.get());
        edit->SetBounds(0, 30, 300, 200);
        edit->SetParent(form.get());
        edit->SetDataSource(fonte);
        edit->SetDataField("NOME");
        Ativa(form.get());
        // Focused by a click through the window system, as a user would do it.
        teste::CliqueJanela(edit);
        QCoreApplication::processEvents();
    }
    // Leaves the edit with a click on the other control, reading any box shown.
    std::string Sai() {
        // Records the text of each message box shown while it is in scope.
        teste::LeitorCaixas caixas;
        teste::CliqueJanela(outro);
        QCoreApplication::processEvents();
        // Closing a box gives the activation back to the form, as the window manager does.
        form->Handle()->activateWindow();
        QCoreApplication::processEvents();
        // The texts joined with '|'. It is empty when no box was shown.
        return caixas.Textos.join(u'|').toStdString();
    }
    // Returned as std::string so failure messages print the values.
    std::string Nome() { return ds->FieldByName("NOME")->AsString().toStdString(); }
    std::string Texto() { return edit->Text().toStdString(); }
    std::unique_ptr<TForm> form = std::make_unique<TForm>();
    std::unique_ptr<data::TClientDataSet> ds;
    data::TDataSource* fonte = nullptr;
    TEdit* outro = nullptr;
    ToxDBRichEdit* edit = nullptr;
};

}  // namespace

TEST_F(RichCurto, AFailingUpdateKeepsTheUsersTextUntilItIsShortenedOrDropped) {
    ASSERT_TRUE(edit->Focused());
    EXPECT_EQ(Texto(), "antigo");
    QWidget* w = edit->Handle();
    Tecla(w, Qt::Key_End);
    // " demais" makes "antigo demais", 13 characters, in a field of 10.
    Digita(w, " demais");  // 13 characters for a field of 10
    const std::string longo = "O valor do campo 'NOME' é maior que o seu tamanho 10.";
    // Leaving fails twice in a row: each time the box, the text kept, the field untouched.
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        // Each attempt to leave shows the size message once and returns the focus to the edit.
        EXPECT_EQ(Sai(), longo);
        EXPECT_TRUE(edit->Focused()) << "the focus is back on the edit";
        EXPECT_EQ(Texto(), "antigo demais") << "the user's text is not lost";
        EXPECT_TRUE(edit->Modified());
        EXPECT_EQ(Nome(), "antigo");
        EXPECT_EQ(ds->State(), data::dsEdit);
    }
    // Shortened, it is written on leaving.
    Tecla(w, Qt::Key_Backspace, "\b");
    Tecla(w, Qt::Key_Backspace, "\b");
    Tecla(w, Qt::Key_Backspace, "\b");
    EXPECT_EQ(Texto(), "antigo dem");
    // No box this time: the text is written and the focus moves to the other control.
    EXPECT_EQ(Sai(), "");
    EXPECT_FALSE(edit->Focused());
    EXPECT_EQ(Nome(), "antigo dem");
    // Failing again, Escape drops the user's text and the field keeps its value.
    teste::CliqueJanela(edit);
    QCoreApplication::processEvents();
    Tecla(w, Qt::Key_End);
    // "ais!" makes "antigo demais!", 14 characters, so leaving fails again.
    Digita(w, "ais!");
    EXPECT_EQ(Sai(), longo);
    EXPECT_EQ(Texto(), "antigo demais!");
    // Escape drops the user's text and shows the field's stored value, "antigo dem".
    Tecla(w, Qt::Key_Escape, "\x1b");
    EXPECT_EQ(Texto(), "antigo dem");
    // With nothing changed, leaving succeeds and writes nothing new.
    EXPECT_EQ(Sai(), "");
    EXPECT_EQ(Nome(), "antigo dem");
}

TEST_F(RichDados, DeleteAndPastePutTheRecordIntoEditMode) {
    Liga(true);
    QWidget* w = edit->Handle();
    Tecla(w, Qt::Key_Home);
    // Delete at the start removes the "p". Like typing, it puts the record into edit mode.
    Tecla(w, Qt::Key_Delete);
    EXPECT_EQ(ds->State(), data::dsEdit);
    EXPECT_EQ(edit->Text(), "rimeiro texto");
    // Back to browsing before the paste, so the paste has to start the edit itself.
    ds->Cancel();
    QApplication::clipboard()->setText("colado ");
    Tecla(w, Qt::Key_Home);
    // Ctrl+V inserts the clipboard text at the caret and starts the edit.
    Tecla(w, Qt::Key_V, {}, Qt::ControlModifier);
    EXPECT_EQ(ds->State(), data::dsEdit);
    EXPECT_EQ(edit->Text(), "colado primeiro texto");
}

TEST_F(Editor, PrintsTheTextUnderTheFileNameAsTitle) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    // The name given here is passed to PrintTo as the print job's title.
    f->SaveDialog1->FileName = "relatorio.rtf";
    // Output goes to a PDF file, not to a printer.
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = teste::PastaSaida("impressao") + "/saida.pdf";
    impressora.setOutputFileName(pdf);
    f->oxDBRichEdit->PrintTo(impressora, f->SaveDialog1->FileName);
    QFile arq(pdf);
    ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
    const QByteArray bytes = arq.readAll();
    // "%PDF" at the start shows that a PDF file was written.
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The title travels in the document's information as UTF-16 (big-endian, with its mark).
    QByteArray titulo("/Title (\xfe\xff");
    // Each character is written as two bytes, high byte first. For example 'r' (0x72) becomes 0x00
    // 0x72, after the 0xFE 0xFF mark.
    for (QChar c : QString("relatorio.rtf")) titulo += char(c.unicode() >> 8), titulo += char(c.unicode() & 0xFF);
    EXPECT_TRUE(bytes.contains(titulo + ')'));
}

TEST_F(RichBase, EditLoadedFromAResourceBuildsItsMenuThenAndStartsEmpty) {
    TForm form;
    // While the owner is loading, a new edit builds nothing yet.
    form.BeginLoading();
    auto* e = new ToxCustomRichEdit(&form);
    EXPECT_EQ(e->MenuPopup(), nullptr) << "nothing is built while the owner loads";
    e->SetText("conteúdo do recurso");
    // Loaded builds the menu and clears any text set during loading.
    e->Loaded();
    EXPECT_NE(e->MenuPopup(), nullptr);
    EXPECT_EQ(e->Text(), "");
    // Without the flag no menu is built.
    TForm outra;
    outra.BeginLoading();
    auto* sem = new ToxCustomRichEdit(&outra);
    // PopupProprio switched off before Loaded: then no menu is built and none is set as the
    // control's menu.
    sem->PopupProprio = false;
    sem->Loaded();
    EXPECT_EQ(sem->MenuPopup(), nullptr);
    EXPECT_EQ(sem->PopupMenu(), nullptr);
}

// A memo made by a word processor, edited by one "." typed at its end and
// saved with OK: the field still holds everything the user did not touch,
// as LibreOffice reads it.
TEST_F(Editor, TypingOneCharacterKeepsTablesListsPicturesAndScriptsOfTheMemo) {
    const QString pasta = teste::PastaSaida("memo-editado");
    // The memo is made with LibreOffice into `pasta`. An empty result stops here.
    const QByteArray memo = teste::MemoDoLibreOffice(pasta);
    ASSERT_FALSE(memo.isEmpty());
    auto* f = AbreMemo(memo);
    ASSERT_NE(f, nullptr);
    QWidget* w = f->oxDBRichEdit->Handle();
    w->setFocus();
    QCoreApplication::processEvents();
    const QByteArray salvo = PontoNoFimEOk(f, pasta);
    // The memo's text ends in "Depois", so the "." typed after Ctrl+End makes "Depois.".
    ASSERT_TRUE(f->oxDBRichEdit->Text().endsWith("Depois.")) << f->oxDBRichEdit->Text().toStdString();
    // The stored memo must keep more than half of its original size, so tables, pictures and the
    // rest are not dropped.
    EXPECT_GT(salvo.size(), memo.size() / 2) << "the stored memo shrank from " << memo.size() << " to " << salvo.size();
    const QString html = teste::LibreOfficeLe(salvo, pasta + "/salvo.rtf", "html", "html");
    ASSERT_FALSE(html.isEmpty());
    // ConfereMemo checks the memo's parts in the simplified HTML, and the typed "." must end the
    // last paragraph.
    const QString h = teste::HtmlSimples(html);
    teste::ConfereMemo(h, pasta + "/lido");
    EXPECT_TRUE(h.contains("Depois.</p>")) << h.toStdString();
}

// Strikeout chosen in the font dialog is stored with the text.
TEST_F(Editor, StrikeoutFromTheFontDialogIsSaved) {
    auto* f = Abre("OBS");
    ASSERT_NE(f, nullptr);
    // Selects "texto", the first 5 characters of "texto inicial".
    f->oxDBRichEdit->SetSelStart(0);
    f->oxDBRichEdit->SetSelLength(5);
    TFont escolhida;
    escolhida.Name = "Arial";
    escolhida.SetSize(12);
    escolhida.Style = fsStrikeOut;
    // The font dialog opened by mi_Fonts takes this font, with strikeout as its only style.
    dialogos.dialogs.FontsToPick.push_back(&escolhida);
    f->mi_Fonts->Click();
    dialogos.dialogs.Answers.push_back(mrOk);
    teste::CliqueJanela(f->Bo_Fechar);
    ds->Cancel();
    // The field's RTF converted to HTML. Only "texto" is struck through and " inicial" follows
    // unchanged.
    const QString html = teste::LibreOfficeLe(ds->Obs()->AsBytes(), teste::PastaSaida("riscado-dialogo") + "/campo.rtf",
                                              "html", "html");
    ASSERT_FALSE(html.isEmpty());
    EXPECT_TRUE(teste::HtmlSimples(html).contains("<strike>texto</strike> inicial"))
        << teste::HtmlSimples(html).toStdString();
}

// A memo as WordPad writes its lists: the old paragraph numbering (a \pn
// group and a \pntext copy of the bullet per paragraph), bullets in the
// Symbol font, a numbered list and a paragraph that continues an item, each
// item hanging half an inch. The editor shows them as lists; after one "."
// typed and OK, LibreOffice still reads the lists and their indents.
TEST_F(Editor, WordPadListsSurviveAnEditWithTheirIndents) {
    const QByteArray memo =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}"
        "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
        "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
        "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Intro\\par\r\n\r\n"
        "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-720\\li720\\sa200\\sl276"
        "\\slmult1 item one\\par\r\n"
        "{\\pntext\\f1\\'B7\\tab}item two\\par\r\n\r\n"
        "\\pard{\\*\\pn\\pnlvlcont}\\li720\\sa200\\sl276\\slmult1 continued\\par\r\n\r\n"
        "\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}}\r\n"
        "\\fi-720\\li720\\sa200\\sl276\\slmult1 first\\par\r\n"
        "{\\pntext\\f0 2.\\tab}second\\par\r\n\r\n"
        "\\pard\\sa200\\sl276\\slmult1 After\\par\r\n}\r\n";
    const QString pasta = teste::PastaSaida("listas-wordpad");
    auto* f = AbreMemo(memo);
    ASSERT_NE(f, nullptr);
    const QTextDocument& doc = f->oxDBRichEdit->Document();
    // The blocks holding the two bulleted items. Both must belong to one list.
    const QTextBlock um = doc.find("item one").block(), dois = doc.find("item two").block();
    ASSERT_NE(um.textList(), nullptr) << "the bullets are shown as a list";
    EXPECT_EQ(um.textList()->format().style(), QTextListFormat::ListDisc);
    // The old numbering's \pn group is read once and the second item joins the same list.
    EXPECT_EQ(um.textList(), dois.textList());
    const QTextBlock primeiro = doc.find("first").block();
    ASSERT_NE(primeiro.textList(), nullptr);
    EXPECT_EQ(primeiro.textList()->format().style(), QTextListFormat::ListDecimal);
    // The list numbers the second item "2." on its own, without using the \pntext copy.
    EXPECT_EQ(primeiro.textList()->itemText(doc.find("second").block()), "2.");
    // A \pnlvlcont paragraph continues the item in text but is not a list item itself.
    EXPECT_EQ(doc.find("continued").block().textList(), nullptr);
    EXPECT_EQ(doc.find("Intro").block().textList(), nullptr);
    QWidget* w = f->oxDBRichEdit->Handle();
    w->setFocus();
    QCoreApplication::processEvents();
    // The item's text starts half an inch in, as in WordPad, with its bullet left of it.
    const QTextCursor c(doc.find("item one").block());
    // cursorRect is in viewport coordinates. Adding the horizontal scroll offset gives the
    // position within the document.
    const int x = static_cast<QTextEdit*>(w)->cursorRect(c).left() + static_cast<QTextEdit*>(w)->horizontalScrollBar()->value();
    const int margemDoc = static_cast<int>(doc.documentMargin());
    // 720 twips at 15 twips per pixel is 48 pixels, measured from the document margin.
    EXPECT_NEAR(x - margemDoc, 48, 2) << "0.5 in at 96 dpi";
    const QByteArray salvo = PontoNoFimEOk(f, pasta);
    ASSERT_TRUE(salvo.contains("After.")) << salvo.toStdString();

    const QString html = teste::LibreOfficeLe(salvo, pasta + "/salvo.rtf", "html", "html");
    ASSERT_FALSE(html.isEmpty());
    const QString h = teste::HtmlSimples(html);
    // The saved memo as LibreOffice reads it: a bullet list of two items, a plain "continued"
    // paragraph, a numbered list of two, then "After.".
    EXPECT_TRUE(h.contains(QRegularExpression("<p[^>]*> ?Intro</p><ul><li><p[^>]*> ?item one</p><li><p[^>]*> ?item two</p></ul>"
                                              "<p[^>]*> ?continued</p><ol><li><p[^>]*> ?first</p><li><p[^>]*> ?second</p></ol>"
                                              "<p[^>]*> ?After.</p>")))
        << h.toStdString();
    const QString fodt = teste::ConverteComLibreOffice(pasta + "/salvo.rtf", "fodt", "fodt", pasta);
    ASSERT_FALSE(fodt.isEmpty());
    const auto trechos = teste::LeFodt(fodt);
    for (const char* item : {"item one", "item two", "first", "second"}) {
        SCOPED_TRACE(item);
        const auto fmt = teste::FormatoDoTrecho(trechos, item);
        // Each item keeps its left indent of 0.5 in, with the first line pulled back by 0.5 in for
        // the mark.
        EXPECT_EQ(fmt.value("margin-left"), "0.5in");
        EXPECT_EQ(fmt.value("text-indent"), "-0.5in");
    }
    const auto continua = teste::FormatoDoTrecho(trechos, "continued");
    // The continued paragraph keeps the left indent but has no hanging first line.
    EXPECT_EQ(continua.value("margin-left"), "0.5in");
    EXPECT_NE(continua.value("text-indent"), "-0.5in");
    EXPECT_NE(teste::FormatoDoTrecho(trechos, "Intro").value("margin-left"), "0.5in");
}

// Paragraph spacing as WordPad writes it: space before and after, line
// spacing as a multiple, exact (negative \sl) and at least, with alignment
// and a right indent. What LibreOffice reads from the saved memo is checked
// against the twips written here (LibreOffice gives inches, rounded).
TEST_F(Editor, WordPadParagraphSpacingSurvivesAnEdit) {
    const QByteArray memo =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
        "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
        "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Multiple\\par\r\n"
        "\\pard\\sb240\\sa120\\sl-360\\slmult0\\qc Exact centred\\par\r\n"
        "\\pard\\sb60\\sl320\\slmult0\\qj\\ri1440 At least justified\\par\r\n"
        "\\pard\\sa200\\sl480\\slmult1\\qr Double right\\par\r\n"
        "\\pard Plain\\par\r\n"
        "\\pard\\sa200\\sl276\\slmult1 After\\par\r\n}\r\n";
    struct Caso {
        const char* texto;
        // Space before and after, in twips. For example \sa200 is 200 twips, about 13.3 pixels.
        int sb, sa;                  // twips
        const char* regra;           // the ODF attribute of the line spacing; "" = single
        const char* altura;          // its value: a percentage, or twips
        const char* alinhamento;
        int ri;
    };
    // \sl276 with \slmult1 is 276/240 of a line, 115%, and \sl480 is 200%. \sl-360 is exactly 360
    // twips, \sl320 with \slmult0 is at least 320 twips, and \ri1440 is one inch.
    const Caso casos[] = {
        {"Multiple", 0, 200, "line-height", "115%", "", 0},
        {"Exact centred", 240, 120, "line-height", "360", "center", 0},
        {"At least justified", 60, 0, "line-height-at-least", "320", "justify", 1440},
        {"Double right", 0, 200, "line-height", "200%", "end", 0},
        {"Plain", 0, 0, "", "", "", 0},
        {"After.", 0, 200, "line-height", "115%", "", 0},
    };
    const QString pasta = teste::PastaSaida("espacos-wordpad");
    auto* f = AbreMemo(memo);
    ASSERT_NE(f, nullptr);
    {
        // The editor lays the paragraphs out with that spacing (pixels of 96 dpi: 15 twips each).
        const QTextDocument& doc = f->oxDBRichEdit->Document();
        const QTextBlockFormat multiplo = doc.find("Multiple").block().blockFormat();
        // A multiple line spacing becomes a proportional height of 115.
        EXPECT_EQ(multiplo.lineHeightType(), QTextBlockFormat::ProportionalHeight);
        EXPECT_DOUBLE_EQ(multiplo.lineHeight(), 115);
        EXPECT_DOUBLE_EQ(multiplo.bottomMargin(), 200 / 15.0);
        const QTextBlockFormat exato = doc.find("Exact centred").block().blockFormat();
        EXPECT_EQ(exato.lineHeightType(), QTextBlockFormat::FixedHeight);
        // 360 twips / 15 = 24 pixels of fixed line height, and \sb240 / 15 = 16 pixels above.
        EXPECT_DOUBLE_EQ(exato.lineHeight(), 24);
        EXPECT_DOUBLE_EQ(exato.topMargin(), 16);
        const QTextBlockFormat minimo = doc.find("At least justified").block().blockFormat();
        EXPECT_EQ(minimo.lineHeightType(), QTextBlockFormat::MinimumHeight);
        EXPECT_DOUBLE_EQ(minimo.lineHeight(), 320 / 15.0);
        // A paragraph without \sl keeps single line spacing.
        EXPECT_EQ(doc.find("Plain").block().blockFormat().lineHeightType(), QTextBlockFormat::SingleHeight);
    }
    const QByteArray salvo = PontoNoFimEOk(f, pasta);
    ASSERT_TRUE(salvo.contains("After.")) << salvo.toStdString();
    // The saved bytes are written to a file so LibreOffice can convert them.
    QFile arq(pasta + "/salvo.rtf");
    ASSERT_TRUE(arq.open(QIODevice::WriteOnly));
    arq.write(salvo);
    arq.close();
    const QString fodt = teste::ConverteComLibreOffice(arq.fileName(), "fodt", "fodt", pasta);
    ASSERT_FALSE(fodt.isEmpty());
    const auto trechos = teste::LeFodt(fodt);
    // A length as LibreOffice writes it, in twips; -1 when it is none.
    const auto twips = [](const QString& v) {
        // "0.5in" gives 720. Any other unit, or a number that fails to parse, gives −1, which
        // matches none of the expected values.
        if (!v.endsWith("in")) return -1.0;
        bool ok = false;
        const double pol = v.chopped(2).toDouble(&ok);
        return ok ? pol * 1440 : -1.0;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto fmt = teste::FormatoDoTrecho(trechos, c.texto);
        // A missing margin is read as "0in", that is, zero twips.
        EXPECT_NEAR(twips(fmt.value("margin-top", "0in")), c.sb, 2) << fmt.value("margin-top").toStdString();
        EXPECT_NEAR(twips(fmt.value("margin-bottom", "0in")), c.sa, 2) << fmt.value("margin-bottom").toStdString();
        const QString altura = QString::fromLatin1(c.altura);
        // The rule that does not apply to this case must be absent or 100%. The one that applies
        // must match in percent or within 2 twips.
        for (const char* regra : {"line-height", "line-height-at-least"}) {
            const QString visto = fmt.value(regra);
            if (qstrcmp(regra, c.regra) != 0) {
                EXPECT_TRUE(visto.isEmpty() || visto == "100%") << regra << " " << visto.toStdString();
            } else if (altura.endsWith('%')) {
                EXPECT_EQ(visto.toStdString(), altura.toStdString()) << regra;
            } else {
                EXPECT_NEAR(twips(visto), altura.toInt(), 2) << regra << " " << visto.toStdString();
            }
        }
        const QString alinhamento = fmt.value("text-align");
        // An empty `alinhamento` stands for the default alignment, which may be written as
        // nothing, "start" or "left".
        if (*c.alinhamento) EXPECT_EQ(alinhamento, c.alinhamento);
        else EXPECT_TRUE(alinhamento.isEmpty() || alinhamento == "start" || alinhamento == "left") << alinhamento.toStdString();
        EXPECT_NEAR(twips(fmt.value("margin-right", "0in")), c.ri, 2) << fmt.value("margin-right").toStdString();
    }
}

// ---------------------------------------------------------------- menus of the editor on a text field

namespace {

// The editor on a text field of 80 characters, the edit showing a document
// with a table opened from a file, focused by a click.
class EditorNome : public RichBase {
protected:
    void SetUp() override {
        RichBase::SetUp();
        // The field NOME holds 80 characters.
        ds = UmRegistro(80);
        fonte = new data::TDataSource(dono.get());
        fonte->SetDataSet(ds.get());
        dono->SetBounds(0, 0, 500, 400);
        dono->Show();
        ExibeEditorRich(dono.get(), fonte, ds->FieldByName("NOME"));
        f = dynamic_cast<TFormEditRich*>(ProcuraFormClasse(TFormEditRich::StaticClassInfo()));
        ASSERT_NE(f, nullptr);
        f->Handle()->activateWindow();
        QCoreApplication::processEvents();
        // The editor's menu bar, used to click "Arquivo" and to tell whether the bar still holds
        // the keyboard.
        barra = f->Handle()->findChild<QMenuBar*>();
        ASSERT_NE(barra, nullptr);
        // A paragraph and a table of two by two cells, as a file on disk.
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText("antes");
        QTextTable* t = c.insertTable(2, 2);
        // Fills the cells row by row: i = 0..3 goes to (0,0), (0,1), (1,0) and (1,1), holding "a"
        // to "d".
        for (int i = 0; i < 4; ++i) t->cellAt(i / 2, i % 2).firstCursorPosition().insertText(QString(QChar('a' + i)));
        const QString arquivo = teste::PastaSaida("menu-editor") + "/tabela.rtf";
        QFile rtf(arquivo);
        EXPECT_TRUE(rtf.open(QIODevice::WriteOnly));
        rtf.write(richtext::DocumentoParaRtf(doc));
        rtf.close();
        // The file is opened through the editor's Open item, so the edit shows a document with a
        // table.
        dialogos.dialogs.FilesToPick.push_back(arquivo);
        f->mi_Abrir->Click();
        texto = static_cast<QTextEdit*>(f->oxDBRichEdit->Handle());
        teste::CliqueJanela(texto);
        // The enter and exit counters are attached after the click, so the focusing above counts
        // as neither.
        f->oxDBRichEdit->OnEnter = [this](TObject*) { ++entradas; };
        f->oxDBRichEdit->OnExit = [this](TObject*) { ++saidas; };
        ASSERT_TRUE(f->oxDBRichEdit->Focused());
    }
    int Tabelas() const {
        int n = 0;
        // Counts the tables directly in the root frame. It stays 1 only while the document is not
        // turned into plain text.
        for (QTextFrame* q : texto->document()->rootFrame()->childFrames()) n += qobject_cast<QTextTable*>(q) != nullptr;
        return n;
    }
    // Opens "Arquivo" by a click on the bar or by Alt+A, then closes it with
    // Escape until neither the menu nor the bar holds the keys.
    void AbreEFechaArquivo(bool clique) {
        // Clicks the centre of the first menu of the bar.
        if (clique) teste::CliqueJanela(barra, barra->actionGeometry(barra->actions().at(0)).center());
        else Tecla(texto, Qt::Key_A, "a", Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "the menu is open";
        EXPECT_EQ(menu->title(), "&Arquivo");
        // Up to three Escapes, sent to the open pop-up or else to the bar. Once one closes the
        // menu, another may be needed to take the keyboard away from the bar.
        for (int vez = 0; vez < 3 && (QApplication::activePopupWidget() || QApplication::focusWidget() == barra); ++vez) {
            QWidget* alvo = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : barra;
            Tecla(alvo, Qt::Key_Escape, "\x1b");
        }
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), texto) << "the focus is back on the edit";
    }
    std::string Nome() { return ds->FieldByName("NOME")->AsString().toStdString(); }
    std::unique_ptr<TForm> dono = std::make_unique<TForm>();
    std::unique_ptr<data::TClientDataSet> ds;
    data::TDataSource* fonte = nullptr;
    TFormEditRich* f = nullptr;
    QMenuBar* barra = nullptr;
    QTextEdit* texto = nullptr;
    int entradas = 0, saidas = 0;
};

}  // namespace

// Opening a menu of the bar, by the mouse or by its letter, is no leaving of
// the focused control, and closing it no entering: the record keeps its value
// and the edit its document, until the focus really goes to another control.
TEST_F(EditorNome, OpeningAMenuNeitherLeavesNorEntersTheEdit) {
    ASSERT_EQ(Tabelas(), 1);
    Tecla(texto, Qt::Key_Home, {}, Qt::ControlModifier);
    // Types at the very start, so the text begins "xantes" and the document is modified.
    Tecla(texto, Qt::Key_X, "x");
    const QString digitado = f->oxDBRichEdit->Text();
    ASSERT_TRUE(digitado.startsWith("xantes")) << digitado.toStdString();
    // Click, Alt+A, then click again. Opening and closing the menu more than once still neither
    // leaves nor enters the edit.
    for (const bool clique : {true, false, true}) {
        SCOPED_TRACE(clique ? "click" : "Alt+A");
        AbreEFechaArquivo(clique);
        EXPECT_EQ(saidas, 0);
        EXPECT_EQ(entradas, 0);
        // The record still holds its old value: nothing was written while the menus opened and
        // closed.
        EXPECT_EQ(Nome(), "antigo");
        EXPECT_EQ(Tabelas(), 1) << "the document is not flattened";
        EXPECT_EQ(f->oxDBRichEdit->Text(), digitado);
        EXPECT_TRUE(f->oxDBRichEdit->Modified());
    }
    // The tool bar shown, the window as the user sees it after the menus.
    f->mi_ToolBar->Click();
    f->SetBounds(0, 0, 520, 420);
    QCoreApplication::processEvents();
    f->Handle()->grab().save(teste::PastaSaida("menu-editor-tela") + "/editor.png");
    // Typing goes on where it was; then, the menu opened again and closed
    // only by one Escape, a click on the font box leaves the edit.
    Tecla(texto, Qt::Key_Y, "y");
    Tecla(texto, Qt::Key_A, "a", Qt::AltModifier);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    Tecla(QApplication::activePopupWidget(), Qt::Key_Escape, "\x1b");
    EXPECT_EQ(saidas, 0);
    teste::CliqueJanela(f->Formato.Cb_Fonte);
    // If the font box opened its list, Escape closes it.
    if (QWidget* lista = QApplication::activePopupWidget()) Tecla(lista, Qt::Key_Escape, "\x1b");
    // Focusing the font box is a real leaving: it counts one exit and writes the text into the
    // record.
    EXPECT_EQ(saidas, 1);
    EXPECT_EQ(entradas, 0);
    EXPECT_FALSE(f->oxDBRichEdit->Focused());
    // rfind at position 0 is a starts-with check.
    EXPECT_TRUE(Nome().rfind("xyantes", 0) == 0) << Nome();
}

// A text longer than the field: the menu opens and closes without a word;
// the field's refusal comes only when the focus leaves, and keeps the text.
TEST_F(EditorNome, ATextTooLongForTheFieldIsRefusedOnLeavingNotOnOpeningAMenu) {
    Tecla(texto, Qt::Key_End, {}, Qt::ControlModifier);
    // 81 characters added to the existing text, more than the field's 80.
    Digita(texto, QString(81, QChar('w')));
    const QString digitado = f->oxDBRichEdit->Text();
    teste::LeitorCaixas caixas;
    for (const bool clique : {false, true}) {
        SCOPED_TRACE(clique ? "click" : "Alt+A");
        AbreEFechaArquivo(clique);
        // No box appears while menus open and close.
        EXPECT_TRUE(caixas.Textos.isEmpty()) << caixas.Textos.join('|').toStdString();
        EXPECT_EQ(Nome(), "antigo");
        EXPECT_EQ(Tabelas(), 1);
    }
    f->mi_ToolBar->Click();
    // Focusing the font box leaves the edit, and only then is the field's refusal shown.
    f->Formato.Cb_Fonte->SetFocus();
    QCoreApplication::processEvents();
    // Activation goes back to the editor after the box, the way it would after a user closed the
    // box.
    f->Handle()->activateWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(caixas.Textos.join('|').toStdString(), "O valor do campo 'NOME' é maior que o seu tamanho 80.");
    EXPECT_TRUE(f->oxDBRichEdit->Focused()) << "the focus is back on the edit";
    // The refused text stays in the edit and the field keeps "antigo".
    EXPECT_EQ(f->oxDBRichEdit->Text(), digitado);
    EXPECT_EQ(Nome(), "antigo");
    // And the menu still opens and closes after the refusal.
    AbreEFechaArquivo(false);
    // Opening and closing the menu again shows no second box.
    EXPECT_EQ(caixas.Textos.size(), 1);
}

// A hidden empty paragraph or cell shows as an empty line. What the user
// types there, or each line Enter makes there, is shown as ordinary text in
// the paragraph's font (Arial 10) and is saved so: LibreOffice reads it
// visible, in that font; the empty paragraph or cell itself keeps its \v.
TEST_F(Editor, TypingOrEnterInAHiddenEmptyParagraphIsShownAndSavedVisibleInItsFont) {
    // "First line", an empty paragraph hidden by \v, then "After hidden". Every paragraph is Arial
    // at \fs20, which is 10 points.
    const QByteArray paragrafo =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\plain\\f0\\fs20 First line\\par"
        "\\pard\\plain\\f0\\fs20\\v\\par\\pard\\plain\\f0\\fs20 After hidden\\par}";
    // A row whose first cell holds "c1" and whose second cell is empty and hidden, followed by
    // "After hidden".
    const QByteArray celula =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\plain\\f0\\fs20 "
        "c1\\cell\\pard\\intbl\\plain\\f0\\fs20\\v\\cell\\row\\pard\\plain\\f0\\fs20 After hidden\\par}";
    struct Caso {
        const char* nome;
        QByteArray memo;
        std::vector<int> chega;  // the keys after Ctrl+Home that reach the hidden one
        bool enter;              // Return, "x", Return, "y"; otherwise "N"
    };
    // For the paragraph, one Down from the start of the document. For the cell, the keys that
    // bring the caret from the start of the document into the second cell.
    const std::vector<int> abaixo{Qt::Key_Down}, celulaAoLado{Qt::Key_Right, Qt::Key_End, Qt::Key_Right};
    const Caso casos[] = {{"paragrafo", paragrafo, abaixo, false},
                          {"celula", celula, celulaAoLado, false},
                          {"enter", paragrafo, abaixo, true},
                          {"enter-celula", celula, celulaAoLado, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString pasta = teste::PastaSaida((QByteArray("oculto-vazio-") + c.nome).constData());
        auto* f = AbreMemo(c.memo);
        ASSERT_NE(f, nullptr);
        auto* w = static_cast<QTextEdit*>(f->oxDBRichEdit->Handle());
        w->setFocus();
        QCoreApplication::processEvents();
        Tecla(w, Qt::Key_Home, {}, Qt::ControlModifier);
        for (int tecla : c.chega) Tecla(w, tecla);
        const QTextDocument& doc = f->oxDBRichEdit->Document();
        // The top of the hidden line's caret. Each Return must then put the caret lower.
        const int linhaOculta = w->cursorRect().top();
        QStringList digitados{"N"};
        if (c.enter) {
            // Return, "x", Return, "y": two new lines below the hidden one, each holding one
            // letter.
            digitados = {"x", "y"};
            // Each Return shows a new line below the one before.
            int y = linhaOculta;
            for (const QString& t : digitados) {
                Tecla(w, Qt::Key_Return, "\r");
                QCoreApplication::processEvents();
                EXPECT_GT(w->cursorRect().top(), y) << "Return before " << t.toStdString() << " shows no new line";
                y = w->cursorRect().top();
                Digita(w, t);
            }
        } else {
            Digita(w, "N");
        }
        for (const QString& t : digitados) {
            // Case-sensitive search, so "x" or "N" is not found elsewhere in the text, such as in
            // "After hidden".
            const QTextCursor achado = doc.find(t, 0, QTextDocument::FindCaseSensitively);
            ASSERT_FALSE(achado.isNull()) << t.toStdString();
            // The typed text takes the paragraph's family and size: Arial at 10 points.
            EXPECT_EQ(achado.charFormat().fontFamilies().toStringList().value(0), "Arial");
            EXPECT_EQ(achado.charFormat().fontPointSize(), 10);
        }
        const QByteArray salvo = OkESalva(f, pasta);
        // The saved RTF converted to flat ODF, where a hidden span has display "none".
        const QString fodt = teste::LibreOfficeLe(salvo, pasta + "/salvo.rtf", "fodt", "fodt");
        ASSERT_FALSE(fodt.isEmpty());
        const auto trechos = teste::LeFodt(fodt);
        for (const QString& t : digitados) {
            const auto fmt = teste::FormatoDoTrecho(trechos, t);
            EXPECT_NE(fmt.value("display"), "none") << t.toStdString() << " is hidden in " << salvo.toStdString();
            EXPECT_EQ(fmt.value("font-name"), "Arial") << salvo.toStdString();
            EXPECT_EQ(fmt.value("font-size"), "10pt") << salvo.toStdString();
        }
        EXPECT_FALSE(salvo.contains("Tahoma")) << salvo.toStdString();
        // Opened again, the editor shows what was typed.
        ds->Edit();
        ds->Obs()->SetAsBytes(salvo);
        ds->Post();
        auto* g = Abre("OBS");
        ASSERT_NE(g, nullptr);
        for (const QString& t : digitados)
            EXPECT_FALSE(g->oxDBRichEdit->Document().find(t, 0, QTextDocument::FindCaseSensitively).isNull())
                << t.toStdString() << " is gone from " << salvo.toStdString();
        // Closes the editor so the next case opens it on its own memo.
        g->Close();
        QCoreApplication::processEvents();
    }
}

// List numbers, as WordPad's old numbering and as a list table give them:
// each is drawn in its item's font and size (Arial 11), on the baseline of
// the item's line, ending at one place for every item: loaded, empty or
// made by Enter. Told from the viewport's pixels.
TEST_F(Editor, ListNumbersAreDrawnInTheItemsFontOnItsBaselineAtOnePlace) {
    // The old numbering: "one", an empty second item, then "three", Arial at \fs22, that is 11
    // points.
    const QByteArray pn =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0"
        "\\pnstart1\\pndec{\\pntxta.}}\\fi-360\\li720\\f0\\fs22 one\\par{\\pntext\\f0 2.\\tab}\\par"
        "{\\pntext\\f0 3.\\tab}three\\par}";
    // The same three items as a list table, with a decimal level starting at 1.
    const QByteArray tabela =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
        "\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
        "\\pard\\ls1\\f0\\fs22 one\\par\\pard\\ls1\\par\\pard\\ls1 three\\par}";
    for (const auto& [nome, memo] : {std::pair{"pn", pn}, std::pair{"listtable", tabela}}) {
        SCOPED_TRACE(nome);
        auto* f = AbreMemo(memo);
        ASSERT_NE(f, nullptr);
        auto* w = static_cast<QTextEdit*>(f->oxDBRichEdit->Handle());
        w->setFocus();
        QCoreApplication::processEvents();
        // A fourth item made by Enter after the last.
        Tecla(w, Qt::Key_End, {}, Qt::ControlModifier);
        // Enter after "three" makes a fourth item, and "four" is typed into it.
        Tecla(w, Qt::Key_Return, "\r");
        Digita(w, "four");
        QCoreApplication::processEvents();
        const QTextDocument& doc = f->oxDBRichEdit->Document();
        const QImage tela = w->viewport()->grab().toImage();
        tela.save(teste::PastaSaida((QByteArray("numeros-") + nome).constData()) + "/viewport.png");
        // The viewport's background colour. Any other pixel counts as ink.
        const QColor fundo = w->viewport()->palette().color(QPalette::Base);
        // The digits' height in the items' font, as the viewport draws it.
        QFont arial("Arial");
        arial.setPointSizeF(11);
        // The height of a digit at Arial 11 as the viewport draws it. Each number's ink must be
        // within one pixel of it.
        const int alturaDigito = QFontMetrics(arial, w->viewport()).tightBoundingRect("8").height();
        int itens = 0, direita = -1;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            if (!b.textList()) continue;
            SCOPED_TRACE(b.textList()->itemText(b).toStdString());
            ++itens;
            QTextCursor c(b);
            const QRect caret = w->cursorRect(c);
            const QTextLine linha = b.layout()->lineAt(0);
            // The baseline in viewport coordinates: the block's position plus the first line's top
            // and ascent, less the vertical scroll.
            const int baseline = qRound(b.layout()->position().y() + linha.y() + linha.ascent()) -
                                 w->verticalScrollBar()->value();
            // The ink left of the item's text, on its line.
            QRect tinta;
            // Only the pixels left of the caret, on the caret's own rows, are scanned. That is
            // where the item's number is drawn.
            for (int y = caret.top(); y <= caret.bottom(); ++y)
                for (int x = 0; x < caret.left() - 1; ++x)
                    if (QColor(tela.pixel(x, y)) != fundo) tinta |= QRect(x, y, 1, 1);
            ASSERT_FALSE(tinta.isEmpty()) << "no number drawn";
            EXPECT_NEAR(tinta.height(), alturaDigito, 1) << "the number is drawn in another size";
            // A digit's ink ends on the baseline. With the bottom as its last row, the row after
            // it is the baseline.
            EXPECT_NEAR(tinta.bottom() + 1, baseline, 1) << "the number is off the line's baseline";
            // The first item's right edge becomes the place every later number must end at.
            if (direita < 0) direita = tinta.right();
            EXPECT_NEAR(tinta.right(), direita, 1) << "the numbers of one level end at different places";
        }
        // Three loaded items and the one made by Enter.
        EXPECT_EQ(itens, 4);
        // Closing after typing asks about the changes. Cancel leaves the field as it was for the
        // next memo.
        dialogos.dialogs.Answers.push_back(mrCancel);
        f->Close();
        QCoreApplication::processEvents();
    }
}
