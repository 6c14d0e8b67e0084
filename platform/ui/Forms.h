// Forms and the application object.
#pragma once

#include "Controls.h"

namespace ui {

enum TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
struct THintInfo;

class TCustomForm : public TWinControl {
    OX_OBJECT(TCustomForm, TWinControl)
public:
    explicit TCustomForm(TComponent* AOwner = nullptr);
    ~TCustomForm() override;

    // Width and height are the whole window; the client area is what the controls see.
    int ClientWidth() const override { return clientWidth_; }
    int ClientHeight() const override { return clientHeight_; }
    void SetClientSize(int w, int h) override;
    void SetClientWidth(int w) { SetClientSize(w, clientHeight_); }
    void SetClientHeight(int h) { SetClientSize(clientWidth_, h); }
    void SetBounds(int left, int top, int width, int height) override;

    TPosition Position = poDesigned;
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* c) { activeControl_ = c; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r);
    bool KeyPreview = false;

    TNotifyEvent OnCreate, OnShow, OnHide, OnDestroy, OnActivate;
    // Keys its controls hand on to the form (Sender is the form).
    std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)> OnKeyUp;
    std::function<void(TObject*, TCloseAction&)> OnClose;
    std::function<void(TObject*, bool&)> OnCloseQuery;

    // A form built in code calls it once its components exist: the components
    // built so far get their loading step (LoadOwnedComponents), then the
    // creation handler runs.
    void DoCreate();
    void Show();
    int ShowModal();
    void Close();
    void Release() { Close(); }
    bool IsModal() const { return modal_; }
    // Enter and Esc reach the buttons of the form through this.
    bool HandleDialogKey(int key, TShiftState shift);

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

private:
    int clientWidth_ = 0, clientHeight_ = 0;
    TWinControl* activeControl_ = nullptr;
    int modalResult_ = mrNone;
    bool modal_ = false;
};

class TForm : public TCustomForm {
    OX_OBJECT(TForm, TCustomForm)
public:
    using TCustomForm::TCustomForm;
};

class TApplication : public TComponent {
    OX_OBJECT(TApplication, TComponent)
public:
    explicit TApplication(TComponent* AOwner = nullptr);
    ~TApplication() override;

    void Initialize();
    bool MainFormOnTaskbar = false;
    String Title() const { return title_; }
    void SetTitle(const String& t);
    TCustomForm* MainForm() const { return mainForm_; }
    // Creates a form owned by the application; the first one becomes the main form.
    template <class T>
    void CreateForm(T*& ref) {
        T* form = new T(this);
        ref = form;
        if (!mainForm_) mainForm_ = form;
        form->DoCreate();
    }
    void SetMainForm(TCustomForm* f) { mainForm_ = f; }

    // Runs the message loop. A termination asked for before the loop starts
    // ends it as soon as it starts.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();

    // Default handling: shows the message of anything but the silent abort.
    std::function<void(TObject*, const rtl::Exception&)> OnException;
    void HandleException(TObject* sender, const rtl::Exception& e);
    void ShowException(const rtl::Exception& e);
    std::function<void(int)> OnHelp;
    bool HelpContext(int context);
    // Raised when the current hint changes; controls raise it on entry too.
    TNotifyEvent OnHint;
    // Lets the program adjust or veto a hint before it shows.
    std::function<void(String& HintStr, bool& CanShow, THintInfo& HintInfo)> OnShowHint;

private:
    String title_;
    TCustomForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool running_ = false;
};

extern TApplication* Application;

// Starts Qt: uses the offscreen platform when there is no display, so the
// program runs from cron, a systemd timer or CI. Call before anything else.
class QtRuntime {
public:
    QtRuntime(int& argc, char** argv);
    ~QtRuntime();
private:
    QApplication* app_;
};

// Makes sure a QApplication exists (tests create one lazily).
void EnsureQtApplication();

}  // namespace ui
