// Prompts: insert and read.

#include "Database.h"

#include "Statement.h"
#include "Platform/foundation/Text.h"

#include <sqlcipher/sqlite3.h>

std::int64_t Database::insertPrompt(const QString& ts, const QString& source, const QString& text,
                                    const QString& redactedText, const QString& assistanceKind) {
    return writeOnQueue([&](sqlite3* handle) {
        Statement insert(handle, "INSERT INTO prompts (ts, source, text, redacted_text, char_count, assistance_kind) "
                                 "VALUES (?, ?, ?, ?, ?, ?);");
        insert.bindText(1, ts)
            .bindText(2, source)
            .bindText(3, text)
            .bindText(4, redactedText)
            .bindInt(5, static_cast<std::int32_t>(Text::graphemeCount(text)))
            .bindText(6, assistanceKind);
        insert.run();
        return static_cast<std::int64_t>(sqlite3_last_insert_rowid(handle));
    });
}
