#include "PrivacyScanTestRunner.h"

#include "BlockingTask.h"
#include "capture/PrivacyRedactor.h"

#include <cstdio>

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
    const QString text = inputText(arguments);
    // The compiled defaults for now; the configuration file is not read here yet.
    const PrivacyScanSettings settings;
    const RedactionOutcome outcome =
        BlockingTask::run([&] { return PrivacyRedactor::configured(settings).redactWithInfo(text); });
    printLine(stdout, outcome.redactedText);
    // A degraded scan must never pass for a clean one.
    printLine(stderr, outcome.degraded ? QStringLiteral("privacy scan: degraded (the on-device model could not "
                                                        "check every part; only the rules were applied there)")
                                       : QStringLiteral("privacy scan: complete"));
    return 0;
}

} // namespace PrivacyScanTestRunner
