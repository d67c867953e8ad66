#include "PromptExportRunner.h"

#include "Platform/foundation/PrivateFile.h"
#include "core/DayKeys.h"
#include "store/Database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>
#include <exception>

namespace {

const QString switchName = QStringLiteral("--export-prompts-json");

void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

QString describe(const std::exception& error) {
    return QString::fromStdString(error.what());
}

} // namespace

namespace PromptExportRunner {

std::optional<Options> options(const QStringList& arguments, const QString& today) {
    const qsizetype index = arguments.indexOf(switchName);
    if (index < 0)
        return std::nullopt;
    const auto argument = [&](qsizetype offset) -> std::optional<QString> {
        return index + offset < arguments.size() ? std::optional<QString>(arguments[index + offset])
                                                 : std::nullopt;
    };
    Options result;
    result.isoDate = argument(1).value_or(today);
    result.path = argument(2).value_or(QStringLiteral("/tmp/pondrel-prompts-") + result.isoDate +
                                       QStringLiteral(".json"));
    if (const std::optional<QString> count = argument(3)) {
        static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        const qint64 value = integer.match(*count).hasMatch() ? count->toLongLong(&ok) : 0;
        if (ok)
            result.count = value < 1 ? 1 : value;
    }
    return result;
}

int run(const QStringList& arguments) {
    return runWith(arguments, Database::shared(), Analyzer::todayISODate(), stdout, stderr);
}

int runWith(const QStringList& arguments, Database& database, const QString& today, std::FILE* out,
            std::FILE* err) {
    const std::optional<Options> chosen = options(arguments, today);
    if (!chosen) {
        write(err, QStringLiteral("missing --export-prompts-json\n"));
        return 2;
    }
    try {
        database.open();
        QList<Database::PromptRow> rows = database.promptsForDate(chosen->isoDate);
        if (rows.size() > chosen->count)
            rows = rows.mid(rows.size() - chosen->count);
        QJsonArray prompts;
        for (const Database::PromptRow& row : rows)
            prompts.append(QJsonObject{{QStringLiteral("localId"), QString::number(row.id)},
                                       {QStringLiteral("ts"), row.ts},
                                       {QStringLiteral("source"), row.source},
                                       {QStringLiteral("text"), row.redactedText}});
        const QJsonObject document{{QStringLiteral("isoDate"), chosen->isoDate},
                                   {QStringLiteral("prompts"), prompts}};
        PrivateFile::write(chosen->path, QJsonDocument(document).toJson(QJsonDocument::Indented));
        write(out, QStringLiteral("exported %1 redacted prompt(s) for %2 -> %3\n")
                       .arg(rows.size())
                       .arg(chosen->isoDate, chosen->path));
        return 0;
    } catch (const std::exception& error) {
        write(err, QStringLiteral("export failed: ") + describe(error) + QStringLiteral("\n"));
        return 1;
    }
}

} // namespace PromptExportRunner
