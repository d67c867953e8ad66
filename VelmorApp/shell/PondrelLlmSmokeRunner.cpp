#include "PondrelLlmSmokeRunner.h"

#include "core/Config.h"
#include "Platform/foundation/Iso8601.h"
#include "RunLoopPump.h"
#include "core/DayKeys.h"
#include "services/PondrelLlmClient.h"

#include <QDateTime>
#include <QJsonDocument>

namespace {

const QString smokeSwitch = QStringLiteral("--pondrel-llm-smoke");
const QString rewriteSwitch = QStringLiteral("--rewrite");

void write(std::FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

bool reportedMissingSwitch(const QStringList& arguments, std::FILE* err) {
    if (arguments.contains(smokeSwitch))
        return false;
    write(err, "missing --pondrel-llm-smoke\n");
    return true;
}

} // namespace

namespace PondrelLlmSmokeRunner {

int run(const QStringList& arguments) {
    // The shared client is not even created without the switch.
    if (reportedMissingSwitch(arguments, stderr))
        return 2;
    return runWith(arguments, PondrelLlmClient::shared(), stdout, stderr);
}

int runWith(const QStringList& arguments, const PondrelLlmClient& client, std::FILE* out, std::FILE* err) {
    if (reportedMissingSwitch(arguments, err))
        return 2;
    const qsizetype index = arguments.indexOf(smokeSwitch);
    // Whatever follows the switch is the text, "--rewrite" included.
    const QString text = index + 1 < arguments.size() ? arguments[index + 1] : QString::fromUtf8(defaultText);
    const bool withRewrite = arguments.contains(rewriteSwitch);
    const QString isoDate = Analyzer::todayISODate();
    const QString now = Iso8601::velmor().string(QDateTime::currentDateTimeUtc());

    int status = 0;
    RunLoopPump::runWhilePumping([&] {
        try {
            const QString measure = QStringLiteral("information_management");
            const PondrelLlmClient::ScoreBatchResult score = client.scoreBatch(
                isoDate, measure,
                {{QStringLiteral("desktop-smoke-1"), now, QStringLiteral("desktop-smoke"), text}});
            QJsonObject output{{"score", QJsonObject{{"content", score.content}}}};
            if (withRewrite) {
                const auto rewrite = client.rewrite(isoDate, text, measure, Config::shared().coachingVoice());
                output.insert(QStringLiteral("rewrite"), QJsonObject{{"rewritten", rewrite.rewritten},
                                                                     {"whyThisLens", rewrite.whyThisLens}});
            }
            // QJsonObject keeps its keys sorted.
            write(out, QJsonDocument(output).toJson(QJsonDocument::Indented));
        } catch (const std::exception& error) {
            write(err, QByteArray("pondrel llm smoke failed: ") + error.what() + "\n");
            status = 1;
        }
    });
    return status;
}

} // namespace PondrelLlmSmokeRunner
