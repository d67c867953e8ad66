#pragma once

#include "DBError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement of a connection, finalized on every path when it goes out of scope.
class Statement {
public:
    // Prepares the whole of `sql`; throws DBError::prepare with the engine's message.
    Statement(sqlite3* handle, const char* sql);
    Statement(sqlite3* handle, const QString& sql) : Statement(handle, sql.toUtf8().constData()) {}
    // None when `sql` cannot be prepared, for operations that answer a failure with an empty value.
    static std::optional<Statement> tryPrepare(sqlite3* handle, const char* sql);
    static std::optional<Statement> tryPrepare(sqlite3* handle, const QString& sql) {
        return tryPrepare(handle, sql.toUtf8().constData());
    }

    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1 and bound by position; texts are bound as copies.
    Statement& bindText(int index, const QString& text);
    Statement& bindOptionalText(int index, const std::optional<QString>& text); // NULL when none
    Statement& bindInt(int index, std::int32_t value);
    Statement& bindInt64(int index, std::int64_t value);
    Statement& bindNull(int index);

    // True when a row is ready, false once the statement has run to completion; a failed step
    // throws DBError::step with the engine's message.
    bool step();
    // Runs a statement that returns no rows; throws DBError::step unless it completes.
    void run();
    // For reads that keep the rows they have: false at the end and on any error.
    bool nextRow();
    // Makes the statement ready to run again; its bindings stay.
    void reset();

    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    std::int32_t int32(int column) const;
    double real(int column) const;
    QString text(int column) const;                        // empty for NULL
    QByteArrayView utf8(int column) const;                 // the column's bytes, valid until the next step
    std::optional<QString> optionalText(int column) const; // none for NULL

private:
    Statement(sqlite3* handle, sqlite3_stmt* statement) : handle_(handle), statement_(statement) {}

    sqlite3* handle_;
    sqlite3_stmt* statement_;
};

// The connection's last error message ("unknown" when the engine has none).
QString sqliteErrorMessage(sqlite3* handle);

// Runs an SQL text without parameters; throws DBError::step with the engine's message. Logs nothing,
// so it is the one way to run a keying statement.
void executeSql(sqlite3* handle, const char* sql);

// Sends "ROLLBACK;", ignoring its outcome.
void rollback(sqlite3* handle);

// Runs `body` between "BEGIN IMMEDIATE;" and "COMMIT;". A failed BEGIN throws DBError::step (nothing
// to roll back); an exception from `body` or a failed COMMIT sends "ROLLBACK;" and is rethrown.
template <typename F> auto inImmediateTransaction(sqlite3* handle, F&& body) -> std::invoke_result_t<F&> {
    executeSql(handle, "BEGIN IMMEDIATE;");
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            body();
            executeSql(handle, "COMMIT;");
        } else {
            auto result = body();
            executeSql(handle, "COMMIT;");
            return result;
        }
    } catch (...) {
        rollback(handle);
        throw;
    }
}
