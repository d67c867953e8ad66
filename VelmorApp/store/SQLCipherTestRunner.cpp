#include "SQLCipherTestRunner.h"

#include "Database.h"
#include "SQLCipherKey.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <exception>

namespace {

const char* const wrongKey = "0000000000000000000000000000000000000000000000000000000000000000";
const char* const probeSql = "SELECT count(*) FROM sqlite_master;";
const QByteArray plaintextHeader("SQLite format 3\0", 16);

QString message(sqlite3* db) {
    const char* text = db ? sqlite3_errmsg(db) : nullptr;
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown");
}

// Runs `sql`; on failure answers the engine's message.
std::optional<QString> execute(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return std::nullopt;
    const QString text = error ? QString::fromUtf8(error) : message(db);
    sqlite3_free(error);
    return text;
}

sqlite3* openDatabase(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

std::optional<QString> keyWith(sqlite3* db, const char* key) {
    return execute(db, SQLCipherKey::keyingStatement(QString::fromLatin1(key)).constData());
}

// The first row's text of `sql`; none (with the engine's message in `failure`) otherwise.
std::optional<QString> firstText(sqlite3* db, const char* sql, QString& failure) {
    sqlite3_stmt* statement = nullptr;
    std::optional<QString> text;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
        if (const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)))
            text = QString::fromUtf8(bytes, sqlite3_column_bytes(statement, 0));
    }
    if (!text)
        failure = message(db);
    sqlite3_finalize(statement);
    return text;
}

bool bucketIs(const QVariantMap& snapshot, const char* key, const char* expected) {
    const QVariant value = snapshot.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String(expected);
}

int finish(const QStringList& failures) {
    SQLCipherTestRunner::report(failures);
    return failures.isEmpty() ? 0 : 1;
}

QString describe(const std::exception& error) { return QString::fromUtf8(error.what()); }

} // namespace

