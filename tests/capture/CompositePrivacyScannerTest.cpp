#include "capture/CompositePrivacyScanner.h"

#include "Platform/languagemodel/testing/ScriptedLanguageModel.h"
#include "capture/AppleFoundationPrivacyScanner.h"
#include "capture/PrivacyRedactor.h"
#include "core/Redaction.h"
#include "core/Logger.h"
#include "support/TempRoot.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using Reply = ScriptedLanguageModel::Reply;

namespace {

// The chunk a prompt carries: everything after the fixed part of the prompt.
QString chunkOf(const ScriptedLanguageModel::Call& call) {
    return call.prompt.mid(AvailableAppleFoundationPrivacyScanner::prompt(QString()).size());
}

QString jsonReply(const QString& text) {
    QString escaped = text;
    escaped.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n");
    return R"({"redacted_text":")" + escaped + R"("})";
}

// Answers like a model that recognises the names it is told about.
Reply replaceNames(const ScriptedLanguageModel::Call& call) {
    QString chunk = chunkOf(call);
    chunk.replace("Nora Quillby", "[REDACTED_NAME]");
    return Reply::text(jsonReply(chunk));
}

class CompositePrivacyScannerTest : public ::testing::Test {
protected:
    void TearDown() override { SystemLanguageModel::setDefaultModel(nullptr); }

    // The "privacy scan" lines logged so far, without their time stamps.
    QStringList privacyLines() const {
        QFile file(Logger::fileURL());
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        static const QRegularExpression stamp(QStringLiteral(R"(^\[[^\]]*\] )"));
        for (QString line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
            line.remove(stamp);
            if (line.startsWith("privacy scan"))
                lines << line;
        }
        return lines;
    }

    CompositePrivacyScanner scannerWith(std::shared_ptr<SystemLanguageModel> model, qint64 maxCharacters,
                                        qint64 timeoutMs = 5000) const {
        CompositePrivacyScanner scanner;
        scanner.modelScanner =
            std::make_shared<AvailableAppleFoundationPrivacyScanner>(std::move(model), false);
        scanner.timeoutMs = timeoutMs;
        scanner.maxModelScanCharacters = maxCharacters;
        return scanner;
    }

    TempRoot root_;
};

const QString failedTail = "; falling back to regex-only for this chunk [redaction_degraded]";
const QString degradedSummary = QString::fromUtf8("privacy scan REDACTION_DEGRADED: model scan could not "
                                                  "complete for ≥1 chunk; regex-only coverage applied to "
                                                  "those regions [redaction_degraded]");

} // namespace

TEST_F(CompositePrivacyScannerTest, ConfiguredCopiesTheSettings) {
    struct Case {
        PrivacyScanSettings::Provider provider;
        qint64 configuredTimeout;
        qint64 expectedTimeout;
        bool hasModelLayer;
    };
    using Provider = PrivacyScanSettings::Provider;
    const Case cases[] = {
        {Provider::regexOnly, 1500, 1500, false},
        {Provider::regexOnly, 45000, 45000, false},
        {Provider::appleFoundation, 1500, 30000, true},
        {Provider::appleFoundation, 45000, 45000, true},
    };
    for (const Case& c : cases) {
        PrivacyScanSettings settings;
        settings.privacyScanProvider = c.provider;
        settings.privacyScanTimeoutMs = c.configuredTimeout;
        settings.privacyScanMaxCharacters = 777;
        settings.privacyScanFailClosed = true;
        const CompositePrivacyScanner scanner = PrivacyRedactor::configured(settings);
        EXPECT_EQ(scanner.timeoutMs, c.expectedTimeout);
        EXPECT_EQ(scanner.modelScanner != nullptr, c.hasModelLayer);
        EXPECT_EQ(scanner.maxModelScanCharacters, 777);
        EXPECT_TRUE(scanner.failClosedOnModelDegradation);
        EXPECT_FALSE(scanner.debugLogText);
    }

    const PrivacyScanSettings defaults;
    EXPECT_EQ(defaults.privacyScanProvider, Provider::regexOnly);
    EXPECT_EQ(defaults.privacyScanTimeoutMs, 1500);
    EXPECT_EQ(defaults.privacyScanMaxCharacters, 12000);
    EXPECT_FALSE(defaults.privacyScanFailClosed);
    EXPECT_EQ(Config::privacyScanProviderFromString("apple_foundation"), Provider::appleFoundation);
    EXPECT_EQ(Config::privacyScanProviderFromString("regex_only"), Provider::regexOnly);
    EXPECT_EQ(Config::privacyScanProviderFromString("gpt"), std::nullopt);
    EXPECT_EQ(Config::toString(Provider::appleFoundation), "apple_foundation");
}

