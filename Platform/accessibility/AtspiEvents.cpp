#include "AtspiOwner.h"

#include "AtspiNodes.h"
#include "AtspiObserver.h"

#include "Platform/foundation/MainThread.h"

// Events, as libatspi queued them during the owner thread's calls: the read cache learns what changed,
// focus and window activation are followed, and observers hear of value changes and window moves.
namespace Atspi {

void Owner::handleEvents() {
    while (!events_.empty()) {
        std::vector<AtspiEvent*> batch;
        batch.swap(events_);
        std::vector<std::shared_ptr<Observer>> observers;
        AtspiAccessibility::WindowActivationHandler activation;
        {
            std::lock_guard lock(observersMutex_);
            for (auto it = observers_.begin(); it != observers_.end();) {
                if (auto o = it->lock()) {
                    observers.push_back(o);
                    ++it;
                } else {
                    it = observers_.erase(it);
                }
            }
            activation = windowActivation_;
        }
        // Events are handled with a short budget of their own: they must not hold up callers.
        const auto savedDeadline = deadline_;
        deadline_ = Clock::now() + std::chrono::milliseconds(50);
        for (AtspiEvent* event : batch) {
            if (!event->source) {
                g_boxed_free(ATSPI_TYPE_EVENT, event);
                continue;
            }
            adoptConnection(event->source);
            const QString type = QString::fromUtf8(event->type);
            const QString bus = busOf(event->source);
            // What the event changes is read afresh from now on.
            if (type.startsWith(QLatin1String("object:text-changed"))) {
                cache_.textChanged(bus);
                readAhead_.textChanged(bus);
            } else if (type.startsWith(QLatin1String("object:bounds-changed")))
                cache_.boundsChanged(bus);
            else if (type.startsWith(QLatin1String("window:")))
                cache_.windowChanged(bus);
            if (type.startsWith(QLatin1String("window:activate")))
                cache_.noteActiveWindow(AXElement(bus, rootPath, 0),
                                        wrap(static_cast<AtspiAccessible*>(g_object_ref(event->source))),
                                        Clock::now());
            if (type.startsWith(QLatin1String("object:state-changed:focused"))) {
                if (event->detail1) {
                    rememberFocus(bus, event->source);
                } else {
                    auto it = focusByBus_.find(bus);
                    if (it != focusByBus_.end() && it.value() == event->source) {
                        g_object_unref(it.value());
                        focusByBus_.erase(it);
                        mirrorFocus(bus, AXElement());
                    }
                }
            } else if (type.startsWith(QLatin1String("window:activate")) ||
                       type.startsWith(QLatin1String("window:deactivate"))) {
                if (activation) {
                    const pid_t processId = pidForBus(event->source, bus);
                    if (processId <= 0) {
                        g_boxed_free(ATSPI_TYPE_EVENT, event);
                        continue;
                    }
                    const bool active = type.startsWith(QLatin1String("window:activate"));
                    runOnMain([activation, processId, active] { activation(processId, active); });
                }
            } else if (!observers.empty()) {
                const pid_t processId = pidForBus(event->source, bus);
                std::vector<std::shared_ptr<Observer>> mine;
                for (auto& o : observers)
                    if (o->pid() == processId)
                        mine.push_back(o);
                if (!mine.empty()) {
                    if (type.startsWith(QLatin1String("object:text-changed"))) {
                        // The registered element, or the nearest registered ancestor of the source.
                        AtspiAccessible* node = static_cast<AtspiAccessible*>(g_object_ref(event->source));
                        for (int depth = 0; node && depth < 8; ++depth) {
                            const AXElement candidate(bus, pathOf(node), processId);
                            bool matched = false;
                            for (auto& o : mine) {
                                for (const AXElement& e : o->registered(QStringLiteral("AXValueChanged"))) {
                                    if (e == candidate) {
                                        o->deliver(e, QStringLiteral("AXValueChanged"));
                                        matched = true;
                                    }
                                }
                            }
                            if (matched)
                                break;
                            const auto parent = parentOf(node);
                            g_object_unref(node);
                            node = parent.ok() ? parent.value : nullptr;
                        }
                        if (node)
                            g_object_unref(node);
                    } else if (type.startsWith(QLatin1String("object:bounds-changed"))) {
                        if (isWindow(event->source).value && G_VALUE_HOLDS_BOXED(&event->any_data)) {
                            const auto* r =
                                static_cast<const AtspiRect*>(g_value_get_boxed(&event->any_data));
                            const QString key = bus + pathOf(event->source);
                            const QRect now = r ? QRect(r->x, r->y, r->width, r->height) : QRect();
                            const QRect before = windowBounds_.value(key);
                            windowBounds_.insert(key, now);
                            const AXElement window(bus, pathOf(event->source), processId);
                            const AXElement app(bus, rootPath, processId);
                            auto send = [&](const QString& name) {
                                for (auto& o : mine)
                                    for (const AXElement& e : o->registered(name))
                                        if (e == window || e == app)
                                            o->deliver(e, name);
                            };
                            if (before.isNull() || before.topLeft() != now.topLeft())
                                send(QStringLiteral("AXWindowMoved"));
                            if (before.isNull() || before.size() != now.size())
                                send(QStringLiteral("AXWindowResized"));
                        }
                    }
                }
            }
            g_boxed_free(ATSPI_TYPE_EVENT, event);
        }
        unhandled_.fetch_sub(int(batch.size()), std::memory_order_release);
        deadline_ = savedDeadline;
    }
}

} // namespace Atspi
