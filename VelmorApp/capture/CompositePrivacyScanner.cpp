#include "CompositePrivacyScanner.h"

#include "AppleFoundationPrivacyScanner.h"
#include "FullTextRedactionValidator.h"
#include "Platform/languagemodel/SystemLanguageModel.h"
#include "core/Redaction.h"
#include "core/Logger.h"

#include <QTextBoundaryFinder>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cxxabi.h>
#include <mutex>
#include <optional>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// Far beyond any real time-out, and small enough that the deadline cannot overflow the clock.
constexpr qint64 longestTimeoutMs = 1'000'000'000'000; // about 31 years

struct FailureName {
    QString type;
    int code;
};

QString demangled(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString result = QString::fromLatin1(status == 0 && readable ? readable : name);
    std::free(readable);
    return result;
}

FailureName describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PrivacyScanError& error) {
        return {QStringLiteral("PrivacyScanError"), error.code()};
    } catch (const AvailableAppleFoundationPrivacyScanner::DecodingError& error) {
        return {QStringLiteral("DecodingError"), error.code()};
    } catch (const LanguageModelError& error) {
        return {QStringLiteral("LanguageModelError"), error.code()};
    } catch (const std::exception& error) {
        return {demangled(typeid(error).name()), -1};
    } catch (...) {
        return {QStringLiteral("unknown"), -1};
    }
}

// Grapheme-cluster boundaries of `text`: 0, then the end of every character.
std::vector<qsizetype> characterBoundaries(const QString& text) {
    std::vector<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype position = finder.toNextBoundary(); position != -1; position = finder.toNextBoundary())
        if (position > 0)
            boundaries.push_back(position);
    return boundaries;
}

bool isLineBreak(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The Unicode White_Space property.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

char32_t firstScalar(const QString& text, qsizetype position) {
    const QChar high = text.at(position);
    if (high.isHighSurrogate() && position + 1 < text.size() && text.at(position + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(high, text.at(position + 1));
    return high.unicode();
}

} // namespace

QStringList CompositePrivacyScanner::splitIntoChunks(const QString& text, qint64 maxChunkSize) {
    if (text.isEmpty())
        return {};
    const std::vector<qsizetype> bounds = characterBoundaries(text);
    const qsizetype characters = static_cast<qsizetype>(bounds.size()) - 1;
    if (maxChunkSize <= 0 || characters <= maxChunkSize)
        return {text};

    const qsizetype m = static_cast<qsizetype>(maxChunkSize);
    QStringList chunks;
    qsizetype start = 0; // in characters
    while (start < characters) {
        const qsizetype rest = characters - start;
        if (rest <= m) {
            chunks.append(text.mid(bounds[start]));
            break;
        }
        const qsizetype limit = start + m;
        const qsizetype floor = start + m / 2;
        std::optional<qsizetype> whiteSpaceCut;
        std::optional<qsizetype> lineBreakCut;
        for (qsizetype i = limit - 1; i >= floor; --i) {
            const char32_t scalar = firstScalar(text, bounds[i]);
            if (isLineBreak(scalar)) {
                lineBreakCut = i + 1;
                break;
            }
            if (!whiteSpaceCut && isWhiteSpace(scalar))
                whiteSpaceCut = i + 1;
        }
        const qsizetype cut = lineBreakCut ? *lineBreakCut : whiteSpaceCut ? *whiteSpaceCut : limit;
        chunks.append(text.mid(bounds[start], bounds[cut] - bounds[start]));
        start = cut;
    }
    return chunks;
}

QString CompositePrivacyScanner::withTimeout(qint64 milliseconds,
                                             std::function<QString(const CancellationToken&)> operation) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::optional<QString> value;
        std::exception_ptr failure;
    };
    auto shared = std::make_shared<Shared>();
    const CancellationToken token;

    std::thread worker([shared, token, operation = std::move(operation)] {
        std::optional<QString> value;
        std::exception_ptr failure;
        try {
            value = operation(token);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard guard(shared->mutex);
            shared->value = std::move(value);
            shared->failure = failure;
            shared->done = true;
        }
        shared->finished.notify_all();
    });

    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(std::clamp<qint64>(milliseconds, 0, longestTimeoutMs));
    bool done = false;
    {
        std::unique_lock lock(shared->mutex);
        done = shared->finished.wait_until(lock, deadline, [&] { return shared->done; });
    }
    if (!done) {
        // A model that does not stop when asked must not hold the capture past its limit.
        token.cancel();
        worker.detach();
        throw PrivacyScanError(PrivacyScanError::Kind::timedOut);
    }
    worker.join();
    if (shared->failure)
        std::rethrow_exception(shared->failure);
    if (shared->value)
        return *shared->value;
    throw PrivacyScanError(PrivacyScanError::Kind::timedOut);
}

RedactionOutcome CompositePrivacyScanner::redactWithInfo(const QString& text) const {
    const QString cleaned = Redaction::redact(text);
    if (!modelScanner)
        return {cleaned, false};

    const QStringList chunks = splitIntoChunks(cleaned, maxModelScanCharacters);
    if (chunks.isEmpty())
        return {QString(), false};

    const qsizetype n = chunks.size();
    QString joined;
    joined.reserve(cleaned.size());
    bool degraded = false;
    for (qsizetype index = 0; index < n; ++index) {
        const QString& chunk = chunks.at(index);
        const QString position = QString::number(index + 1) + QLatin1Char('/') + QString::number(n);
        std::optional<QString> modelText;
        try {
            modelText =
                withTimeout(timeoutMs, [scanner = modelScanner, chunk](const CancellationToken& cancel) {
                    return scanner->redact(chunk, cancel);
                });
        } catch (...) {
            const FailureName failure = describe(std::current_exception());
            Logger::log(QStringLiteral("privacy scan local-model failed chunk=") + position +
                        QStringLiteral(" errorType=") + failure.type + QStringLiteral(" code=") +
                        QString::number(failure.code) +
                        QStringLiteral("; falling back to regex-only for this chunk [redaction_degraded]"));
            joined.append(chunk);
            degraded = true;
            continue;
        }

        const FullTextRedactionValidator::Result check =
            FullTextRedactionValidator::validate(*modelText, chunk);
        if (check.accepted) {
            if (check.tokenCount > 0)
                Logger::log(QStringLiteral("privacy scan chunk ") + position +
                            QStringLiteral(" accepted local-model redaction; tokens=") +
                            QString::number(check.tokenCount));
            joined.append(*modelText);
        } else {
            Logger::log(QStringLiteral("privacy scan local-model output rejected chunk=") + position +
                        QStringLiteral("; falling back to regex-only for this chunk [redaction_degraded]"));
            joined.append(chunk);
            degraded = true;
        }
    }

    if (degraded)
        Logger::log(
            QStringLiteral("privacy scan REDACTION_DEGRADED: model scan could not complete for ≥1 chunk; "
                           "regex-only coverage applied to those regions [redaction_degraded]"));
    else
        Logger::log(QStringLiteral("privacy scan model scan completed for all ") + QString::number(n) +
                    QStringLiteral(" chunk(s)"));
    return {joined, degraded};
}
