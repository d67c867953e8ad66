// The capture runtime: what a signed-in user gets once the launch is through, and its stop.
#include "AppDelegate.h"

#include "DesktopIntegration.h"
#include "ShellRoutes.h"

#include "core/DailyTileView.h"
#include "core/Logger.h"
#include "store/Database.h"
#include "store/TileScoreReads.h"
#include "telemetry/AppHealthTelemetry.h"
#include "transcript/CaptureWatchdog.h"

#include "Platform/foundation/UserDefaults.h"

#include <QPointer>
#include <QTimeZone>

#include <utility>

namespace {

// Section names of the developer setting "PONDREL_DEBUG_OPEN".
QString debugSection(const QString& value) {
    const QString key = value.toLower();
    if (key == QLatin1String("rewrites"))
        return QStringLiteral("rewrites");
    if (key == QLatin1String("recap") || key == QLatin1String("daily"))
        return QStringLiteral("dailyRecap");
    if (key == QLatin1String("weekly"))
        return QStringLiteral("weekly");
    if (key == QLatin1String("lab") || key == QLatin1String("thinkinglab"))
        return QStringLiteral("thinkingLab");
    if (key == QLatin1String("measures") || key == QLatin1String("settings") ||
        key == QLatin1String("feedback"))
        return key;
    return QStringLiteral("log");
}

QString recapCadenceText(const std::optional<QString>& value) {
    if (value && (*value == QLatin1String("daily") || *value == QLatin1String("weekly")))
        return *value;
    return QStringLiteral("both");
}

} // namespace

void AppDelegate::startCaptureAndPopover() {
    if (!signedIn() && !isDevelopmentBuild()) {
        Logger::log(QStringLiteral("capture startup blocked: desktop user not signed in"));
        return;
    }
    if (capture_ || !deps_.makeCapture)
        return;
    popoverController_.reset();

    const bool prompt = !isDevelopmentBuild() && !defaults().boolForKey(captureDeferredKey);
    const bool trusted = deps_.accessibilityTrusted && deps_.accessibilityTrusted(prompt);
    Logger::log(QStringLiteral("AX trusted at launch: ") +
                (trusted ? QStringLiteral("true") : QStringLiteral("false")));
    if (trusted) {
        defaults().remove(captureDeferredKey);
        if (deps_.markCaptureEnabledIfFirst)
            deps_.markCaptureEnabledIfFirst();
    }
    CaptureWatchdog& watchdog = deps_.watchdog ? *deps_.watchdog : CaptureWatchdog::shared();
    watchdog.recordColdStart(trusted);
    capture_ = deps_.makeCapture();
    watchdog.start();
    Logger::log(QStringLiteral("capture loop started (pollInterval=0.2s)"));
    (deps_.appHealth ? *deps_.appHealth : AppHealthTelemetry::shared())
        .emitSnapshot(QStringLiteral("state_change"));

    if (deps_.makePopover) {
        popoverController_ =
            deps_.makePopover(*capture_, shellRoutes(), desktop_ ? desktop_->menu().menu() : nullptr);
        Logger::log(QStringLiteral("popover controller installed"));
    }
    wireWindowRecapHandlers();

    QPointer<AppDelegate> self(this);
    if (deps_.promptWidgetEnabled && deps_.promptWidgetEnabled()) {
        if (deps_.makePromptWidget) {
            promptWidgetController_ = deps_.makePromptWidget(
                *capture_,
                [self] {
                    if (self && self->mentorCoordinator_)
                        self->mentorCoordinator_->onHotkeyPressed(QStringLiteral("glyph"));
                },
                [self] {
                    if (self && self->popoverController_)
                        self->popoverController_->showSummoned(QStringLiteral("glyph_card"));
                });
            // A factory may make none (no glyph on Wayland; it says why).
            if (promptWidgetController_)
                Logger::log(QStringLiteral("rewrite hint controller installed"));
        }
    } else {
        capture_->clearWidgetCallbacks();
        promptWidgetController_.reset();
        Logger::log(QStringLiteral("rewrite hint disabled by feature flag"));
    }

    if (deps_.makeScheduler) {
        const int hour = deps_.analysisHour ? deps_.analysisHour() : 7;
        scheduler_ = deps_.makeScheduler(hour);
        Logger::log(QStringLiteral("scheduler started (hour=%1)").arg(hour));
    }
    if (deps_.makeBackfillScheduler) {
        backfillScheduler_ = deps_.makeBackfillScheduler();
        Logger::log(QStringLiteral("backfill scheduler started (every 15 min)"));
    }
    if (deps_.makeRecapScheduler) {
        recapScheduler_ = deps_.makeRecapScheduler(9, 18, [self] {
            if (self && self->popoverController_)
                self->popoverController_->markRecapPending();
        });
        Logger::log(QStringLiteral("recap scheduler started (cadence=") +
                    recapCadenceText(defaults().stringForKey(QStringLiteral("recapCadence"))) + u')');
    }
    if (deps_.makeMentor) {
        mentorCoordinator_ = deps_.makeMentor(*capture_);
        // The chord in use and whether the desktop gave it to us: not on Wayland, nor while another
        // program holds it.
        const Runtime::Mentor::HotkeyState hotkey = mentorCoordinator_->hotkeyState();
        if (!hotkey.refusal) {
            Logger::log(QStringLiteral("MentorCoordinator: started (") + hotkey.chord +
                        QStringLiteral(" registered)"));
            Logger::log(QStringLiteral("mentor coordinator started (") + hotkey.chord +
                        QStringLiteral(" live)"));
        } else {
            Logger::log(QStringLiteral("MentorCoordinator: started (") + hotkey.chord +
                        QStringLiteral(" not registered: ") + *hotkey.refusal + u')');
            Logger::log(QStringLiteral("mentor coordinator started (") + hotkey.chord +
                        QStringLiteral(" not live)"));
        }
    }
    if (deps_.runMilestoneChecks)
        deps_.runMilestoneChecks(todayTilesSnapshot(database()));
    // An "open" link that came before the popover.
    if (const std::optional<QString> source = std::exchange(pendingPopoverSource_, std::nullopt);
        source && popoverController_)
        popoverController_->showSummoned(*source);

    if (const std::optional<QString> debugOpen =
            defaults().stringForKey(QStringLiteral("PONDREL_DEBUG_OPEN"))) {
        const QString section = debugSection(*debugOpen);
        QMetaObject::invokeMethod(
            this,
            [this, section] {
                wireWindowRecapHandlers();
                if (Runtime::MainWindow* window = mainWindow())
                    window->show(section);
            },
            Qt::QueuedConnection);
    }
}

