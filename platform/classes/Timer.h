// The timer and the guard around event handlers: neither needs a window, so
// layers without widgets (the framework's services) use them too.
#pragma once

#include "classes/Component.h"

#include <functional>

namespace classes {

// What handles an exception that left an event handler: the application
// installs its own when it is created and removes it when it goes.
using TExceptionHandler = std::function<void(TObject* Sender, const rtl::Exception& E)>;
void SetApplicationHandleException(TExceptionHandler Handler);

// Catches whatever leaves an event handler and hands it to the installed
// handling (dropped when there is none), since an exception must never cross
// into Qt.
void RunGuarded(TObject* sender, const std::function<void()>& handler);

// Raises OnTimer every Interval milliseconds of the process clock
// (rtl::Clock) while Enabled; an Interval of 0 stops it.
class TTimer : public TComponent {
    OX_OBJECT(TTimer, TComponent)
public:
    explicit TTimer(TComponent* AOwner = nullptr);
    ~TTimer() override;
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    std::function<void(TObject* Sender)> OnTimer;
    void Loaded() override;

private:
    void update();
    unsigned interval_ = 1000;
    bool enabled_ = true;
    int timerId_ = 0;
};

}  // namespace classes
