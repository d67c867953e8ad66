#include "ui/onboarding/OnboardingFlow.h"

#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/Logger.h"

namespace {

const QString completedKey = QStringLiteral("onboarding.completed");
const QString selectedLensKey = QStringLiteral("onboarding.selectedLens");

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

OnboardingFlow::OnboardingFlow(Environment environment) : environment_(std::move(environment)) {
    current_ = initialScreen();
}

UserDefaults& OnboardingFlow::defaults() const {
    return environment_.defaults ? *environment_.defaults : UserDefaults::standard();
}

Analytics& OnboardingFlow::analytics() const {
    return environment_.analytics ? *environment_.analytics : Analytics::shared();
}

QString OnboardingFlow::screenName(OnboardingScreen screen) {
    switch (screen) {
    case OnboardingScreen::aspiration:
        return QStringLiteral("aspiration");
    case OnboardingScreen::demo:
        return QStringLiteral("demo");
    case OnboardingScreen::login:
        return QStringLiteral("login");
    case OnboardingScreen::capture:
        return QStringLiteral("capture");
    case OnboardingScreen::close:
        return QStringLiteral("close");
    }
    return {};
}

bool OnboardingFlow::shouldShow(const UserDefaults& defaults, bool signedIn) {
    return !defaults.boolForKey(completedKey) || !signedIn;
}

bool OnboardingFlow::completed() const {
    return defaults().boolForKey(completedKey);
}

OnboardingScreen OnboardingFlow::initialScreen() const {
    return completed() && !signedIn() ? OnboardingScreen::login : OnboardingScreen::aspiration;
}

void OnboardingFlow::enter(OnboardingScreen screen, OnboardingLoginMode loginMode) {
    current_ = screen;
    const int raw = static_cast<int>(screen);
    Logger::log(QStringLiteral("onboarding_screen_reached ") + QString::number(raw + 1));
    if (viewedScreens_.insert(raw).second)
        analytics().track(
            QStringLiteral("onboarding_screen_viewed"),
            QVariantMap{{QStringLiteral("screen"), screenName(screen)}, {QStringLiteral("step_index"), raw}});
    if (screen == OnboardingScreen::login && !completed()) {
        const QString mode = toString(loginMode);
        if (recordedLoginModes_.insert(mode).second)
            analytics().track(QStringLiteral("login_screen_shown"),
                              QVariantMap{{QStringLiteral("mode"), mode}});
    }
}

QString OnboardingFlow::windowTitle(OnboardingLoginMode loginMode) const {
    switch (current_) {
    case OnboardingScreen::aspiration:
        return QStringLiteral("Welcome");
    case OnboardingScreen::demo:
        return QStringLiteral("Sharpen a prompt");
    case OnboardingScreen::login:
        if (!signedIn() && loginMode == OnboardingLoginMode::signUp)
            return QStringLiteral("Create account");
        return QStringLiteral("Sign in");
    case OnboardingScreen::capture:
        return QStringLiteral("Turn on capture");
    case OnboardingScreen::close:
        return QStringLiteral("You're set");
    }
    return {};
}

QString OnboardingFlow::stepHead() const {
    return QStringLiteral("Step %1 ").arg(static_cast<int>(current_));
}

QString OnboardingFlow::stepTail() const {
    return QStringLiteral("/ %1").arg(stepCount);
}

OnboardingFlow::PrimaryButton OnboardingFlow::primaryButton(const LoginState& login) const {
    const QString next = QStringLiteral("Continue →");
    switch (current_) {
    case OnboardingScreen::aspiration:
        return {};
    case OnboardingScreen::demo:
        return {true, next, true};
    case OnboardingScreen::login: {
        if (signedIn()) {
            // No form is in flight for a signed-in user unless the screen says so.
            const bool busy = login.present && login.inFlight;
            const bool consent = !login.present || login.legalHolds;
            return {true, next, consent && !busy};
        }
        const bool signIn = login.mode == OnboardingLoginMode::signIn;
        const QString title = login.present && login.inFlight
                                  ? (signIn ? QStringLiteral("Signing in…") : QStringLiteral("Creating account…"))
                                  : (signIn ? QStringLiteral("Sign in") : QStringLiteral("Create account"));
        return {true, title, login.present && login.legalHolds && !login.inFlight};
    }
    case OnboardingScreen::capture:
        return {true, next, trusted()};
    case OnboardingScreen::close:
        return {true, QStringLiteral("Done →"), true};
    }
    return {};
}

std::optional<OnboardingScreen> OnboardingFlow::backTarget() const {
    if (current_ == OnboardingScreen::aspiration)
        return std::nullopt;
    return static_cast<OnboardingScreen>(static_cast<int>(current_) - 1);
}

std::optional<OnboardingScreen> OnboardingFlow::skip() {
    switch (current_) {
    case OnboardingScreen::aspiration:
        chooseLens(OnboardingLens::breadth, LensChoice::skippedTop);
        return OnboardingScreen::demo;
    case OnboardingScreen::demo:
        return OnboardingScreen::login;
    default:
        return std::nullopt;
    }
}

bool OnboardingFlow::primarySubmitsLogin() const {
    return current_ == OnboardingScreen::login && !signedIn();
}

OnboardingFlow::Advance OnboardingFlow::advance() const {
    if (current_ == OnboardingScreen::close)
        return {Forward::complete, current_};
    if (current_ == OnboardingScreen::capture && !trusted())
        return {Forward::stay, current_};
    if (current_ == OnboardingScreen::demo && signedIn())
        return {Forward::render, OnboardingScreen::capture};
    return {Forward::render, static_cast<OnboardingScreen>(static_cast<int>(current_) + 1)};
}

void OnboardingFlow::chooseLens(OnboardingLens lens, LensChoice choice) {
    selectedLens_ = lens;
    lensExplicitlyChosen_ = choice == LensChoice::explicitly;
    const char* suffix = choice == LensChoice::explicitly ? " (explicit)"
                         : choice == LensChoice::skipped  ? " (skipped)"
                                                          : " (skipped-top)";
    Logger::log(QStringLiteral("onboarding_aspiration_chosen ") + OnboardingLenses::rawValue(lens) +
                QLatin1String(suffix));
}

void OnboardingFlow::complete(bool analyticsOptIn) {
    const QString lens = OnboardingLenses::rawValue(selectedLens_);
    analytics().setOptedIn(analyticsOptIn);
    analytics().track(QStringLiteral("onboarding_completed"),
                      QVariantMap{{QStringLiteral("lens"), lens},
                                  {QStringLiteral("lens_explicitly_chosen"), lensExplicitlyChosen_},
                                  {QStringLiteral("analytics_opted_in"), analyticsOptIn}});
    Logger::log(QStringLiteral("onboarding_completed lens=") + lens + QStringLiteral(" explicit=") +
                boolText(lensExplicitlyChosen_) + QStringLiteral(" analytics=") + boolText(analyticsOptIn));
    defaults().set(completedKey, true);
    defaults().set(selectedLensKey, lens);
}

void OnboardingFlow::logClosedWithoutCompletion() const {
    Logger::log(QStringLiteral("onboarding window closed without completion at screen ") +
                QString::number(static_cast<int>(current_)));
}