TEST_F(CompositePrivacyScannerTest, ConfiguredUsesTheSystemModelOnlyWhenAvailable) {
    PrivacyScanSettings settings;
    settings.privacyScanProvider = PrivacyScanSettings::Provider::appleFoundation;

    // This platform has no system model.
    auto onLinux = PrivacyRedactor::configured(settings);
    EXPECT_NE(dynamic_cast<const AppleFoundationPrivacyScanner*>(onLinux.modelScanner.get()), nullptr);

    auto model = std::make_shared<ScriptedLanguageModel>(false);
    SystemLanguageModel::setDefaultModel(model);
    EXPECT_NE(dynamic_cast<const AppleFoundationPrivacyScanner*>(
                  PrivacyRedactor::configured(settings).modelScanner.get()),
              nullptr);

    model->setAvailable(true);
    const auto withModel = PrivacyRedactor::configured(settings);
    const auto* available =
        dynamic_cast<const AvailableAppleFoundationPrivacyScanner*>(withModel.modelScanner.get());
    ASSERT_NE(available, nullptr);
    EXPECT_EQ(available->model, model);
}

TEST_F(CompositePrivacyScannerTest, RegexOnlyIsTheRulesAlone) {
    const QString prompt = "mail a@b.co, key sk-ant-api03-abcdefghijklmnopqrst, Nora Quillby";
    const RedactionOutcome outcome =
        PrivacyRedactor::configured(PrivacyScanSettings()).redactWithInfo(prompt);
    EXPECT_EQ(outcome, (RedactionOutcome{Redaction::redact(prompt), false}));
    EXPECT_TRUE(privacyLines().isEmpty());
}

TEST_F(CompositePrivacyScannerTest, UnavailableModelDegradesEveryChunk) {
    PrivacyScanSettings settings;
    settings.privacyScanProvider = PrivacyScanSettings::Provider::appleFoundation;
    settings.privacyScanMaxCharacters = 10;
    const QString prompt = "write a@b.co soon please";
    const RedactionOutcome outcome = PrivacyRedactor::configured(settings).redactWithInfo(prompt);

    EXPECT_EQ(outcome, (RedactionOutcome{"write [REDACTED_EMAIL] soon please", true}));
    const QStringList lines = privacyLines();
    // "write ", "[REDACTED_", "EMAIL] ", "soon pleas", "e"
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(
            lines[i - 1],
            QString("privacy scan local-model failed chunk=%1/5 errorType=PrivacyScanError code=0").arg(i) +
                failedTail);
    EXPECT_EQ(lines[5], degradedSummary);
}

TEST_F(CompositePrivacyScannerTest, EmptyTextWithAModelIsCleanAndSilent) {
    auto model = std::make_shared<ScriptedLanguageModel>();
    EXPECT_EQ(scannerWith(model, 100).redactWithInfo(QString()), (RedactionOutcome{QString(), false}));
    EXPECT_TRUE(model->calls().isEmpty());
    EXPECT_TRUE(privacyLines().isEmpty());
}

