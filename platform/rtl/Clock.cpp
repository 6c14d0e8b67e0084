/*
 * Implements the clock selection and both clocks: Clock() returns the installed clock or else a
 * system clock built on first use, and the free Sleep and GetTickCount forward to it. The system
 * clock reads wall time through Qt, counts ticks from its own construction, and keeps each timer
 * as a heap QTimer under an increasing id. FakeClock keeps a millisecond counter; Advance fires
 * the earliest due timer up to the target again and again, rescheduling it before its callback
 * runs, then moves time to the target.
 */
#include "Clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QCoreApplication>

namespace rtl {

namespace {

class SystemClock : public IClock {
public:
    SystemClock() { elapsed_.start(); }
    TDateTime Now() override {
        const QDateTime now = QDateTime::currentDateTime();
        const QDate d = now.date();
        const QTime t = now.time();
        return EncodeDate(d.year(), d.month(), d.day()) +
               EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
    }
    uint64_t TickCount() override { return static_cast<uint64_t>(elapsed_.elapsed()); }
    void Sleep(unsigned ms) override { QThread::msleep(ms); }
    int StartTimer(unsigned intervalMs, std::function<void()> callback) override {
        auto* t = new QTimer();
        t->setInterval(static_cast<int>(intervalMs));
        // The timer is the connection's context, so deleting the timer also drops the connection.
        QObject::connect(t, &QTimer::timeout, t, [callback]() { callback(); });
        t->start();
        const int id = nextId_++;
        timers_[id] = t;
        return id;
    }
    void StopTimer(int id) override {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        it->second->stop();
        // deleteLater defers deletion to the event loop, so StopTimer can be called from inside
        // this timer's own callback.
        it->second->deleteLater();
        timers_.erase(it);
    }

private:
    QElapsedTimer elapsed_;
    int nextId_ = 1;
    std::map<int, QTimer*> timers_;
};

IClock* g_clock = nullptr;

SystemClock& systemClock() {
    static SystemClock c;
    return c;
}

}  // namespace

IClock& Clock() { return g_clock ? *g_clock : systemClock(); }
void SetClock(IClock* clock) { g_clock = clock; }
void Sleep(unsigned ms) { Clock().Sleep(ms); }
uint64_t GetTickCount() { return Clock().TickCount(); }

FakeClock::FakeClock(TDateTime start) : start_(start) {}

// 86400000 ms make one day: 43200000 ms elapsed from 46000.5 gives 46001.0.
TDateTime FakeClock::Now() { return start_ + static_cast<double>(elapsedMs_) / 86400000.0; }

void FakeClock::Sleep(unsigned ms) {
    Sleeps.push_back(ms);
    elapsedMs_ += ms;
}

int FakeClock::StartTimer(unsigned intervalMs, std::function<void()> callback) {
    const int id = nextId_++;
    timers_[id] = Timer{intervalMs, elapsedMs_ + intervalMs, std::move(callback)};
    return id;
}

void FakeClock::StopTimer(int id) { timers_.erase(id); }

void FakeClock::Advance(uint64_t ms) {
    const uint64_t target = elapsedMs_ + ms;
    for (;;) {
        // Earliest due timer within the window; ties go to the oldest timer.
        int next = 0;
        uint64_t due = 0;
        for (const auto& [id, t] : timers_) {
            if (t.due <= target && (next == 0 || t.due < due)) {
                next = id;
                due = t.due;
            }
        }
        if (next == 0) break;
        // A timer left overdue by Sleep fires at the current time, so time never moves backward.
        if (due > elapsedMs_) elapsedMs_ = due;
        Timer& t = timers_[next];
        // A zero interval is rescheduled 1 ms on (due at 10 becomes 11), so Advance cannot loop
        // forever at one instant.
        t.due = elapsedMs_ + (t.interval ? t.interval : 1);
        auto callback = t.callback;  // the callback may stop or restart timers
        callback();
    }
    if (elapsedMs_ < target) elapsedMs_ = target;
}

}  // namespace rtl
