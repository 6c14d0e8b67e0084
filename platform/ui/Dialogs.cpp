/*
 * Routes message boxes and file, font and text-input dialogs through a replaceable dialog service.
 * The free functions and the dialog components call DialogService(), which returns the installed
 * service or else a Qt implementation. The Qt service builds real dialogs parented on the window
 * the user sees. The scripted service records each request and answers from queues filled
 * beforehand, falling back to a fixed answer when a queue is empty. A shared button table links
 * button flags, modal results and Qt buttons, and beeps go through a separate replaceable sounds
 * hook.
 */
#include "Dialogs.h"
#include "Forms.h"

#include <QApplication>
#include <QFontDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {
// Not owned: whoever installs a service keeps it alive while it is installed.
IDialogService* g_service = nullptr;
}

IDialogService& DialogService() {
    // Built on the first call and kept for the process; it is used whenever no service is
    // installed.
    static QtDialogService qt;
    return g_service ? *g_service : qt;
}

// Passing nullptr brings back the Qt service.
void SetDialogService(IDialogService* service) { g_service = service; }

int MessageDlg(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx) {
    return DialogService().MessageDlg(msg, type, buttons, helpCtx);
}

// mtCustom titles the box with the application's title, with only an OK button.
void ShowMessage(const String& msg) { DialogService().MessageDlg(msg, mtCustom, mbOK, 0); }

// Table order fixes both the order in which buttons are added and the scripted default answer.
static const struct {
    TMsgDlgBtn btn;
    int result;
    const char* caption;
    // NoButton marks an entry with no Qt equivalent; its caption is then used, with '&' removed
    // and the accept role.
    QMessageBox::StandardButton padrao;  // Qt's own button, in the user's language
} kButtons[] = {
    {mbYes, mrYes, "&Yes", QMessageBox::Yes}, {mbNo, mrNo, "&No", QMessageBox::No},
    {mbOK, mrOk, "OK", QMessageBox::Ok}, {mbCancel, mrCancel, "Cancel", QMessageBox::Cancel},
    {mbAbort, mrAbort, "&Abort", QMessageBox::Abort}, {mbRetry, mrRetry, "&Retry", QMessageBox::Retry},
    {mbIgnore, mrIgnore, "&Ignore", QMessageBox::Ignore}, {mbAll, mrAll, "&Todos", QMessageBox::NoButton},
    {mbNoToAll, mrNoToAll, "N&o to All", QMessageBox::NoToAll}, {mbYesToAll, mrYesToAll, "Yes to &All", QMessageBox::YesToAll},
    {mbHelp, mrNone, "&Help", QMessageBox::Help}, {mbClose, mrClose, "&Close", QMessageBox::Close},
};

// Dialogs centre on the window the user sees: the active one, else the
// main form when it is on screen.
static QWidget* donoDosDialogos() {
    // The active window counts only while it is visible.
    if (QWidget* w = QApplication::activeWindow(); w && w->isVisible()) return w;
    if (Application && Application->MainForm() && Application->MainForm()->HandleAllocated()) {
        QWidget* w = Application->MainForm()->Handle();
        if (w->isVisible()) return w;
    }
    // A null owner leaves the dialog top-level.
    return nullptr;
}

// The help context is ignored.
int QtDialogService::MessageDlg(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    EnsureQtApplication();
    // The users' language, as the framework's own message box titles them.
    static const char* titles[] = {"Atenção", "Erro", "Informação", "Confirmar", ""};
    QMessageBox box(donoDosDialogos());
    // For other types the title comes from the titles array, indexed by the type's value.
    box.setWindowTitle(type == mtCustom && Application ? Application->Title() : QString::fromUtf8(titles[type]));
    box.setText(msg);
    box.setIcon(type == mtWarning ? QMessageBox::Warning
                : type == mtError ? QMessageBox::Critical
                : type == mtInformation ? QMessageBox::Information
                : type == mtConfirmation ? QMessageBox::Question
                                         : QMessageBox::NoIcon);
    // Pairs each added button with its modal result so the clicked button can be mapped back after
    // exec.
    std::vector<std::pair<QAbstractButton*, int>> map;
    for (const auto& b : kButtons)
        if (buttons & b.btn)
            map.emplace_back(b.padrao != QMessageBox::NoButton
                                 ? static_cast<QAbstractButton*>(box.addButton(b.padrao))
                                 : box.addButton(QString::fromUtf8(b.caption).remove(QLatin1Char('&')), QMessageBox::AcceptRole),
                             b.result);
    box.exec();
    for (const auto& [btn, result] : map)
        if (box.clickedButton() == btn) return result;
    // Closing without a listed button, or one not in the map, gives mrCancel; mbHelp gives mrNone.
    return mrCancel;
}

