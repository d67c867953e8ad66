#pragma once

#include "AXElement.h"
#include "AXError.h"
#include "AXObserver.h"

#include <QString>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#include <sys/types.h>

namespace Atspi {

// An observer of one process: the notifications registered on its elements, delivered on the main
// thread as the owner thread handles the events behind them.
class Observer : public AXObserver, public std::enable_shared_from_this<Observer> {
public:
    Observer(pid_t pid, Callback callback) : pid_(pid), callback_(std::move(callback)) {}

    pid_t pid() const override { return pid_; }

    static bool supported(const QString& name);

    AXError addNotification(const AXElement& element, const QString& notification) override;
    AXError removeNotification(const AXElement& element, const QString& notification) override;

    // Owner thread: the registered elements for a notification.
    std::vector<AXElement> registered(const QString& notification);

    bool isRegistered(const AXElement& element, const QString& notification);

    void deliver(const AXElement& element, const QString& notification);

private:
    pid_t pid_;
    Callback callback_;
    std::mutex mutex_;
    std::vector<std::pair<AXElement, QString>> registrations_;
};

} // namespace Atspi
