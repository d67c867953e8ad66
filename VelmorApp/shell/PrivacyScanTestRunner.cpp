#include "PrivacyScanTestRunner.h"

#include "core/Config.h"

#include "BlockingTask.h"

namespace {

void printLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

namespace PrivacyScanTestRunner {

QString inputText(const QStringList& arguments) {
    const qsizetype index = arguments.indexOf(QStringLiteral("--privacy-scan-test"));
    const QString text = index < 0 ? QString() : arguments.mid(index + 1).join(QLatin1Char(' '));
    return text.isEmpty() ? QString::fromLatin1(defaultText) : text;
}

int run(const QStringList& arguments) {
    return runWith(arguments, PrivacyScanSettings::from(Config::shared()), stdout, stderr);
}

int runWith(const QStringList& arguments, const PrivacyScanSettings& settings, std::FILE* out,
            std::FILE* err) {
    const QString text = inputText(arguments);
    const RedactionOutcome outcome =
        BlockingTask::run([&] { return PrivacyRedactor::configured(settings).redactWithInfo(text); });
    printLine(out, outcome.redactedText);
    // A degraded scan must never pass for a clean one.
    printLine(err, outcome.degraded ? QStringLiteral("privacy scan: degraded (the on-device model could not "
                                                     "check every part; only the rules were applied there)")
                                    : QStringLiteral("privacy scan: complete"));
    return 0;
}

} // namespace PrivacyScanTestRunner