namespace SQLCipherTestRunner {

void report(const QStringList& failures) {
    if (failures.isEmpty()) {
        std::fputs("SQLCipher self-test passed (encryption confirmed)\n", stdout);
        std::fflush(stdout);
        return;
    }
    std::fputs("SQLCipher self-test FAILED:\n", stderr);
    for (const QString& failure : failures)
        std::fprintf(stderr, "  - %s\n", failure.toUtf8().constData());
    std::fflush(stderr);
}

int run(const QStringList&) {
    const QString folder = QDir::tempPath() + QStringLiteral("/quorrin-sqlcipher-test-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QDir().mkpath(folder);
    const QString encrypted = folder + QStringLiteral("/encrypted.db");
    QStringList failures;

    // 1. Keyed create.
    sqlite3* db = openDatabase(encrypted);
    if (!db) {
        std::fprintf(stderr, "FAIL: could not open fresh DB at %s\n", encrypted.toUtf8().constData());
        return 1;
    }
    if (auto error = keyWith(db, Database::testKey))
        failures << QStringLiteral("PRAGMA key rejected on fresh DB: ") + *error;
    if (auto error = execute(db, "CREATE TABLE t(x INTEGER, msg TEXT); INSERT INTO t VALUES (42, 'hello');"))
        failures << QStringLiteral("INSERT failed under key: ") + *error;
    sqlite3_close(db);

    // 2. Read back under the right key.
    db = openDatabase(encrypted);
    if (!db) {
        failures << QStringLiteral("reopen with correct key failed at open() step");
        return finish(failures);
    }
    keyWith(db, Database::testKey);
    {
        QString failure;
        if (const auto text = firstText(db, "SELECT msg FROM t WHERE x=42", failure)) {
            if (*text != QLatin1String("hello"))
                failures << QStringLiteral("readback got '") + *text + QStringLiteral("', expected 'hello'");
        } else {
            failures << QStringLiteral("readback prepare/step failed: ") + failure;
        }
    }
    sqlite3_close(db);

    // 3. A wrong key must not read it.
    db = openDatabase(encrypted);
    if (!db) {
        failures << QStringLiteral("open with wrong key — open step itself failed unexpectedly");
        return finish(failures);
    }
    keyWith(db, wrongKey);
    if (!execute(db, probeSql))
        failures << QStringLiteral("DB read with WRONG key succeeded — encryption is not active");
    sqlite3_close(db);

    // 4. The file on disk does not begin with the plaintext header.
    {
        QFile file(encrypted);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (bytes.size() < 16)
            failures << QStringLiteral("could not read DB file for header check");
        else if (bytes.left(16) == plaintextHeader)
            failures << QStringLiteral("on-disk file begins with plaintext SQLite magic — not encrypted");
    }

    // 5. Plaintext conversion keeps the rows.
    const QString legacy = folder + QStringLiteral("/legacy-plain.db");
    if (sqlite3* plain = openDatabase(legacy)) {
        execute(plain, "CREATE TABLE marker(id INTEGER, note TEXT); INSERT INTO marker VALUES (1, 'pre-migration');");
        sqlite3_close(plain);
    } else {
        failures << QStringLiteral("migration: could not create plaintext fixture DB");
    }
    try {
        Database::migrateLegacyPlaintext(legacy, QString::fromLatin1(Database::testKey));
    } catch (const std::exception& error) {
        failures << QStringLiteral("migration threw: ") + describe(error);
    }
    {
        QFile file(legacy);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (bytes.size() >= 16 && bytes.left(16) == plaintextHeader)
                failures << QStringLiteral("migration: file still has plaintext header after migrate");
        }
    }
    if (sqlite3* migrated = openDatabase(legacy)) {
        keyWith(migrated, Database::testKey);
        QString failure;
        if (const auto note = firstText(migrated, "SELECT note FROM marker WHERE id=1", failure)) {
            if (*note != QLatin1String("pre-migration"))
                failures << QStringLiteral("migration: marker row note = '") + *note +
                                QStringLiteral("', expected 'pre-migration'");
        } else {
            failures << QStringLiteral("migration: could not read marker row after upgrade: ") + failure;
        }
        sqlite3_close(migrated);
    } else {
        failures << QStringLiteral("migration: could not reopen migrated DB");
    }

    // 6. The health snapshot's buckets for a known sequence of rows.
    Database store(folder + QStringLiteral("/inventory.db"));
    const auto regression = [&] {
        failures << QStringLiteral("inventory: isolated schema regression");
        store.close();
        return finish(failures);
    };
    {
        const QVariant open = store.operationalHealthSnapshot().value(QStringLiteral("database_open"));
        if (!(open.typeId() == QMetaType::Bool && !open.toBool()))
            failures << QStringLiteral("inventory: unopened database reported as open");
    }
    std::int64_t promptId = 0;
    try {
        store.open();
        const QVariantMap empty = store.operationalHealthSnapshot();
        if (!bucketIs(empty, "local_prompt_count_bucket", "0") || !bucketIs(empty, "scored_prompt_count_bucket", "0"))
            failures << QStringLiteral("inventory: empty database did not report zero buckets");

        store.insertPrompt(QStringLiteral("2026-11-06T18:00:00Z"), QStringLiteral("synced"), QStringLiteral("[restored]"),
                           QStringLiteral("[restored]"), QStringLiteral("none"));
        if (!bucketIs(store.operationalHealthSnapshot(), "local_prompt_count_bucket", "0"))
            failures << QStringLiteral("inventory: restored placeholders counted as local prompts");

        promptId = store.insertPrompt(QStringLiteral("2026-11-06T18:00:00Z"), QStringLiteral("com.openai.codex"),
                                      QStringLiteral("synthetic inventory fixture"),
                                      QStringLiteral("synthetic inventory fixture"), QStringLiteral("none"));
    } catch (const std::exception&) {
        return regression();
    }
    {
        const QVariantMap unscored = store.operationalHealthSnapshot();
        if (!bucketIs(unscored, "local_prompt_count_bucket", "1_2") ||
            !bucketIs(unscored, "unscored_prompt_count_bucket", "1_2"))
            failures << QStringLiteral("inventory: captured unscored prompt not represented");
    }
    store.setTopDimension(promptId, QStringLiteral("information_management"), std::nullopt, std::nullopt);
    const QVariantMap scored = store.operationalHealthSnapshot();
    if (!bucketIs(scored, "scored_prompt_count_bucket", "1_2") || !bucketIs(scored, "unscored_prompt_count_bucket", "0"))
        failures << QStringLiteral("inventory: scored prompt did not leave backlog");
    if (!bucketIs(scored, "local_day_count_bucket", "1_2") || !bucketIs(scored, "pending_day_count_bucket", "1_2"))
        failures << QStringLiteral("inventory: local and pending scored days missing");
    static const QStringList allowed{
        QStringLiteral("database_open"),           QStringLiteral("database_health_status"),
        QStringLiteral("local_prompt_count_bucket"), QStringLiteral("scored_prompt_count_bucket"),
        QStringLiteral("local_day_count_bucket"),  QStringLiteral("pending_day_count_bucket"),
        QStringLiteral("unscored_prompt_count_bucket")};
    for (auto it = scored.constBegin(); it != scored.constEnd(); ++it)
        if (!allowed.contains(it.key())) {
            failures << QStringLiteral("inventory: unexpected diagnostic property");
            break;
        }
    store.close();

    return finish(failures);
}

} // namespace SQLCipherTestRunner
