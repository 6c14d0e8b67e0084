// The font dialog, the modeless find and replace dialogs, and the printer set-up.
#pragma once

#include "Dialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>

class QDialog;
class QLineEdit;

namespace ui {

class TFontDialog : public TComponent {
    OX_OBJECT(TFontDialog, TComponent)
public:
    explicit TFontDialog(TComponent* AOwner = nullptr);
    ~TFontDialog() override;
    TFont* Font() const { return font_; }
    // Shows the dialog through the dialog service; true when a font was confirmed.
    bool Execute();

private:
    TFont* font_;
};

enum TFindOption : unsigned {
    frDown = 1 << 0, frFindNext = 1 << 1, frHideMatchCase = 1 << 2, frHideWholeWord = 1 << 3,
    frHideUpDown = 1 << 4, frMatchCase = 1 << 5, frReplace = 1 << 7, frReplaceAll = 1 << 8,
    frWholeWord = 1 << 9
};
using TFindOptions = unsigned;

// A modeless dialog: "Localizar Próxima" sets frFindNext and raises OnFind.
class TFindDialog : public TComponent {
    OX_OBJECT(TFindDialog, TComponent)
public:
    explicit TFindDialog(TComponent* AOwner = nullptr);
    ~TFindDialog() override;
    String FindText() const;
    void SetFindText(const String& t);
    TFindOptions Options = frDown;
    TNotifyEvent OnFind;
    // Shows the dialog (or brings it forward); it stays open until closed.
    virtual bool Execute();
    void CloseDialog();
    QDialog* Window() const { return janela_; }

protected:
    virtual void monta(QDialog* d);
    void localizar();
    QPointer<QDialog> janela_;
    QPointer<QLineEdit> edLocalizar_;
    String findText_;
};

// Adds "Substituir" (frReplace) and "Substituir Todas" (frReplaceAll), both raising OnReplace.
class TReplaceDialog : public TFindDialog {
    OX_OBJECT(TReplaceDialog, TFindDialog)
public:
    using TFindDialog::TFindDialog;
    String ReplaceText() const;
    void SetReplaceText(const String& t);
    TNotifyEvent OnReplace;

protected:
    void monta(QDialog* d) override;

private:
    void substituir(TFindOption o);
    QPointer<QLineEdit> edSubstituir_;
    String replaceText_;
};

class TPrinterSetupDialog : public TComponent {
    OX_OBJECT(TPrinterSetupDialog, TComponent)
public:
    using TComponent::TComponent;
    // The page set-up of the default printer; says so and gives false when there is none.
    bool Execute();
};

}  // namespace ui
