#include "SelfTestRunner.h"

#include "capture/AXCapture.h"
#include "store/Database.h"

#include <QTimeZone>

namespace {

// Lower-cased, then trimmed of ".", "…", "?", "!" and spaces at both ends.
QString normalisedPlaceholder(const QString& sample) {
    const QString lower = sample.toLower();
    const auto trimmable = [](QChar c) {
        return c == u'.' || c == QChar(0x2026) || c == u'?' || c == u'!' || c == u' ';
    };
    qsizetype start = 0;
    qsizetype end = lower.size();
    while (start < end && trimmable(lower[start]))
        ++start;
    while (end > start && trimmable(lower[end - 1]))
        --end;
    return lower.mid(start, end - start);
}

void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

namespace SelfTestRunner {

QStringList failures(const QSet<QString>& placeholders) {
    QStringList messages;
    const std::optional<Database::DayBounds> bounds =
        Database::localDayBounds(QStringLiteral("2026-05-13"), QTimeZone("America/Los_Angeles"));
    if (!bounds) {
        messages.append(QStringLiteral("localDayBounds returned nil"));
    } else {
        if (bounds->startISO != QLatin1String("2026-05-13T07:00:00.000Z"))
            messages.append(QStringLiteral("unexpected local-day start: ") + bounds->startISO);
        if (bounds->endISO != QLatin1String("2026-05-14T07:00:00.000Z"))
            messages.append(QStringLiteral("unexpected local-day end: ") + bounds->endISO);
    }

    struct Sample {
        const char* text;
        bool placeholder;
        const char* failure;
    };
    static const Sample samples[] = {
        {"Ask Codex anything. @ to use plugins or mention files", true, "Codex placeholder was not detected"},
        {"Ask for follow-up changes", true, "follow-up changes placeholder was not detected"},
        {"Work with ChatGPT", true, "ChatGPT Work mode placeholder was not detected"},
        {"Work with ChatGPT...", true, "ChatGPT Work mode punctuation variant was not detected"},
        {"Ask Codex anything. @ to use plugins or mention files...", true,
         "Codex placeholder punctuation variant was not detected"},
        {"Please inspect this code path and explain the regression", false,
         "non-placeholder prompt was incorrectly detected"},
    };
    for (const Sample& sample : samples)
        if (placeholders.contains(normalisedPlaceholder(QString::fromUtf8(sample.text))) != sample.placeholder)
            messages.append(QString::fromUtf8(sample.failure));
    return messages;
}

int run(const QStringList&) {
    return runWith(AXCapture::knownPlaceholders(), stdout, stderr);
}

int runWith(const QSet<QString>& placeholders, std::FILE* out, std::FILE* err) {
    const QStringList messages = failures(placeholders);
    if (messages.isEmpty()) {
        write(out, QStringLiteral("Self-test passed\n"));
        return 0;
    }
    write(err, QStringLiteral("Self-test failed:\n") + messages.join(u'\n') + QStringLiteral("\n"));
    return 1;
}

} // namespace SelfTestRunner
