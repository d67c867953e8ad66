#include "ui/sharing/ExpandWindowController.h"

#include "Platform/foundation/Localization.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/DayKeys.h"
#include "store/Database.h"
#include "ui/design/CloseOnCommandWWindow.h"
#include "ui/sharing/DayShareRoad.h"
#include "ui/sharing/ExpandDates.h"
#include "ui/sharing/ExpandWallContentView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Saves the frame after moves and resizes settle, and at once when the window closes.
class FrameWatcher final : public QObject {
public:
    FrameWatcher(QTimer* debounce, std::function<void()> closing, QObject* parent)
        : QObject(parent), debounce_(debounce), closing_(std::move(closing)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            debounce_->start();
        else if (event->type() == QEvent::Close)
            closing_();
        return QObject::eventFilter(watched, event);
    }

private:
    QTimer* debounce_;
    std::function<void()> closing_;
};

} // namespace

ExpandWindowController::ExpandWindowController(const QString& initialDate)
    : ExpandWindowController(initialDate, Dependencies{}) {}

ExpandWindowController::ExpandWindowController(const QString& initialDate, Dependencies dependencies,
                                               QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)), displayedDate_(initialDate) {
    deps_.sharing = deps_.sharing.withDefaults();
    if (!deps_.defaults)
        deps_.defaults = &UserDefaults::standard();

    window_ = std::make_unique<CloseOnCommandWWindow>(nullptr, Qt::Window);
    window_->setObjectName(QStringLiteral("QuorrinExpandWindow"));
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->setMinimumSize(640, 480);
    window_->resize(defaultWidth, defaultHeight);
    wallContent_ = new ExpandWallContentView(deps_.sharing, window_.get());
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wallContent_);
    if (const std::optional<QByteArray> frame = deps_.defaults->dataForKey(frameKey))
        restored_ = window_->restoreGeometry(*frame);

    frameSaver_ = new QTimer(this);
    frameSaver_->setSingleShot(true);
    frameSaver_->setInterval(300);
    connect(frameSaver_, &QTimer::timeout, this, &ExpandWindowController::saveFrame);
    window_->installEventFilter(new FrameWatcher(
        frameSaver_, [this] { windowWillClose(); }, this));

    const QPointer<ExpandWindowController> self(this);
    wallContent_->onPrev = [self] {
        if (self)
            self->navigate(-1);
    };
    wallContent_->onNext = [self] {
        if (self)
            self->navigate(1);
    };
    wallContent_->onToday = [self] {
        if (self)
            self->showToday();
    };
    updateTitle();
    refresh();
}

ExpandWindowController::~ExpandWindowController() {
    frameSaver_->stop();
}

QString ExpandWindowController::todayISODate(const QDateTime& now) {
    return Analyzer::todayISODate(now, QTimeZone::systemTimeZone());
}

std::optional<QString>
ExpandWindowController::renderOGImageBase64(const WallShareRenderer::WallComposition& composition) {
    return DayShareRoad::renderOGImageBase64(composition);
}

QDate ExpandWindowController::today() const {
    return *ExpandDates::parse(todayISODate(deps_.sharing.clock->now()));
}

std::optional<QDate> ExpandWindowController::earliestDay() const {
    // The first stored instant's day where the user is, not in UTC: the wall is keyed by local days.
    const std::optional<QString> first = deps_.sharing.store->earliestUnassistedPromptTimestamp();
    if (!first)
        return std::nullopt;
    return ExpandDates::parse(
        Analyzer::scoringISODate(*first, QTimeZone::systemTimeZone(), deps_.sharing.clock->now()));
}

void ExpandWindowController::updateTitle() {
    window_->setWindowTitle(
        L10n::text("expand.window.titleFormat", "Your thinking \u00B7 %@", "Expand window title")
            .replace(QStringLiteral("%@"), ExpandDates::pretty(displayedDate_)));
}

void ExpandWindowController::refresh() {
    updateTitle();
    std::optional<QString> prevLabel;
    if (const std::optional<QDate> shown = ExpandDates::parse(displayedDate_)) {
        const QDate previous = shown->addDays(-1);
        const std::optional<QDate> earliest = earliestDay();
        if (earliest && previous >= *earliest)
            prevLabel = ExpandDates::previousDayLabel(previous);
    }
    wallContent_->refresh(displayedDate_, prevLabel,
                          displayedDate_ == todayISODate(deps_.sharing.clock->now()));
}

void ExpandWindowController::navigate(int days) {
    const std::optional<QDate> shown = ExpandDates::parse(displayedDate_);
    if (!shown)
        return;
    const QDate candidate = shown->addDays(days);
    if (!candidate.isValid() || candidate > today())
        return;
    if (const std::optional<QDate> earliest = earliestDay(); earliest && candidate < *earliest)
        return;
    displayedDate_ = ExpandDates::iso(candidate);
    refresh();
}

void ExpandWindowController::showToday() {
    displayedDate_ = todayISODate(deps_.sharing.clock->now());
    refresh();
}

void ExpandWindowController::present() {
    if (!restored_ && !shown_) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = window_->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
    }
    shown_ = true;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ExpandWindowController::saveFrame() {
    if (shown_)
        deps_.defaults->set(frameKey, window_->saveGeometry());
}

void ExpandWindowController::windowWillClose() {
    frameSaver_->stop();
    saveFrame();
    if (onClose) {
        // The opener may let go of this controller in it; nothing here runs after.
        const std::function<void()> closing = onClose;
        closing();
    }
}