void AppDelegate::stopCaptureRuntime(bool keepStatusItem) {
    if (promptWidgetController_)
        promptWidgetController_->hideNow();
    if (capture_)
        capture_->stop();
    (deps_.watchdog ? *deps_.watchdog : CaptureWatchdog::shared()).stop();
    for (Runtime::Stoppable* part : {scheduler_.get(), backfillScheduler_.get(), recapScheduler_.get(),
                                     static_cast<Runtime::Stoppable*>(mentorCoordinator_.get())})
        if (part)
            part->stop();
    promptWidgetController_.reset();
    capture_.reset();
    (deps_.appHealth ? *deps_.appHealth : AppHealthTelemetry::shared())
        .emitSnapshot(QStringLiteral("state_change"));
    scheduler_.reset();
    backfillScheduler_.reset();
    recapScheduler_.reset();
    mentorCoordinator_.reset();
    if (keepStatusItem) {
        if (popoverController_)
            popoverController_->setSignedOutRecoveryMode(true);
    } else {
        popoverController_.reset();
    }
}

void AppDelegate::presentReauthFlow() {
    // Until the account has been read every user looks signed out: the answer waits for it.
    if (!signInKnown()) {
        QPointer<AppDelegate> self(this);
        whenSignInKnown(QStringLiteral("the sign-in window"), [self] {
            if (self)
                self->presentReauthFlow();
        });
        return;
    }
    if (signedIn())
        return;
    if (!onboardingController_) {
        if (!deps_.makeOnboardingWindow)
            return;
        Logger::log(QStringLiteral("reauth: presenting in-app sign-in window"));
        QPointer<AppDelegate> self(this);
        onboardingController_ = deps_.makeOnboardingWindow([self] {
            if (!self)
                return;
            self->releaseLater(std::move(self->onboardingController_));
            self->startCaptureAndPopover();
        });
    }
    onboardingController_->present();
}

