#include "Funnel.h"

#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/PracticeStreak.h"

#include <mutex>

namespace Funnel {
namespace {

std::mutex& stateMutex() {
    static std::mutex mutex;
    return mutex;
}

Environment& environment() {
    static Environment current;
    return current;
}

UserDefaults& defaults() {
    std::lock_guard lock(stateMutex());
    return environment().defaults ? *environment().defaults : UserDefaults::standard();
}

Analytics& analytics() {
    std::lock_guard lock(stateMutex());
    return environment().analytics ? *environment().analytics : Analytics::shared();
}

void send(const QString& event, const std::optional<QVariantMap>& properties = std::nullopt,
          const std::optional<QVariantMap>& personProperties = std::nullopt) {
    analytics().track(event, properties, personProperties);
}

// Sets the flag and answers whether it was clear before, as one step: two callers never both win.
bool claimOnce(const QString& key) {
    UserDefaults& store = defaults();
    static std::mutex claimMutex;
    std::lock_guard lock(claimMutex);
    if (store.boolForKey(key))
        return false;
    store.set(key, true);
    return true;
}

} // namespace

Environment setEnvironment(Environment replacement) {
    std::lock_guard lock(stateMutex());
    return std::exchange(environment(), replacement);
}

void markCaptureEnabledIfFirst() {
    if (claimOnce(captureEnabledFiredKey))
        send(QStringLiteral("capture_enabled"));
}

void markCaptureVerifiedIfFirst() {
    if (claimOnce(captureVerifiedFiredKey))
        send(QStringLiteral("capture_verified"), std::nullopt,
             QVariantMap{{QStringLiteral("capture_state"), QStringLiteral("verified")}});
}

void markFirstAnalysisIfFirst(qint64 promptCount) {
    if (!claimOnce(firstAnalysisFiredKey))
        return;
    send(QStringLiteral("first_analysis_landed"), QVariantMap{{QStringLiteral("prompt_count"), promptCount}});
    NotificationCenter::shared().post(firstAnalysisLandedNotification,
                                      QVariantMap{{QStringLiteral("prompt_count"), promptCount}});
}

void recordStreakMilestoneIfNew(const QString& practice, qint64 milestone) {
    UserDefaults& store = defaults();
    const QString key = streakMilestoneKeyPrefix + practice;
    {
        static std::mutex streakMutex;
        std::lock_guard lock(streakMutex);
        if (store.integerForKey(key) >= milestone)
            return;
        store.set(key, milestone);
    }
    send(QStringLiteral("streak_milestone_reached"),
         QVariantMap{{QStringLiteral("streak_days"), milestone}, {QStringLiteral("practice"), practice}});
}

void notificationShown(const QString& kind) {
    send(QStringLiteral("notification_shown"), QVariantMap{{QStringLiteral("kind"), kind}});
}

void notificationTapped(const QString& kind) {
    send(QStringLiteral("notification_tapped"), QVariantMap{{QStringLiteral("kind"), kind}});
}

void popoverOpened(const QString& source) {
    send(QStringLiteral("popover_opened"), QVariantMap{{QStringLiteral("source"), source}});
}

void hotkeyBlocked(const QString& reason) {
    send(QStringLiteral("hotkey_blocked"), QVariantMap{{QStringLiteral("reason"), reason}});
}

void glyphVisibilityChanged(bool visible, const QString& source) {
    send(QStringLiteral("glyph_visibility_changed"),
         QVariantMap{{QStringLiteral("visible"), visible}, {QStringLiteral("source"), source}});
}

void glyphCardOpened(bool hasScore, const QString& trigger) {
    send(QStringLiteral("glyph_card_opened"),
         QVariantMap{{QStringLiteral("has_score"), hasScore}, {QStringLiteral("trigger"), trigger}});
}

void glyphReadoutShown(const QString& measure, bool isWin, const std::optional<QString>& winReason) {
    QVariantMap properties{{QStringLiteral("measure"), measure}, {QStringLiteral("is_win"), isWin}};
    if (winReason)
        properties.insert(QStringLiteral("win_reason"), *winReason);
    send(QStringLiteral("glyph_readout_shown"), properties);
}

void glyphWallOpened(const std::optional<QString>& measure, bool isWin, const QString& source) {
    QVariantMap properties{{QStringLiteral("is_win"), isWin}, {QStringLiteral("source"), source}};
    if (measure)
        properties.insert(QStringLiteral("measure"), *measure);
    send(QStringLiteral("glyph_wall_opened"), properties);
}

QVariantMap milestoneProperties(const MilestoneKind& kind, const QString& id, const QString& isoDate) {
    QVariantMap properties{{QStringLiteral("milestone_id"), id}, {QStringLiteral("detected_date"), isoDate}};
    std::visit(
        [&properties](const auto& value) {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, MilestoneKind::FirstPatternHit>) {
                properties.insert(QStringLiteral("milestone_kind"), QStringLiteral("first_pattern_hit"));
                properties.insert(QStringLiteral("pattern_label"), value.patternLabel);
            } else if constexpr (std::is_same_v<Case, MilestoneKind::PersonalBest>) {
                properties.insert(QStringLiteral("milestone_kind"), QStringLiteral("personal_best"));
                properties.insert(QStringLiteral("count"), value.count);
                properties.insert(QStringLiteral("previous_best"), value.previousBest);
            } else if constexpr (std::is_same_v<Case, MilestoneKind::Anniversary>) {
                // The first-use date stays on the device.
                properties.insert(QStringLiteral("milestone_kind"), QStringLiteral("anniversary"));
                properties.insert(QStringLiteral("days"), value.days);
            } else {
                properties.insert(QStringLiteral("milestone_kind"), QStringLiteral("total_prompts"));
                properties.insert(QStringLiteral("threshold"), value.threshold);
                properties.insert(QStringLiteral("prompt_milestone"), true);
            }
        },
        kind.value);
    return properties;
}

void clearActivationState() {
    UserDefaults& store = defaults();
    store.remove(captureEnabledFiredKey);
    store.remove(captureVerifiedFiredKey);
    store.remove(firstAnalysisFiredKey);
    for (PracticeStreak practice : allPracticeStreaks)
        store.remove(streakMilestoneKeyPrefix + toString(practice));
}

void LoginScreenExposureTracker::screenShown(const QString& mode, bool onboardingCompleted) {
    if (onboardingCompleted || recordedModes.contains(mode))
        return;
    recordedModes.insert(mode);
    send(QStringLiteral("login_screen_shown"), QVariantMap{{QStringLiteral("mode"), mode}});
}

} // namespace Funnel
