// Injectable clock: the time of day, Sleep and timers.
// Production uses the system clock and Qt timers; tests install a FakeClock
// and move time forward by hand, so nothing waits on a real clock.
#pragma once

#include "SysUtils.h"
#include <functional>
#include <map>
#include <vector>

namespace rtl {

class IClock {
public:
    virtual ~IClock() = default;
    virtual TDateTime Now() = 0;
    virtual uint64_t TickCount() = 0;  // milliseconds, monotonic
    virtual void Sleep(unsigned ms) = 0;
    // Periodic timers; the callback runs on the main thread.
    virtual int StartTimer(unsigned intervalMs, std::function<void()> callback) = 0;
    virtual void StopTimer(int id) = 0;
};

IClock& Clock();
// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void SetClock(IClock* clock);

void Sleep(unsigned ms);
uint64_t GetTickCount();

// A clock for tests: time moves only by Sleep and Advance.
class FakeClock : public IClock {
public:
    explicit FakeClock(TDateTime start = 46000.5);  // mid-day in 2025
    TDateTime Now() override;
    uint64_t TickCount() override { return elapsedMs_; }
    // Moves time on without delivering timer ticks (a blocked thread).
    void Sleep(unsigned ms) override;
    int StartTimer(unsigned intervalMs, std::function<void()> callback) override;
    void StopTimer(int id) override;

    // Moves time on and delivers every timer tick that falls due, in order.
    void Advance(uint64_t ms);
    bool TimerActive(int id) const { return timers_.count(id) != 0; }
    size_t ActiveTimers() const { return timers_.size(); }

    std::vector<unsigned> Sleeps;  // every Sleep call, in order
    uint64_t ElapsedMs() const { return elapsedMs_; }

private:
    struct Timer {
        unsigned interval;
        uint64_t due;
        std::function<void()> callback;
    };
    TDateTime start_;
    uint64_t elapsedMs_ = 0;
    int nextId_ = 1;
    std::map<int, Timer> timers_;
};

// Installs a FakeClock for the lifetime of the guard.
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(TDateTime start = 46000.5) : clock(start) { SetClock(&clock); }
    ~ScopedFakeClock() { SetClock(nullptr); }
    FakeClock clock;
};

}  // namespace rtl
