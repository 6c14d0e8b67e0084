#include "Forms.h"

#include <QGuiApplication>
#include <QScreen>
#include "Dialogs.h"
#include "MoreStdCtrls.h"
#include "Screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <cstdlib>
#include <algorithm>
#include <vector>

namespace ui {

TApplication* Application = nullptr;

namespace {

// Top-level peer of a form: routes close and dialog keys back to the form.
class FormWidget : public QWidget {
public:
    explicit FormWidget(TCustomForm* form) : QWidget(nullptr), form_(form) {}
    QEventLoop* loop = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const int vk = QtKeyToVirtualKey(e->key());
        if ((vk == VK_RETURN || vk == VK_ESCAPE)) {
            bool handled = false;
            RunGuarded(form_, [&] { handled = form_->HandleDialogKey(vk, QtModifiersToShift(e->modifiers())); });
            if (handled) return;
        }
        QWidget::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        RunGuarded(form_, [&] { form_->Close(); });
    }
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        pedidos_.assign(1, size());  // the size it is mapped with
    }
    // A size the user or the window manager gives the window becomes the
    // form's, so its aligned controls follow it; a size the form set itself
    // (or Qt clamped while the window was still hidden) is not the user's.
    // The window system answers each size set in its own time: the answer to
    // an older size, arriving after a newer one was set, is no user's size
    // either, and taking it would leave the window at it.
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (!isVisible()) return;
        const QSize s = e->size();
        if (!e->spontaneous()) {
            pedidos_.push_back(s);
            if (pedidos_.size() > 64) pedidos_.erase(pedidos_.begin());
        } else if (auto it = std::find(pedidos_.begin(), pedidos_.end(), s); it != pedidos_.end()) {
            const bool ultimo = it + 1 == pedidos_.end();
            pedidos_.erase(pedidos_.begin(), it + 1);
            if (!ultimo) return;
        }
        if (s.width() == form_->Width() && s.height() == form_->Height()) return;
        RunGuarded(form_, [&] { form_->SetBounds(form_->Left(), form_->Top(), s.width(), s.height()); });
    }

private:
    TCustomForm* form_;
    std::vector<QSize> pedidos_;  // sizes set while shown, not yet answered
};

}  // namespace

void EnsureQtApplication() {
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "app";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
}

QtRuntime::QtRuntime(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = new QApplication(argc, argv);
}

QtRuntime::~QtRuntime() { delete app_; }

// ---------------------------------------------------------------- TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    EnsureQtApplication();
    SetVisible(false);
    Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
    SetState(classes::csDestroying, true);
    Screen->RemoveForm(this);
    if (OnDestroy) RunGuarded(this, [&] { OnDestroy(this); });
    if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
}

void TCustomForm::SetClientSize(int w, int h) {
    clientWidth_ = w;
    clientHeight_ = h;
    TWinControl::SetBounds(Left(), Top(), w, h);
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    TWinControl::SetBounds(left, top, width, height);
}

void TCustomForm::SetModalResult(int r) {
    modalResult_ = r;
    if (modal_ && r != mrNone) Close();
}

void TCustomForm::DoCreate() {
    classes::LoadOwnedComponents(this);
    if (OnCreate) OnCreate(this);
}

QWidget* TCustomForm::CreatePeer(QWidget* parentWidget) {
    auto* w = new FormWidget(this);
    if (parentWidget) w->setParent(parentWidget);
    return w;
}

void TCustomForm::UpdatePeer() {
    TWinControl::UpdatePeer();
    if (QWidget* w = peerOrNull()) {
        w->setWindowTitle(Caption());
        w->setFont(Font()->ToQFont());
    }
}

