#include "Database.h"

#include "SQLCipherKey.h"
#include "Statement.h"
#include "Platform/foundation/Paths.h"
#include "core/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlcipher/sqlite3.h>

namespace {

const char* const probeSql = "SELECT count(*) FROM sqlite_master;";

// Keys never reach the log: a statement that carries one is named, not shown.
QString loggableSql(const QString& sql) {
    static const QRegularExpression keying(QStringLiteral("\\b(re)?key\\b"), QRegularExpression::CaseInsensitiveOption);
    return keying.match(sql).hasMatch() ? QStringLiteral("[keying statement withheld]") : sql;
}

} // namespace

Database& Database::shared() {
    // Never destroyed: its queue outlives every caller, including the crypto library's exit handlers.
    static Database* instance = new Database;
    return *instance;
}

Database::Database() {
    const QString folder = Paths::dataDirectory();
    QDir().mkpath(folder); // a failure shows up when the file cannot be opened
    fileURL_ = folder + QStringLiteral("/data.db");
}

Database::Database(const QString& testDatabaseFileURL)
    : fileURL_(testDatabaseFileURL), testEncryptionKey_(QString::fromLatin1(testKey)) {}

Database::~Database() { close(); }

bool Database::isOpen() {
    return queue_.sync([this] { return handle_ != nullptr; });
}

void Database::open() {
    const std::lock_guard opening(openMutex_);
    if (isOpen())
        return;
    Logger::log(QStringLiteral("database opening at ") + fileURL_ + QStringLiteral(" key_mode=keychain"));

    QString key;
    if (testEncryptionKey_) {
        key = *testEncryptionKey_;
    } else {
        key = recoverOrMintEncryptionKey();
        migrateLegacyPlaintext(fileURL_, key);
    }
    const QByteArray keying = SQLCipherKey::keyingStatement(key);

    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(fileURL_).constData(), &db) != SQLITE_OK || !db) {
        const QString message = db ? sqliteErrorMessage(db) : QStringLiteral("out of memory");
        sqlite3_close(db); // the engine may hand back a connection even when opening failed
        throw DBError::open(message);
    }
    try {
        executeSql(db, keying.constData());
    } catch (const DBError& error) {
        sqlite3_close(db);
        throw DBError::open(QStringLiteral("sqlcipher key rejected: ") + error.message());
    }
    try {
        executeSql(db, probeSql);
    } catch (const DBError& error) {
        sqlite3_close(db);
        throw DBError::open(QStringLiteral("sqlcipher cannot read with current key: ") + error.message());
    }

    queue_.sync([&] {
        handle_ = db;
        exec(QStringLiteral("PRAGMA journal_mode=WAL;"));
        exec(QStringLiteral("PRAGMA foreign_keys=ON;"));
        migrate();
    });
}

void Database::close() {
    queue_.sync([this] {
        if (!handle_)
            return;
        sqlite3_close(handle_);
        handle_ = nullptr;
    });
}

bool Database::exec(const QString& sql) {
    if (!handle_)
        return false;
    char* error = nullptr;
    if (sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    const QString message = error ? QString::fromUtf8(error) : QStringLiteral("unknown");
    sqlite3_free(error);
    Logger::log(QStringLiteral("sqlite exec error: ") + message + QStringLiteral(" (sql: ") + loggableSql(sql) +
                QStringLiteral(")"));
    return false;
}

void Database::migrate() {
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS prompts (\n"
                        "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                        "  ts TEXT NOT NULL,\n"
                        "  source TEXT NOT NULL,\n"
                        "  text TEXT NOT NULL,\n"
                        "  redacted_text TEXT NOT NULL,\n"
                        "  char_count INTEGER NOT NULL\n"
                        ");"));
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_prompts_ts ON prompts(ts);"));
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_prompts_source ON prompts(source);"));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS history_sync_state (\n"
                        "  key TEXT PRIMARY KEY,\n"
                        "  value TEXT NOT NULL\n"
                        ");"));
    addColumnIfMissing(QStringLiteral("prompts"), QStringLiteral("assistance_kind"),
                       QStringLiteral("TEXT NOT NULL DEFAULT 'none'"));
    // The unassisted prompts, counted or read by day on each popover open, come from this index rather
    // than a walk over every prompt's text.
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_prompts_kind_ts ON prompts(assistance_kind, ts);"));

    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS daily_analyses (\n"
                        "  date TEXT PRIMARY KEY,\n"
                        "  rubric_version TEXT NOT NULL,\n"
                        "  scores_json TEXT NOT NULL,\n"
                        "  focus_dimension TEXT,\n"
                        "  tip TEXT,\n"
                        "  notes_internal TEXT,\n"
                        "  prompt_count INTEGER NOT NULL,\n"
                        "  created_at TEXT NOT NULL\n"
                        ");"));
    addColumnIfMissing(QStringLiteral("daily_analyses"), QStringLiteral("callback_prompt_id"), QStringLiteral("INTEGER"));
    for (const char* column : {"callback_prompt_text", "callback_dimension", "callback_rationale",
                               "rewrite_original_prompt", "rewrite_rewritten_prompt", "rewrite_dimension",
                               "rewrite_explanation"})
        addColumnIfMissing(QStringLiteral("daily_analyses"), QString::fromLatin1(column), QStringLiteral("TEXT"));

    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS day_wins (\n"
                        "  date TEXT PRIMARY KEY,\n"
                        "  is_win INTEGER NOT NULL,\n"
                        "  updated_at TEXT NOT NULL\n"
                        ");"));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS prompt_top_dimensions (\n"
                        "  prompt_id INTEGER PRIMARY KEY,\n"
                        "  dimension TEXT NOT NULL\n"
                        ");"));
    if (!columnExists(QStringLiteral("prompt_top_dimensions"), QStringLiteral("rationale")))
        exec(QStringLiteral("ALTER TABLE prompt_top_dimensions ADD COLUMN rationale TEXT;"));
    addColumnIfMissing(QStringLiteral("prompt_top_dimensions"), QStringLiteral("scores_json"), QStringLiteral("TEXT"));

    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS prompt_score_quarantine (\n"
                        "  prompt_id INTEGER PRIMARY KEY,\n"
                        "  reason TEXT NOT NULL,\n"
                        "  http_status INTEGER,\n"
                        "  quarantined_at TEXT NOT NULL\n"
                        ");"));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS prompt_growth_rewrites (\n"
                        "  prompt_id INTEGER NOT NULL,\n"
                        "  dimension TEXT NOT NULL,\n"
                        "  rewritten_text TEXT NOT NULL,\n"
                        "  explanation TEXT NOT NULL,\n"
                        "  created_at TEXT NOT NULL,\n"
                        "  PRIMARY KEY (prompt_id, dimension)\n"
                        ");"));
    exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_growth_rewrites_dim ON prompt_growth_rewrites(dimension, created_at);"));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS practice_days (\n"
                        "  date TEXT NOT NULL,\n"
                        "  practice TEXT NOT NULL,\n"
                        "  PRIMARY KEY (date, practice)\n"
                        ");"));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS rewrite_events (\n"
                        "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                        "  ts TEXT NOT NULL,\n"
                        "  measure TEXT NOT NULL DEFAULT '',\n"
                        "  original_text TEXT NOT NULL DEFAULT '',\n"
                        "  rewritten_text TEXT NOT NULL DEFAULT ''\n"
                        ");"));
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_rewrite_events_ts ON rewrite_events(ts);"));
    addColumnIfMissing(QStringLiteral("rewrite_events"), QStringLiteral("original_text"),
                       QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    addColumnIfMissing(QStringLiteral("rewrite_events"), QStringLiteral("rewritten_text"),
                       QStringLiteral("TEXT NOT NULL DEFAULT ''"));
}

