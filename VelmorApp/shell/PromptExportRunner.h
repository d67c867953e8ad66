#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

class Database;

// "--export-prompts-json [day] [path] [count]": writes the day's last stored prompts, redacted text
// only, as JSON.
namespace PromptExportRunner {

struct Options {
    QString isoDate;
    QString path;
    qsizetype count = 20;
};
// The positional arguments after the switch, with their defaults; none when the switch is absent.
std::optional<Options> options(const QStringList& arguments, const QString& today);

int run(const QStringList& arguments);
int runWith(const QStringList& arguments, Database& database, const QString& today, std::FILE* out,
            std::FILE* err);

} // namespace PromptExportRunner