bool QtDialogService::ExecuteFileDialog(TOpenDialog& dialog, bool save) {
    EnsureQtApplication();
    QFileDialog fd(donoDosDialogos(), dialog.Title, dialog.InitialDir);
    fd.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    fd.setNameFilters(dialog.QtNameFilters());
    // Both "*.udl" and ".udl" become the suffix "udl".
    if (!dialog.DefaultExt.isEmpty()) fd.setDefaultSuffix(QString(dialog.DefaultExt).remove(QStringLiteral("*.")).remove(QLatin1Char('.')));
    // ofFileMustExist only affects open dialogs; save dialogs keep Qt's default mode.
    if (!save) fd.setFileMode((dialog.Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!dialog.FileName.isEmpty()) fd.selectFile(dialog.FileName);
    // On cancel, FileName and Files stay as they were.
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return false;
    dialog.Files = fd.selectedFiles();
    dialog.FileName = dialog.Files.first();
    return true;
}

int ScriptedDialogService::MessageDlg(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    Messages.push_back({msg, type, buttons});
    if (!Answers.empty()) {
        const int a = Answers.front();
        Answers.pop_front();
        return a;
    }
    // With no scripted answer, the first requested button in table order answers: mbOK|mbCancel
    // gives mrOk, and no buttons gives mrOk.
    for (const auto& b : kButtons)
        if (buttons & b.btn) return b.result;
    return mrOk;
}

bool ScriptedDialogService::ExecuteFileDialog(TOpenDialog& dialog, bool save) {
    // Recorded even when no file is queued.
    FileDialogs.push_back({dialog.DefaultExt, dialog.Filter, dialog.InitialDir, dialog.Options, save});
    if (FilesToPick.empty()) return false;
    const String f = FilesToPick.front();
    FilesToPick.pop_front();
    // An empty queued name scripts a cancel and still uses up its entry.
    if (f.isEmpty()) return false;
    dialog.FileName = f;
    dialog.Files = QStringList{f};
    return true;
}

bool ScriptedDialogService::InputQuery(const String& caption, const String& prompt, String& value) {
    // Records the value as it was before the answer.
    Inputs.push_back({caption, prompt, value});
    if (InputAnswers.empty()) return false;
    const std::optional<String> a = InputAnswers.front();
    InputAnswers.pop_front();
    // A queued nullopt scripts a cancel and leaves value unchanged.
    if (!a) return false;
    value = *a;
    return true;
}

// Services that don't override this get Qt's input dialog; value changes only on OK.
bool IDialogService::InputQuery(const String& caption, const String& prompt, String& value) {
    bool ok = false;
    const String lido = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok) value = lido;
    return ok;
}

bool InputQuery(const String& caption, const String& prompt, String& value) {
    return DialogService().InputQuery(caption, prompt, value);
}

// By default there is no font dialog: it returns false and leaves the font untouched.
bool IDialogService::ExecuteFontDialog(TFont&) { return false; }

bool QtDialogService::ExecuteFontDialog(TFont& font) {
    bool ok = false;
    QFont q = QFontDialog::getFont(&ok, font.ToQFont());
    if (!ok) return false;
    font.Name = q.family();
    // Same rounding as TFont::SetSize: 10 pt gives -(960 + 36) / 72 = -13.
    font.Height = -(q.pointSize() * 96 + 36) / 72;
    font.Style = (q.bold() ? fsBold : 0) | (q.italic() ? fsItalic : 0) | (q.underline() ? fsUnderline : 0) |
                 (q.strikeOut() ? fsStrikeOut : 0);
    // Fields are set directly, so OnChange fires once here instead of once per setter.
    if (font.OnChange) font.OnChange();
    return true;
}

bool ScriptedDialogService::ExecuteFontDialog(TFont& font) {
    FontsShown.push_back(font.Name);
    if (FontsToPick.empty()) return false;
    TFont* f = FontsToPick.front();
    FontsToPick.pop_front();
    // A null entry or a nameless font scripts a cancel.
    if (!f || f->Name.isEmpty()) return false;
    font.Assign(f);
    return true;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TOpenDialog::Execute() { return DialogService().ExecuteFileDialog(*this, false); }
bool TSaveDialog::Execute() { return DialogService().ExecuteFileDialog(*this, true); }

QStringList TOpenDialog::QtNameFilters() const {
    QStringList out;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Filter alternates description and pattern, and a trailing odd part is ignored.
    // "Logs|*.txt;*.log" gives "Logs (*.txt *.log)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "Arquivos Udl (*.udl)|*.udl" already shows its pattern.
        const QString mostrado = QStringLiteral("(") + pattern + QLatin1Char(')');
        // The check uses the trimmed description, but the pattern is appended to the untrimmed
        // one.
        out << (parts[i].trimmed().endsWith(mostrado) ? parts[i] : parts[i] + QLatin1Char(' ') + mostrado);
    }
    return out;
}

namespace {
// Not owned; while null, MessageBeep uses Qt's beep.
ISonsSistema* sonsSistema = nullptr;
}

void SetSonsSistema(ISonsSistema* Sons) { sonsSistema = Sons; }

void MessageBeep(unsigned Tipo) {
    // Qt's beep takes no type, so Tipo only reaches an installed hook, and Qt's beep runs only
    // when an application object exists.
    if (sonsSistema) sonsSistema->Beep(Tipo);
    else if (qApp) QApplication::beep();
}

}  // namespace ui
