/*
 * Routes exceptions that leave event handlers to one process-wide handler, and drives TTimer from
 * the process clock. The handler lives in a function-local static that
 * SetApplicationHandleException replaces. TTimer keeps at most one running clock timer: update
 * starts or stops it from Enabled and Interval, and runs after every change and again after
 * loading. With the defaults of 1000 ms and enabled, the constructor starts it at once.
 */
#include "Timer.h"

#include "rtl/Clock.h"

namespace classes {

namespace {
TExceptionHandler& tratamento() {
    static TExceptionHandler h;
    return h;
}
}  // namespace

void SetApplicationHandleException(TExceptionHandler Handler) { tratamento() = std::move(Handler); }

void RunGuarded(TObject* sender, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const rtl::Exception& e) {
        // With no handler installed, the exception is dropped.
        if (tratamento()) tratamento()(sender, e);
    } catch (const std::exception& e) {
        // A standard exception is wrapped, with its what() text decoded as UTF-8.
        if (tratamento()) tratamento()(sender, rtl::Exception(QString::fromUtf8(e.what())));
    }
}

// ---------------------------------------------------------------- TTimer

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { update(); }

TTimer::~TTimer() {
    // The clock callback captures this, so the timer is stopped before the object goes.
    if (timerId_) rtl::Clock().StopTimer(timerId_);
}

void TTimer::SetInterval(unsigned ms) {
    if (ms == interval_) return;
    interval_ = ms;
    // A running timer keeps its old period, so it is stopped here and update starts one with the
    // new interval.
    if (timerId_) {
        rtl::Clock().StopTimer(timerId_);
        timerId_ = 0;
    }
    update();
}

void TTimer::SetEnabled(bool v) {
    if (v == enabled_) return;  // enabling a running timer keeps its period
    enabled_ = v;
    update();
}

void TTimer::Loaded() {
    TComponent::Loaded();
    // After streaming, the loaded Enabled and Interval decide again whether the timer runs.
    update();
}

void TTimer::update() {
    const bool run = enabled_ && interval_ > 0;
    if (run && !timerId_) {
        timerId_ = rtl::Clock().StartTimer(interval_, [this] {
            // Each tick runs the handler under RunGuarded, so an exception from OnTimer goes to
            // the installed handler.
            if (OnTimer) RunGuarded(this, [&] { OnTimer(this); });
        });
    } else if (!run && timerId_) {
        rtl::Clock().StopTimer(timerId_);
        timerId_ = 0;
    }
}

}  // namespace classes
