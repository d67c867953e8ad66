// The account screen's two sign-in paths, each to the paint of "Signed in as …" (target: median of
// 30 under 300 ms, where a press still feels immediate): a click on "Sign in" against the fake
// service, and Google's callback, handed to a scripted browser session that answers at once, through
// the fake Google's code exchange and the service. Each session is stored in the real keyring, so
// run it inside tests/run-in-session.sh.
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/signin/WebAuthSession.h"
#include "core/Config.h"
#include "services/AuthManager.h"
#include "support/FakeGoogle.h"
#include "support/FakePondrelService.h"
#include "telemetry/AppHealthTelemetry.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/InsetLineEdit.h"
#include "ui/onboarding/OnboardingSignInScreen.h"
#include "bench/support/Timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Notes a paint of the status line once it reads "Signed in as …".
class SignedInPaint final : public QObject {
public:
    explicit SignedInPaint(BrandLabel* label) : label_(label) { label->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint &&
            label_->displayedText().startsWith(QLatin1String("Signed in as")))
            seen = true;
        return QObject::eventFilter(watched, event);
    }

private:
    BrandLabel* label_;
};

// Runs the event loop until the paint was seen; the milliseconds since `clock` started, or -1 after 5 s.
double untilPainted(const QElapsedTimer& clock, const SignedInPaint& paint) {
    while (clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (paint.seen)
            return BenchTiming::milliseconds(clock);
    }
    return -1;
}

// A browser session that opens nothing: it keeps the page's URL for the benchmark, which answers it.
class ScriptedWebAuthSession final : public WebAuthSession {
public:
    bool start(const QUrl& url, const QString& scheme, Completion completion) override {
        std::lock_guard lock(mutex_);
        url_ = url;
        scheme_ = scheme;
        completion_ = std::move(completion);
        return true;
    }
    bool deliverCallback(const QUrl& url) override { return finish(url, nullptr); }
    void cancel() override {
        finish(std::nullopt,
               std::make_exception_ptr(WebAuthSessionError(WebAuthSessionError::Code::cancelledLogin)));
    }
    std::optional<QUrl> openedURL() {
        std::lock_guard lock(mutex_);
        return completion_ ? std::optional<QUrl>(url_) : std::nullopt;
    }

private:
    bool finish(const std::optional<QUrl>& url, std::exception_ptr error) {
        Completion completion;
        {
            std::lock_guard lock(mutex_);
            if (!completion_ || (url && url->scheme() != scheme_))
                return false;
            completion = std::exchange(completion_, nullptr);
        }
        completion(url, error);
        return true;
    }
    std::mutex mutex_;
    QUrl url_;
    QString scheme_;
    Completion completion_;
};

// The screen in a window of its own, as the onboarding window hosts it.
struct Rig {
    Rig() {
        AuthManager::Dependencies d;
        d.config = &config;
        d.defaults = &defaults;
        d.health = &health;
        d.webAuthSession = session;
        d.googleAuthorizationEndpoint = google.authorizationEndpoint();
        d.googleTokenEndpoint = google.tokenEndpoint();
        account = std::make_unique<AuthManager>(std::move(d));
    }
    ~Rig() {
        screen.reset();
        delete window;
        account->signOutLocal();
        account->waitForBackgroundWork();
    }
    // A fresh screen, signed out, in sign-in mode with the account's e-mail and password filled in.
    void build() {
        account->signOutLocal();
        screen.reset();
        delete window;
        window = new QWidget;
        primary = new BrandButton(QStringLiteral("Sign in"));
        OnboardingLoginScreen::Frame frame;
        frame.window = window;
        frame.primaryButton = primary;
        frame.configurePrimaryButton = [this] { primary->setEnabled(!screen || !screen->inFlight()); };
        frame.renderLogin = [this] { render(); };
        frame.finishAfterAuth = [] {};
        OnboardingSignInScreen::Services s;
        s.account = account.get();
        s.restoreHistory = [] {};
        s.legalIsCurrent = [] { return true; };
        s.recordLegal = [] {};
        screen = std::make_unique<OnboardingSignInScreen>(frame, std::move(s));
        auto* layout = new QVBoxLayout(window);
        QObject::connect(primary, &QAbstractButton::clicked, window, [this] { screen->submit(); });
        layout->addWidget(primary);
        render();
        screen->toggleLoginModeTapped();
        screen->emailField()->setText(service.account().email);
        screen->passwordField()->setText(service.account().password);
        window->resize(560, 700);
        window->show();
        settle(50);
    }
    void render() {
        delete content;
        content = screen->build();
        window->layout()->addWidget(content);
    }
    static void settle(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    FakePondrelService service;
    FakeGoogle google;
    Config config{service.configValues()};
    UserDefaults defaults;
    AppHealthTelemetry health;
    std::shared_ptr<ScriptedWebAuthSession> session = std::make_shared<ScriptedWebAuthSession>();
    std::unique_ptr<AuthManager> account;
    std::unique_ptr<OnboardingSignInScreen> screen;
    QWidget* window = nullptr;
    QPointer<QWidget> content;
    BrandButton* primary = nullptr;
};

void report(benchmark::State& state, const std::vector<double>& samples, int failures) {
    state.counters["median_ms"] = BenchTiming::median(samples);
    state.counters["max_ms"] = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
    state.counters["within_target"] = !samples.empty() && BenchTiming::median(samples) < 300 ? 1 : 0;
    state.counters["samples"] = double(samples.size());
    state.counters["failures"] = failures;
}

void BM_SignInClickToSignedInPaint(benchmark::State& state) {
    Rig rig;
    std::vector<double> samples;
    int failures = 0;
    for (auto _ : state) {
        rig.build();
        SignedInPaint paint(rig.screen->statusLine());
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(rig.primary, Qt::LeftButton);
        const double ms = untilPainted(clock, paint);
        state.SetIterationTime(std::max(ms, 0.0) / 1000);
        if (ms >= 0 && rig.account->isSignedIn())
            samples.push_back(ms);
        else
            ++failures;
    }
    report(state, samples, failures);
}
BENCHMARK(BM_SignInClickToSignedInPaint)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_GoogleCallbackToSignedInPaint(benchmark::State& state) {
    Rig rig;
    std::vector<double> samples;
    int failures = 0;
    for (auto _ : state) {
        rig.build();
        SignedInPaint paint(rig.screen->statusLine());
        rig.screen->googleSignInTapped();
        std::optional<QUrl> page;
        QElapsedTimer wait;
        wait.start();
        while (!(page = rig.session->openedURL()) && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!page) {
            ++failures;
            continue;
        }
        // What the browser brings back: the fake Google's redirect with its code and the state.
        const QUrl callback = rig.google.follow(*page);
        QElapsedTimer clock;
        clock.start();
        rig.account->handleExternalCallbackURL(callback);
        const double ms = untilPainted(clock, paint);
        state.SetIterationTime(std::max(ms, 0.0) / 1000);
        if (ms >= 0 && rig.account->isSignedIn())
            samples.push_back(ms);
        else
            ++failures;
    }
    report(state, samples, failures);
}
BENCHMARK(BM_GoogleCallbackToSignedInPaint)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
