// The integrator program exactly as shipped, with one thing replaced: the
// clock, through the program's own clock seam. Its hour lasts one second, so
// a test can watch the hourly re-runs and the end at the fifth tick. The Qt
// timers, the event loop and the dialog service are the real ones.
#include "app/ProgramaIntegrador.h"
#include "rtl/Clock.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace {

constexpr unsigned kAceleracao = 3600;

class RelogioAcelerado : public rtl::IClock {
public:
    RelogioAcelerado() { decorrido_.start(); }
    rtl::TDateTime Now() override { return inicio_ + double(TickCount()) / 86400000.0; }
    uint64_t TickCount() override { return uint64_t(decorrido_.elapsed()) * kAceleracao; }
    void Sleep(unsigned ms) override { QThread::msleep(ms / kAceleracao); }
    // The system clock's Qt timers, each period shortened.
    int StartTimer(unsigned intervalo, std::function<void()> callback) override {
        return sistema_.StartTimer(std::max(1u, intervalo / kAceleracao), std::move(callback));
    }
    void StopTimer(int id) override { sistema_.StopTimer(id); }

private:
    rtl::IClock& sistema_ = rtl::Clock();  // taken before this clock is installed
    const rtl::TDateTime inicio_ = sistema_.Now();
    QElapsedTimer decorrido_;
};

}  // namespace

static void marca() {}

int main(int argc, char** argv) {
    static RelogioAcelerado relogio;
    rtl::SetClock(&relogio);
    return ExecutaIntegrador(argc, argv, reinterpret_cast<const void*>(&marca));
}