void TCustomForm::Show() {
    SetVisible(true);
    QWidget* w = Handle();
    // The form's size limiter gives the window the least size the user can
    // drag it to.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* limite = dynamic_cast<TMinMax*>(Components(i)); limite && limite->Enabled) {
            w->setMinimumSize(limite->MinWidth, limite->MinHeight);
            if (clientWidth_ < limite->MinWidth || clientHeight_ < limite->MinHeight)
                SetClientSize(std::max(clientWidth_, limite->MinWidth), std::max(clientHeight_, limite->MinHeight));
        }
    w->resize(clientWidth_, clientHeight_);
    if (Position == poScreenCenter && !w->parentWidget()) {
        // The centred place becomes the form's own, so a later change of size
        // keeps the window there instead of moving it to the corner.
        if (QScreen* tela = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
            const QPoint p = tela->availableGeometry().center() - QPoint(w->width() / 2, w->height() / 2);
            TWinControl::SetBounds(p.x(), p.y(), Width(), Height());
        }
    }
    w->show();
    if (OnShow) OnShow(this);
}

int TCustomForm::ShowModal() {
    modalResult_ = mrNone;
    auto* w = static_cast<FormWidget*>(Handle());
    // Qt takes a window's modality only while it is hidden: set it first, so
    // every other window of the program is blocked before this one appears.
    if (w->isVisible()) w->hide();
    QPointer<QWidget> anterior = QApplication::activeWindow();
    w->setWindowModality(Qt::ApplicationModal);
    modal_ = true;
    QEventLoop loop;
    w->loop = &loop;
    QPointer<FormWidget> janela = w;
    const auto restaura = [this, janela, anterior] {
        modal_ = false;
        if (janela) {
            janela->loop = nullptr;
            if (janela->isVisible()) janela->hide();
            janela->setWindowModality(Qt::NonModal);
        }
        if (anterior && anterior->isVisible()) anterior->activateWindow();
    };
    try {
        Show();
        if (modalResult_ == mrNone) loop.exec();
    } catch (...) {
        restaura();
        throw;
    }
    restaura();
    return modalResult_;
}

void TCustomForm::Close() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    if (!canClose) {
        modalResult_ = mrNone;
        return;
    }
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    if (modal_ && modalResult_ == mrNone) modalResult_ = mrCancel;
    SetVisible(false);
    if (QWidget* w = peerOrNull()) {
        w->hide();
        if (auto* fw = dynamic_cast<FormWidget*>(w); fw && fw->loop) fw->loop->quit();
    }
    if (Application && Application->MainForm() == this) Application->Terminate();
}

bool TCustomForm::HandleDialogKey(int key, TShiftState shift) { return DialogKey(key, shift); }

// ---------------------------------------------------------------- TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
    if (!Application) Application = this;
    // An event handler's exception goes to whichever application is current.
    classes::SetApplicationHandleException([](TObject* sender, const rtl::Exception& e) {
        if (Application) Application->HandleException(sender, e);
    });
}

TApplication::~TApplication() {
    // Forms die with the application, before the global goes.
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() { EnsureQtApplication(); }

// The title names the program on the task bar; Qt would also append it to
// every window's caption, which the original windows never showed.
void TApplication::SetTitle(const String& t) { title_ = t; }

void TApplication::Run() {
    if (terminated_) return;
    if (mainForm_) mainForm_->Show();
    if (terminated_) return;
    running_ = true;
    QApplication::exec();
    running_ = false;
}

void TApplication::Terminate() {
    terminated_ = true;
    if (running_) QCoreApplication::quit();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::HandleException(TObject* sender, const rtl::Exception& e) {
    if (OnException) {
        OnException(sender, e);
        return;
    }
    if (e.InheritsFrom(QStringLiteral("EAbort"))) return;
    ShowException(e);
}

void TApplication::ShowException(const rtl::Exception& e) {
    String msg = e.Message;
    if (!msg.isEmpty() && !msg.endsWith(QLatin1Char('.'))) msg += QLatin1Char('.');
    DialogService().MessageDlg(msg, mtError, mbOK, 0);
}

bool TApplication::HelpContext(int context) {
    if (OnHelp) {
        OnHelp(context);
        return true;
    }
    return false;
}

}  // namespace ui
