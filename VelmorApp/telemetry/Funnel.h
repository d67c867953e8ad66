#pragma once

#include "core/MilestoneKind.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <set>

class Analytics;
class UserDefaults;

// The activation funnel: the events that mark a new user's way to the product's value, and the
// interaction events of notifications, the popover, the mentor hot key, the glyph and the sign-in
// screen. Three events go out at most once per install and each streak milestone at most once per
// practice; the flags live in the standard preferences until clearActivationState().
namespace Funnel {

// Posted with {"prompt_count": n} the first time an analysis lands.
inline const QString firstAnalysisLandedNotification = QStringLiteral("pondrelFirstAnalysisLanded");

inline const QString captureEnabledFiredKey = QStringLiteral("funnel.captureEnabled.fired");
inline const QString captureVerifiedFiredKey = QStringLiteral("funnel.captureVerified.fired");
inline const QString firstAnalysisFiredKey = QStringLiteral("funnel.firstAnalysis.fired");
inline const QString streakMilestoneKeyPrefix = QStringLiteral("funnel.streakMilestone.");

// Where the funnel keeps its flags and sends its events: the standard preferences and the shared
// analytics facade unless a test installs its own. Returns the previous environment.
struct Environment {
    UserDefaults* defaults = nullptr;
    Analytics* analytics = nullptr;
};
Environment setEnvironment(Environment environment);

void markCaptureEnabledIfFirst();
void markCaptureVerifiedIfFirst();
void markFirstAnalysisIfFirst(qint64 promptCount);
void recordStreakMilestoneIfNew(const QString& practice, qint64 milestone);

void notificationShown(const QString& kind);
void notificationTapped(const QString& kind);
void popoverOpened(const QString& source);
void hotkeyBlocked(const QString& reason);
void glyphVisibilityChanged(bool visible, const QString& source);
void glyphCardOpened(bool hasScore, const QString& trigger);
void glyphReadoutShown(const QString& measure, bool isWin, const std::optional<QString>& winReason);
void glyphWallOpened(const std::optional<QString>& measure, bool isWin, const QString& source);

// The analytics properties of a milestone; sends nothing.
QVariantMap milestoneProperties(const MilestoneKind& kind, const QString& id, const QString& isoDate);

// Forget-everything: every once-only flag and the streak marks.
void clearActivationState();

// The sign-in screen modes ("sign_in", "sign_up") already reported by one onboarding window.
struct LoginScreenExposureTracker {
    std::set<QString> recordedModes;
    // Sends "login_screen_shown" for a mode not reported yet, never once onboarding is completed.
    void screenShown(const QString& mode, bool onboardingCompleted);
};

} // namespace Funnel
