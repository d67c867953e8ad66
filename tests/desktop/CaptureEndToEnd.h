#pragma once

// The capture engine end to end on the test desktop: the real accessibility back end and workspace,
// a temporary store, the rules-only redactor, and instant scoring against the loopback fake service.
// Each test leaves its log under the build folder's "capture-e2e", and "velmor.log" there holds
// them all, for people and for the CI's greps.
#include "DesktopSupport.h"

#include "analysis/Analyzer.h"
#include "analysis/InstantScorer.h"
#include "capture/AXCapture.h"
#include "capture/CapturePersistence.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "support/Eventually.h"
#include "support/ScoringServiceFixture.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/input/testing/XTestDriver.h"
#include "Platform/workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

namespace capture_e2e {

using namespace std::chrono_literals;

inline const QString sentPrompt =
    QStringLiteral("Please summarise the thread with jane.doe@example.com by Friday");
inline const QString redacted = QStringLiteral("Please summarise the thread with [REDACTED_EMAIL] by Friday");

// The folder where the logs are left, and the combined log of every part run so far.
inline QString logFolder() {
    return QStringLiteral(PONDREL_BUILD_DIR) + QStringLiteral("/capture-e2e");
}

// Leaves this test's log under its own name and rewrites the combined log from every test's.
inline void keepLog() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return;
    const QDir folder(logFolder());
    QDir().mkpath(folder.path());
    const QString name = QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') +
                         QString::fromUtf8(test->name()) + QStringLiteral(".part");
    QFile source(Logger::fileURL());
    QFile target(folder.filePath(name));
    if (source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        target.write(source.readAll());
    target.close();
    QByteArray combined;
    for (const QString& part : folder.entryList({QStringLiteral("*.part")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(part));
        if (file.open(QIODevice::ReadOnly))
            combined += file.readAll();
    }
    QFile all(folder.filePath(QStringLiteral("velmor.log")));
    if (all.open(QIODevice::WriteOnly | QIODevice::Truncate))
        all.write(combined);
}

// X keycodes of the US layout: (keycode, shifted).
inline std::optional<std::pair<uint8_t, bool>> keyFor(QChar c) {
    static const std::map<QChar, uint8_t> letters{
        {'q', 24}, {'w', 25}, {'e', 26}, {'r', 27}, {'t', 28}, {'y', 29}, {'u', 30}, {'i', 31}, {'o', 32},
        {'p', 33}, {'a', 38}, {'s', 39}, {'d', 40}, {'f', 41}, {'g', 42}, {'h', 43}, {'j', 44}, {'k', 45},
        {'l', 46}, {'z', 52}, {'x', 53}, {'c', 54}, {'v', 55}, {'b', 56}, {'n', 57}, {'m', 58}};
    if (c == ' ')
        return std::pair<uint8_t, bool>{65, false};
    if (c == '.')
        return std::pair<uint8_t, bool>{60, false};
    if (c == '@')
        return std::pair<uint8_t, bool>{11, true};
    if (auto it = letters.find(c.toLower()); it != letters.end())
        return std::pair<uint8_t, bool>{it->second, c.isUpper()};
    return std::nullopt;
}

inline void type(XTestDriver& keys, const QString& text) {
    for (const QChar c : text) {
        const auto key = keyFor(c);
        if (!key)
            continue;
        if (key->second)
            keys.chord({XTestDriver::ShiftL}, key->first);
        else
            keys.chord({}, key->first);
    }
    keys.sync();
}

inline void pressReturn(XTestDriver& keys) {
    keys.chord({}, XTestDriver::Return);
    keys.sync();
}

// The engine over the real desktop with the test's store, configuration and scoring.
class EndToEndFixture : public ScoringServiceFixture {
public:
    EndToEndFixture() {
        InstantScorer::Services s;
        s.promptWidgetEnabled = [] { return true; };
        s.scoreBatch = [this](const QList<Database::PromptRow>& rows) {
            return Analyzer::scoreBatch(rows, services());
        };
        s.store = &store;
        s.defaults = &defaults;
        s.postScoringChecks = [](int) {};
        InstantScorer::setServicesForTesting(s);
    }
    ~EndToEndFixture() override {
        if (engine)
            engine->stop();
        engine.reset();
        CapturePersistence::waitForPersistsInFlight(10s);
        eventually([] { return !InstantScorer::isDrainingForTesting(); });
        QCoreApplication::processEvents();
        InstantScorer::setServicesForTesting({});
        InstantScorer::resetStateForTesting();
    }

    Config::Values values(const QStringList& extraAllowed = {}) {
        Config::Values v = service.configValues();
        v.privacyScanProvider = Config::PrivacyScanProvider::regexOnly;
        for (const QString& bundleID : extraAllowed)
            v.allowlist.insert(bundleID);
        return v;
    }

    // Starts an engine over `config`.
    void startEngine(const Config::Values& v) {
        if (engine)
            engine->stop();
        config = std::make_unique<Config>(v);
        AXCapture::Environment environment;
        environment.accessibility = Accessibility::current();
        environment.workspace = Workspace::current();
        environment.config = config.get();
        environment.defaults = &defaults;
        environment.paused = [this](const QDateTime&) { return paused.load(); };
        // The engine's own persist hook, into the test's store.
        environment.persistence.store = &store;
        environment.persistence.markCaptureVerified = [] {};
        environment.persistence.track = [](const QString&, const QVariantMap&) {};
        // Stored prompts go to instant scoring, as the shell wires it.
        environment.persistence.scoreAndPulse = [](const Database::PromptRow& row, bool verified) {
            InstantScorer::scoreAndPulse(row, verified);
        };
        engine = AXCapture::create(environment);
        engine->onFocusedPromptFieldChanged =
            [this](const std::optional<AXCapture::FocusedPromptField>& field) {
                std::lock_guard guard(mutex);
                published.push_back(field);
            };
        engine->configureNativeTranscriptCapture();
        engine->start();
    }

    QList<Database::TodayPromptRow> rows() { return store.rawPromptsSince(QStringLiteral("2000-01-01")); }
    bool rowsReach(int count, std::chrono::milliseconds timeout = 10s) {
        return desktop::waitUntil([&] { return rows().size() >= count; }, timeout);
    }
    // Nothing more is stored within a span long enough for a send to be confirmed and stored.
    bool staysAt(int count) {
        desktop::waitUntil([] { return false; }, 2500ms);
        CapturePersistence::waitForPersistsInFlight(5s);
        return rows().size() == count;
    }
    std::vector<FakePondrelService::Request> scoreRequests() { return service.calls("POST", scorePath); }
    std::optional<AXCapture::FocusedPromptField> lastPublished() {
        std::lock_guard guard(mutex);
        return published.empty() ? std::nullopt : published.back();
    }
    bool everPublished() {
        std::lock_guard guard(mutex);
        return !published.empty();
    }

    UserDefaults defaults;
    std::unique_ptr<Config> config;
    std::shared_ptr<AXCapture> engine;
    std::atomic<bool> paused{false};
    std::mutex mutex;
    std::vector<std::optional<AXCapture::FocusedPromptField>> published;
};

} // namespace capture_e2e
