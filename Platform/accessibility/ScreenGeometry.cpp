#include "ScreenGeometry.h"

#include "Platform/input/DisplaySession.h"

#include "Platform/foundation/BackendSlot.h"
#include "Platform/foundation/MainThread.h"

#include <QGuiApplication>
#include <QScreen>

#include <mutex>

namespace {

// Qt's screens, snapshotted on the GUI thread (QScreen is not to be read elsewhere) and re-read on
// every change, so the capture queue reads a copy under a lock.
class QtScreenGeometry : public ScreenGeometry {
public:
    QtScreenGeometry() {
        if (!QGuiApplication::instance())
            return;
        if (isMainThread())
            watch();
        else
            runOnMain([this] { watch(); }); // the slot keeps this object for the program's life
    }

    std::vector<ScreenInfo> screens() const override {
        std::lock_guard lock(mutex_);
        return screens_;
    }
    bool globalPositionsAvailable() const override { return !DisplaySession::isWaylandSession(); }

protected:
    QPointF primaryQtOrigin() const override {
        std::lock_guard lock(mutex_);
        return origin_;
    }

private:
    void watch() {
        auto* app = qobject_cast<QGuiApplication*>(QGuiApplication::instance());
        if (!app)
            return;
        auto connectScreen = [this](QScreen* screen) {
            QObject::connect(screen, &QScreen::geometryChanged, [this] { refresh(); });
            QObject::connect(screen, &QScreen::availableGeometryChanged, [this] { refresh(); });
        };
        for (QScreen* screen : QGuiApplication::screens())
            connectScreen(screen);
        QObject::connect(app, &QGuiApplication::screenAdded, [this, connectScreen](QScreen* screen) {
            connectScreen(screen);
            refresh();
        });
        QObject::connect(app, &QGuiApplication::screenRemoved, [this] { refresh(); });
        QObject::connect(app, &QGuiApplication::primaryScreenChanged, [this] { refresh(); });
        refresh();
    }

    void refresh() {
        std::vector<ScreenInfo> list;
        QPointF origin;
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary) {
            const QRectF g0 = primary->geometry();
            origin = g0.topLeft();
            auto convert = [&g0](const QRectF& r) {
                return QRectF(r.x() - g0.x(), g0.y() + g0.height() - (r.y() + r.height()), r.width(),
                              r.height());
            };
            QList<QScreen*> all = QGuiApplication::screens();
            all.removeAll(primary);
            all.prepend(primary);
            for (QScreen* screen : all)
                list.push_back({convert(screen->geometry()), convert(screen->availableGeometry()),
                                screen->devicePixelRatio()});
        }
        std::lock_guard lock(mutex_);
        screens_ = std::move(list);
        origin_ = origin;
    }

    mutable std::mutex mutex_;
    std::vector<ScreenInfo> screens_;
    QPointF origin_;
};

BackendSlot<ScreenGeometry, QtScreenGeometry>& slot() {
    static BackendSlot<ScreenGeometry, QtScreenGeometry> backend;
    return backend;
}

} // namespace

std::shared_ptr<ScreenGeometry> ScreenGeometry::current() {
    return slot().get();
}

void ScreenGeometry::install(std::shared_ptr<ScreenGeometry> geometry) {
    slot().install(std::move(geometry));
}

std::optional<ScreenInfo> ScreenGeometry::primaryScreen() const {
    const auto list = screens();
    if (list.empty())
        return std::nullopt;
    return list.front();
}

std::optional<QRectF> ScreenGeometry::screenRectFromAccessibility(const QRectF& rect) const {
    const auto primary = primaryScreen();
    if (!primary)
        return std::nullopt;
    const double h = primary->frame.y() + primary->frame.height();
    return QRectF(rect.x(), h - (rect.y() + rect.height()), rect.width(), rect.height());
}

std::optional<QRectF> ScreenGeometry::screenRectFromQt(const QRectF& rect) const {
    const auto primary = primaryScreen();
    if (!primary)
        return std::nullopt;
    const QPointF origin = primaryQtOrigin();
    const double h = primary->frame.height();
    return QRectF(rect.x() - origin.x(), h - (rect.y() - origin.y() + rect.height()), rect.width(),
                  rect.height());
}

std::optional<QRectF> ScreenGeometry::qtRectFromScreen(const QRectF& rect) const {
    const auto primary = primaryScreen();
    if (!primary)
        return std::nullopt;
    const QPointF origin = primaryQtOrigin();
    const double h = primary->frame.height();
    return QRectF(rect.x() + origin.x(), h - (rect.y() + rect.height()) + origin.y(), rect.width(),
                  rect.height());
}