TEST_F(CompositePrivacyScannerTest, AcceptedModelRedactionIsKept) {
    auto model = std::make_shared<ScriptedLanguageModel>();
    model->setResponder(replaceNames);
    const QString prompt = "Ask Nora Quillby about a@b.co\nthen call Nora Quillby back";
    const RedactionOutcome outcome = scannerWith(model, 40).redactWithInfo(prompt);

    EXPECT_EQ(outcome,
              (RedactionOutcome{"Ask [REDACTED_NAME] about [REDACTED_EMAIL]\nthen call [REDACTED_NAME] back",
                                false}));
    // The model saw the rule-cleaned text, never the address.
    for (const auto& call : model->calls())
        EXPECT_FALSE(call.prompt.contains("a@b.co"));
    EXPECT_EQ(privacyLines(), QStringList({"privacy scan chunk 1/2 accepted local-model redaction; tokens=2",
                                           "privacy scan chunk 2/2 accepted local-model redaction; tokens=1",
                                           "privacy scan model scan completed for all 2 chunk(s)"}));
}

TEST_F(CompositePrivacyScannerTest, UnchangedModelOutputIsAcceptedQuietly) {
    auto model = std::make_shared<ScriptedLanguageModel>();
    model->setResponder(
        [](const ScriptedLanguageModel::Call& call) { return Reply::text(jsonReply(chunkOf(call))); });
    const QString prompt = "nothing private here at all, only a plan";
    EXPECT_EQ(scannerWith(model, 20).redactWithInfo(prompt), (RedactionOutcome{prompt, false}));
    EXPECT_EQ(model->calls().size(), 3);
    EXPECT_EQ(privacyLines(), QStringList({"privacy scan model scan completed for all 3 chunk(s)"}));
}

TEST_F(CompositePrivacyScannerTest, TimedOutMiddleChunkFallsBackAlone) {
    auto model = std::make_shared<ScriptedLanguageModel>();
    model->setResponder([](const ScriptedLanguageModel::Call& call) {
        if (chunkOf(call).startsWith("second"))
            return Reply::hang();
        return replaceNames(call);
    });
    const QString prompt = "first Nora Quillby\nsecond Nora Quillby\nthird Nora Quillby";
    QElapsedTimer timer;
    timer.start();
    const RedactionOutcome outcome = scannerWith(model, 20, 300).redactWithInfo(prompt);
    EXPECT_LT(timer.elapsed(), 3000);

    EXPECT_EQ(outcome,
              (RedactionOutcome{"first [REDACTED_NAME]\nsecond Nora Quillby\nthird [REDACTED_NAME]", true}));
    EXPECT_EQ(privacyLines(),
              QStringList(
                  {"privacy scan chunk 1/3 accepted local-model redaction; tokens=1",
                   "privacy scan local-model failed chunk=2/3 errorType=PrivacyScanError code=1" + failedTail,
                   "privacy scan chunk 3/3 accepted local-model redaction; tokens=1", degradedSummary}));
}

TEST_F(CompositePrivacyScannerTest, BadModelAnswersFallBackToTheRuleText) {
    struct Case {
        const char* name;
        QString reply; // the model's whole reply for the chunk below
        QString logLine;
    };
    const QString chunk = "Ask Nora Quillby to send the report";
    const QString rejectedLine = "privacy scan local-model output rejected chunk=1/1; falling back to "
                                 "regex-only for this chunk [redaction_degraded]";
    const std::vector<Case> cases{
        {"adds text", jsonReply("Ask [REDACTED_NAME] to send the report today"), rejectedLine},
        {"drops text", jsonReply("Ask [REDACTED_NAME] to send"), rejectedLine},
        {"rewrites more than the secret", jsonReply("Please ask [REDACTED_NAME] for the report"),
         rejectedLine},
        {"empty", jsonReply(""), rejectedLine},
        {"no JSON", "Sure! Here is the text.",
         "privacy scan local-model failed chunk=1/1 errorType=PrivacyScanError code=0" + failedTail},
        {"wrong key", R"({"text":"Ask"})",
         "privacy scan local-model failed chunk=1/1 errorType=DecodingError code=2" + failedTail},
    };
    for (const Case& c : cases) {
        TempRoot root; // a fresh log per case
        auto model = std::make_shared<ScriptedLanguageModel>();
        model->enqueue(Reply::text(c.reply));
        EXPECT_EQ(scannerWith(model, 1000).redactWithInfo(chunk), (RedactionOutcome{chunk, true})) << c.name;
        EXPECT_EQ(privacyLines(), QStringList({c.logLine, degradedSummary})) << c.name;
    }

    TempRoot root;
    auto failing = std::make_shared<ScriptedLanguageModel>();
    failing->enqueue(Reply::fail());
    EXPECT_EQ(scannerWith(failing, 1000).redactWithInfo(chunk), (RedactionOutcome{chunk, true}));
    EXPECT_EQ(privacyLines().value(0),
              "privacy scan local-model failed chunk=1/1 errorType=LanguageModelError code=2" + failedTail);
}

