#include "Statement.h"

#include <sqlcipher/sqlite3.h>

Statement::Statement(sqlite3* handle, const char* sql) : handle_(handle), statement_(nullptr) {
    if (sqlite3_prepare_v2(handle, sql, -1, &statement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        throw DBError::prepare(sqliteErrorMessage(handle));
    }
}

std::optional<Statement> Statement::tryPrepare(sqlite3* handle, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    return Statement(handle, statement);
}

Statement::Statement(Statement&& other) noexcept : handle_(other.handle_), statement_(other.statement_) {
    other.statement_ = nullptr;
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement& Statement::bindText(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindOptionalText(int index, const std::optional<QString>& text) {
    return text ? bindText(index, *text) : bindNull(index);
}

Statement& Statement::bindInt(int index, std::int32_t value) {
    sqlite3_bind_int(statement_, index, value);
    return *this;
}

Statement& Statement::bindInt64(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
}

Statement& Statement::bindNull(int index) {
    sqlite3_bind_null(statement_, index);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw DBError::step(sqliteErrorMessage(handle_));
}

void Statement::run() {
    if (sqlite3_step(statement_) != SQLITE_DONE)
        throw DBError::step(sqliteErrorMessage(handle_));
}

bool Statement::nextRow() {
    return sqlite3_step(statement_) == SQLITE_ROW;
}

void Statement::reset() {
    sqlite3_reset(statement_);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::int64(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::int32_t Statement::int32(int column) const {
    return sqlite3_column_int(statement_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

QString Statement::text(int column) const {
    return optionalText(column).value_or(QString());
}

QByteArrayView Statement::utf8(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return QByteArrayView(bytes, bytes ? sqlite3_column_bytes(statement_, column) : 0);
}

std::optional<QString> Statement::optionalText(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(bytes, sqlite3_column_bytes(statement_, column));
}

QString sqliteErrorMessage(sqlite3* handle) {
    const char* message = handle ? sqlite3_errmsg(handle) : nullptr;
    return message ? QString::fromUtf8(message) : QStringLiteral("unknown");
}

void executeSql(sqlite3* handle, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(handle, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return;
    const QString message = error ? QString::fromUtf8(error) : QStringLiteral("unknown");
    sqlite3_free(error);
    throw DBError::step(message);
}

void rollback(sqlite3* handle) {
    sqlite3_exec(handle, "ROLLBACK;", nullptr, nullptr, nullptr);
}
