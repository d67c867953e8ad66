// The draft handler on a 50,000-character draft, as the poll hands it a reading every 0.2 s: the
// same text again (the common case: the user pauses), and the text with one more character (the
// user types). Targets: unchanged at most 0.1 ms, one more character at most 5 ms (2.5% of a poll
// period). The handler runs on the calling thread here; nothing else touches the engine.
#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "capture/AXCapture.h"
#include "core/Config.h"
#include "transcript/CaptureWatchdog.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// The engine's draft state, reached as the tests reach it.
class AXCaptureTestAccess {
public:
    static void handle(AXCapture& engine, const QString& value, const QString& bundleID) {
        engine.handleDraftValue(value, bundleID, QStringLiteral("poll"), QStringLiteral("AXTextArea"));
    }
    static void setLastSeen(AXCapture& engine, const QString& value) {
        engine.activeState().lastSeenValue = value;
        engine.activeState().lastCommittedText.reset();
    }
    static void startTelemetry(AXCapture& engine) { engine.healthTelemetry->start(); }
    static void stopTelemetry(AXCapture& engine) { engine.healthTelemetry->stop(); }
};

namespace {

const QString bundleID = QStringLiteral("com.anthropic.claudefordesktop");

// Prose with some accented letters and emoji, so characters are not all one UTF-16 unit.
QString draft(qsizetype characters) {
    const QStringList sentences{
        QStringLiteral("Can you review the onboarding flow and tell me where new users drop off? "),
        QStringLiteral("Résumé the café meeting in five bullet points for the leadership update. "),
        QStringLiteral("Compare the three vendors on price 👍🏽 support hours and data residency. "),
        QStringLiteral("Rewrite this paragraph so it reads clearly for someone outside the team.\n"),
    };
    QString text;
    for (int i = 0; Text::graphemeCount(text) < characters; i += 40)
        for (int j = 0; j < 40; ++j)
            text += sentences.at((i + j) % sentences.size());
    return Text::graphemePrefix(text, characters);
}

struct Engine {
    QTemporaryDir home;
    UserDefaults defaults;
    std::unique_ptr<Config> config = std::make_unique<Config>(Config::Values::compiledDefaults());
    std::unique_ptr<CaptureWatchdog> watchdog;
    std::shared_ptr<AXCapture> engine;

    Engine() {
        Paths::setRootForTesting(home.path());
        CaptureWatchdog::Environment watch;
        watch.defaults = &defaults;
        watch.consent = [] { return AnalyticsConsent::Snapshot{true, 1}; };
        watch.trusted = [] { return true; };
        watchdog = std::make_unique<CaptureWatchdog>(watch);
        AXCapture::Environment env;
        env.accessibility = std::make_shared<ScriptedAccessibility>();
        env.workspace = std::make_shared<ScriptedWorkspace>();
        env.config = config.get();
        env.defaults = &defaults;
        env.watchdog = watchdog.get();
        env.consent = [] { return AnalyticsConsent::Snapshot{true, 1}; };
        env.track = [](const QString&, const QVariantMap&, quint64) {};
        engine = AXCapture::create(env);
        AXCaptureTestAccess::startTelemetry(*engine);
    }
    ~Engine() { AXCaptureTestAccess::stopTelemetry(*engine); }
};

void BM_UnchangedDraft(benchmark::State& state) {
    Engine e;
    const QString text = draft(state.range(0));
    AXCaptureTestAccess::setLastSeen(*e.engine, text);
    for (auto _ : state) {
        // A fresh copy each time, as every accessibility read is.
        QString reading(text.constData(), text.size());
        AXCaptureTestAccess::handle(*e.engine, reading, bundleID);
    }
}

void BM_OneMoreCharacter(benchmark::State& state) {
    Engine e;
    const QString text = draft(state.range(0));
    const QString longer = text + QLatin1Char('x');
    for (auto _ : state) {
        state.PauseTiming();
        AXCaptureTestAccess::setLastSeen(*e.engine, text);
        QString reading(longer.constData(), longer.size());
        state.ResumeTiming();
        AXCaptureTestAccess::handle(*e.engine, reading, bundleID);
    }
}

} // namespace

BENCHMARK(BM_UnchangedDraft)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneMoreCharacter)->Arg(50000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