TEST_F(CompositePrivacyScannerTest, SeveralPromptsScanAtOnce) {
    auto model = std::make_shared<ScriptedLanguageModel>();
    model->setResponder([](const ScriptedLanguageModel::Call& call) {
        Reply reply = replaceNames(call);
        reply.delay = 5ms;
        return reply;
    });
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const QString prompt = QString("prompt %1 for Nora Quillby\nand a@b.co again").arg(t);
            const RedactionOutcome expected{
                QString("prompt %1 for [REDACTED_NAME]\nand [REDACTED_EMAIL] again").arg(t), false};
            for (int i = 0; i < 5; ++i)
                if (!(scannerWith(model, 30).redactWithInfo(prompt) == expected))
                    ++wrong;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(PrivacyScanTimeout, ReturnsAnswersAndPassesFailuresOn) {
    EXPECT_EQ(
        CompositePrivacyScanner::withTimeout(1000, [](const CancellationToken&) { return QString("done"); }),
        "done");
    // A time-out too large for the clock does not overflow.
    EXPECT_EQ(CompositePrivacyScanner::withTimeout(std::numeric_limits<qint64>::max(),
                                                   [](const CancellationToken&) { return QString("ok"); }),
              "ok");
    EXPECT_THROW(CompositePrivacyScanner::withTimeout(
                     1000,
                     [](const CancellationToken&) -> QString {
                         throw LanguageModelError(LanguageModelError::Kind::generationFailed, "x");
                     }),
                 LanguageModelError);
}

TEST(PrivacyScanTimeout, CancelsTheOperationAndReturnsAtTheLimit) {
    auto model = std::make_shared<ScriptedLanguageModel>();
    model->enqueue(Reply::hang(true, 20s));
    QElapsedTimer timer;
    timer.start();
    try {
        CompositePrivacyScanner::withTimeout(150, [model](const CancellationToken& cancel) {
            return model->respond("i", "p", GenerationOptions(), cancel);
        });
        ADD_FAILURE() << "expected a time-out";
    } catch (const PrivacyScanError& error) {
        EXPECT_EQ(error.kind(), PrivacyScanError::Kind::timedOut);
    }
    EXPECT_GE(timer.elapsed(), 140);
    EXPECT_LT(timer.elapsed(), 2000);
    // The cancelled call stops soon after.
    for (int i = 0; i < 200 && model->finishedCalls() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(model->finishedCalls(), 1);
}

TEST(PrivacyScanTimeout, AModelThatIgnoresCancellationDoesNotHoldTheCaller) {
    auto model = std::make_shared<ScriptedLanguageModel>();
    model->enqueue(Reply::hang(false, 1500ms));
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(CompositePrivacyScanner::withTimeout(100,
                                                      [model](const CancellationToken& cancel) {
                                                          return model->respond("i", "p", GenerationOptions(),
                                                                                cancel);
                                                      }),
                 PrivacyScanError);
    EXPECT_LT(timer.elapsed(), 1000);
    // The abandoned call still ends on its own, with nothing left waiting for it.
    for (int i = 0; i < 400 && model->finishedCalls() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(model->finishedCalls(), 1);
}