void Database::addColumnIfMissing(const QString& table, const QString& name, const QString& definition) {
    if (columnExists(table, name))
        return;
    if (exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + name + QLatin1Char(' ') +
             definition + QLatin1Char(';')))
        Logger::log(QStringLiteral("migration: added column ") + table + QLatin1Char('.') + name +
                    QStringLiteral(" (") + definition + QLatin1Char(')'));
    else
        Logger::log(QStringLiteral("migration: ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + name +
                    QStringLiteral(" FAILED"));
}

bool Database::columnExists(const QString& table, const QString& name) {
    if (!handle_)
        return false;
    auto statement = Statement::tryPrepare(handle_, QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(");"));
    if (!statement)
        return false;
    while (statement->nextRow())
        if (statement->text(1) == name)
            return true;
    return false;
}

QString Database::countBucket(std::int64_t count) {
    if (count < 0)
        return QStringLiteral("unknown");
    if (count == 0)
        return QStringLiteral("0");
    if (count <= 2)
        return QStringLiteral("1_2");
    if (count <= 9)
        return QStringLiteral("3_9");
    if (count <= 99)
        return QStringLiteral("10_99");
    if (count <= 999)
        return QStringLiteral("100_999");
    return QStringLiteral("1000_plus");
}

QVariantMap Database::operationalHealthSnapshot() {
    return queue_.sync([this]() -> QVariantMap {
        if (!handle_)
            return {{QStringLiteral("database_open"), false},
                    {QStringLiteral("database_health_status"), QStringLiteral("unavailable")}};
        const QVariantMap unreadable{{QStringLiteral("database_open"), true},
                                     {QStringLiteral("database_health_status"), QStringLiteral("read_failed")}};
        auto statement = Statement::tryPrepare(
            handle_,
            "SELECT\n"
            "  (SELECT COUNT(*) FROM prompts WHERE source <> 'synced' AND assistance_kind = 'none'),\n"
            "  (SELECT COUNT(*) FROM prompt_top_dimensions d JOIN prompts p ON p.id = d.prompt_id\n"
            "     WHERE p.source <> 'synced' AND p.assistance_kind = 'none'),\n"
            "  (SELECT COUNT(DISTINCT date(ts, 'localtime')) FROM prompts\n"
            "     WHERE source <> 'synced' AND assistance_kind = 'none'),\n"
            "  (SELECT COUNT(*) FROM history_sync_state WHERE key LIKE 'dirty:%'),\n"
            "  (SELECT COUNT(*) FROM prompts p LEFT JOIN prompt_top_dimensions d ON d.prompt_id = p.id\n"
            "     WHERE p.source <> 'synced' AND p.assistance_kind = 'none' AND d.prompt_id IS NULL);");
        if (!statement || !statement->nextRow())
            return unreadable;
        return {{QStringLiteral("database_open"), true},
                {QStringLiteral("database_health_status"), QStringLiteral("open")},
                {QStringLiteral("local_prompt_count_bucket"), countBucket(statement->int64(0))},
                {QStringLiteral("scored_prompt_count_bucket"), countBucket(statement->int64(1))},
                {QStringLiteral("local_day_count_bucket"), countBucket(statement->int64(2))},
                {QStringLiteral("pending_day_count_bucket"), countBucket(statement->int64(3))},
                {QStringLiteral("unscored_prompt_count_bucket"), countBucket(statement->int64(4))}};
    });
}

QFuture<QVariantMap> Database::operationalHealthSnapshotAsync() {
    QThreadPool* pool = QThreadPool::globalInstance();
    return QtConcurrent::run(pool, [this] { return operationalHealthSnapshot(); });
}
