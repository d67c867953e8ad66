#include "Clock.h"

#include "MainThread.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace {

// Timers count running time only: a suspended machine does not move them, which is why the
// schedulers re-arm on wake.
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    Token schedule(double seconds, std::function<void()> fire) override {
        return arm(seconds, std::nullopt, std::move(fire));
    }
    Token scheduleRepeating(double firstSeconds, double intervalSeconds,
                            std::function<void()> fire) override {
        return arm(firstSeconds, intervalSeconds, std::move(fire));
    }
    void cancel(Token token) override {
        if (QTimer* timer = release(token))
            timer->stop();
    }

private:
    static int milliseconds(double seconds) {
        return static_cast<int>(std::llround(std::clamp(seconds * 1000.0, 0.0, 2'000'000'000.0)));
    }

    Token arm(double firstSeconds, std::optional<double> interval, std::function<void()> fire) {
        Q_ASSERT_X(isMainThread(), "Clock", "timers are armed on the main thread");
        const Token token = ++next_;
        if (!owner_)
            owner_ = std::make_unique<QObject>(); // made here, so it belongs to the main thread
        auto* timer = new QTimer(owner_.get());
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(true);
        auto shared = std::make_shared<std::function<void()>>(std::move(fire));
        QObject::connect(timer, &QTimer::timeout, owner_.get(), [this, token, timer, interval, shared] {
            if (interval) {
                if (timer->isSingleShot()) { // the first tick: from now on every interval
                    timer->setSingleShot(false);
                    timer->start(milliseconds(*interval));
                }
            } else {
                release(token);
            }
            const auto fire = shared; // the call may cancel this timer
            (*fire)();
        });
        timers_.emplace(token, timer);
        timer->start(milliseconds(firstSeconds));
        return token;
    }

    QTimer* release(Token token) {
        const auto it = timers_.find(token);
        if (it == timers_.end())
            return nullptr;
        QTimer* timer = it->second;
        timers_.erase(it);
        timer->deleteLater(); // it may be the one whose signal is running
        return timer;
    }

    std::unique_ptr<QObject> owner_;
    std::map<Token, QTimer*> timers_;
    Token next_ = 0;
};

} // namespace

std::shared_ptr<Clock> Clock::system() {
    // Never released: timers may still be cancelled while statics are torn down.
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
    return *clock;
}
