// Ends itself with an uncaught exception after installing the crash hand-off, so a test can look
// at the report it leaves. Arguments: <root folder> <"runtime_error" | "int" | "empty"> <message>.
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/Paths.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "shell/CrashReporter.h"

#include <stdexcept>
#include <string>

namespace {
[[noreturn]] void fail(const std::string& kind, const std::string& message) {
    if (kind == "int")
        throw 42;
    if (kind == "empty")
        throw std::runtime_error("");
    throw std::runtime_error(message);
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    Paths::setRootForTesting(QString::fromLocal8Bit(argv[1]));
    const Config config(Config::Values::compiledDefaults());
    Analytics analytics(std::make_shared<RecordingAnalyticsClient>(), config);
    CrashReporter::installAndFlushPrior(analytics);
    fail(argv[2], argv[3]);
}
