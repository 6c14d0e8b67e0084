// Modal message dialogs and file dialogs, behind one service so tests can
// script the answers and read what would have been shown.
#pragma once

#include "Controls.h"

#include <deque>
#include <optional>

namespace ui {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
    mbYes = 1 << 0, mbNo = 1 << 1, mbOK = 1 << 2, mbCancel = 1 << 3, mbAbort = 1 << 4, mbRetry = 1 << 5,
    mbIgnore = 1 << 6, mbAll = 1 << 7, mbNoToAll = 1 << 8, mbYesToAll = 1 << 9, mbHelp = 1 << 10, mbClose = 1 << 11
};
using TMsgDlgButtons = unsigned;

enum TOpenOption {
    ofReadOnly = 1 << 0, ofOverwritePrompt = 1 << 1, ofHideReadOnly = 1 << 2, ofNoChangeDir = 1 << 3,
    ofShowHelp = 1 << 4, ofNoValidate = 1 << 5, ofAllowMultiSelect = 1 << 6, ofExtensionDifferent = 1 << 7,
    ofPathMustExist = 1 << 8, ofFileMustExist = 1 << 9, ofCreatePrompt = 1 << 10, ofShareAware = 1 << 11,
    ofNoReadOnlyReturn = 1 << 12, ofNoTestFileCreate = 1 << 13, ofNoNetworkButton = 1 << 14,
    ofNoLongNames = 1 << 15, ofOldStyleDialog = 1 << 16, ofNoDereferenceLinks = 1 << 17,
    ofEnableIncludeNotify = 1 << 18, ofEnableSizing = 1 << 19, ofDontAddToRecent = 1 << 20,
    ofForceShowHidden = 1 << 21
};
using TOpenOptions = unsigned;

class TOpenDialog;

class IDialogService {
public:
    virtual ~IDialogService() = default;
    // Returns the modal result of the button pressed.
    virtual int MessageDlg(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx) = 0;
    // True when the user confirmed a file; the dialog's FileName then holds it.
    virtual bool ExecuteFileDialog(TOpenDialog& dialog, bool save) = 0;
    // The input box: true with value replaced when the user confirmed.
    virtual bool InputQuery(const String& caption, const String& prompt, String& value);
    // True when the user confirmed a font; `font` then holds it.
    virtual bool ExecuteFontDialog(TFont& font);
};

IDialogService& DialogService();
void SetDialogService(IDialogService* service);  // nullptr restores the Qt dialogs

// The Qt implementation used by the program.
class QtDialogService : public IDialogService {
public:
    int MessageDlg(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx) override;
    bool ExecuteFileDialog(TOpenDialog& dialog, bool save) override;
    bool ExecuteFontDialog(TFont& font) override;
};

// For tests: records every dialog and answers from queues.
class ScriptedDialogService : public IDialogService {
public:
    struct Shown {
        String Text;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
    };
    std::vector<Shown> Messages;
    std::deque<int> Answers;          // modal results; empty queue answers the first button
    std::deque<String> FilesToPick;   // empty string = the user cancels
    std::vector<String> FileDialogTitles;
    struct FileDialogSeen {
        String DefaultExt, Filter, InitialDir;
        TOpenOptions Options;
        bool Save;
    };
    std::vector<FileDialogSeen> FileDialogs;
    struct InputSeen {
        String Caption, Prompt, Value;
    };
    std::vector<InputSeen> Inputs;
    std::deque<std::optional<String>> InputAnswers;  // nullopt or an empty queue = the user cancels

    int MessageDlg(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx) override;
    bool ExecuteFileDialog(TOpenDialog& dialog, bool save) override;
    bool InputQuery(const String& caption, const String& prompt, String& value) override;
    // Font dialogs: the font each one is shown with, and the fonts to pick (an empty name cancels).
    std::vector<String> FontsShown;
    std::deque<TFont*> FontsToPick;
    bool ExecuteFontDialog(TFont& font) override;
};

// Installs a scripted service for the lifetime of the guard.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs() { SetDialogService(&dialogs); }
    ~ScopedScriptedDialogs() { SetDialogService(nullptr); }
    ScriptedDialogService dialogs;
};

int MessageDlg(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx);
void ShowMessage(const String& msg);
bool InputQuery(const String& caption, const String& prompt, String& value);

class TOpenDialog : public TComponent {
    OX_OBJECT(TOpenDialog, TComponent)
public:
    explicit TOpenDialog(TComponent* AOwner = nullptr);

    String DefaultExt, Filter, FileName, InitialDir, Title;
    int FilterIndex = 1;
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
    QStringList Files;

    virtual bool Execute();
    // Qt name filters built from the "description|pattern|..." form.
    QStringList QtNameFilters() const;
};

class TSaveDialog : public TOpenDialog {
    OX_OBJECT(TSaveDialog, TOpenDialog)
public:
    using TOpenDialog::TOpenDialog;
    bool Execute() override;
};

// The system's sounds (MessageBeep). The default sounds the desktop's bell;
// tests install their own to count them (nullptr: back to the default).
constexpr unsigned MB_OK = 0x0, MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
                   MB_ICONASTERISK = 0x40;
class ISonsSistema {
public:
    virtual ~ISonsSistema() = default;
    virtual void Beep(unsigned Tipo) = 0;
};
void SetSonsSistema(ISonsSistema* Sons);
void MessageBeep(unsigned Tipo);

}  // namespace ui