void AppDelegate::wireWindowRecapHandlers() {
    // The window's first use installs them itself.
    const bool firstUse = !mainWindowAccountSet_;
    if (Runtime::MainWindow* window = mainWindow(); window && !firstUse)
        installRecapHandlers(*window);
}

void AppDelegate::installRecapHandlers(Runtime::MainWindow& window) {
    QPointer<AppDelegate> self(this);
    window.setRecapHandlers(
        [self](const std::optional<QRect>& pressedButton) {
            if (!self)
                return;
            Logger::log(QStringLiteral("daily-recap-share: direct daily invoked"));
            self->shareToday(pressedButton);
        },
        [] { Logger::log(QStringLiteral("weekly recap share: snapshot fallback fired")); },
        [self](const QStringList& weekDates) {
            if (!self || !self->defaults().boolForKey(QStringLiteral("alwaysClearAfterWeekly")))
                return;
            self->clearWeekPrompts(weekDates);
            Logger::log(QStringLiteral("weekly recap: alwaysClearAfterWeekly applied on carry-forward"));
        });
}

void AppDelegate::shareToday(const std::optional<QRect>& pressedButton) {
    if (popoverController_) {
        // Without a tray item the menu opens at the pressed button, as the popover's does at the
        // corner: the share is never dropped for want of a tray.
        popoverController_->shareToday(pressedButton);
        return;
    }
    if (!deps_.shareTodayWithoutStatusItem)
        return;
    if (!storeOpenFinished_) {
        // The image is made from the store, whose key may still be on its way from the keyring.
        Logger::log(QStringLiteral(
            "daily-recap-share: before the capture runtime; waiting for the store to open, then sharing"));
        QPointer<AppDelegate> self(this);
        whenStoreOpenFinished([self, pressedButton] {
            if (self && !self->terminationPending_)
                self->shareToday(pressedButton);
        });
        return;
    }
    Logger::log(QStringLiteral("daily-recap-share: before the capture runtime; sharing from the window"));
    deps_.shareTodayWithoutStatusItem(pressedButton);
}

void AppDelegate::openPopover(const QString& source) {
    if (popoverController_) {
        popoverController_->showSummoned(source);
        return;
    }
    QPointer<AppDelegate> self(this);
    whenSignInKnown(QStringLiteral("the popover"), [self, source] {
        if (!self)
            return;
        if (self->popoverController_) {
            self->popoverController_->showSummoned(source);
            return;
        }
        if (!self->signedIn() && !self->isDevelopmentBuild()) {
            // The one sign-in window: the launch's, brought forward, or one made for the request.
            self->presentReauthFlow();
            return;
        }
        if (!self->pendingPopoverSource_)
            Logger::log(QStringLiteral("url event: the popover opens once the capture runtime has started"));
        self->pendingPopoverSource_ = source;
    });
}

void AppDelegate::clearWeekPrompts(const QStringList& weekDates) {
    if (weekDates.isEmpty())
        return;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const std::optional<Database::DayBounds> first = Database::localDayBounds(weekDates.first(), zone);
    const std::optional<Database::DayBounds> last = Database::localDayBounds(weekDates.last(), zone);
    if (!first || !last)
        return;
    const int deleted = database().clearPromptsInRange(first->startISO, last->endISO);
    Logger::log(QStringLiteral("weekly recap: cleared %1 prompts across ").arg(deleted) + weekDates.first() +
                QStringLiteral("...") + weekDates.last());
}

QList<TileCanvas::Tile> AppDelegate::todayTilesSnapshot() {
    return todayTilesSnapshot(Database::shared());
}

QList<TileCanvas::Tile> AppDelegate::todayTilesSnapshot(Database& database) {
    const QList<Database::PromptRow> rows = database.todaysUnassistedPromptsChronological();
    return DailyTileView::displayTiles(rows, QList<Database::RewriteEventRow>(),
                                       database.measureUsageCounts(7),
                                       TileScoreReads::scoresOf(database, rows))
        .tiles;
}
