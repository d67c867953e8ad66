#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(UserDefaults, TypedValuesAndAbsence) {
    UserDefaults defaults;
    EXPECT_FALSE(defaults.contains("missing"));
    EXPECT_FALSE(defaults.object("missing").isValid());
    EXPECT_FALSE(defaults.boolForKey("missing"));
    EXPECT_EQ(defaults.integerForKey("missing"), 0);
    EXPECT_EQ(defaults.optionalBool("missing"), std::nullopt);
    EXPECT_EQ(defaults.optionalInteger("missing"), std::nullopt);
    EXPECT_EQ(defaults.stringForKey("missing"), std::nullopt);

    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'750'000'000'123, Qt::UTC);
    defaults.set("b", false);
    defaults.set("i", 0);
    defaults.set("d", 2.5);
    defaults.set("s", "text");
    defaults.set("data", QByteArray("\x00\x01\xff", 3));
    defaults.set("date", when);
    defaults.set("list", QVariantList{1, "two"});
    defaults.set("map", QVariantMap{{"k", true}});

    // A stored false or 0 is present, unlike a missing key.
    EXPECT_EQ(defaults.optionalBool("b"), false);
    EXPECT_EQ(defaults.optionalInteger("i"), 0);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("d"), 2.5);
    EXPECT_EQ(defaults.stringForKey("s"), "text");
    EXPECT_EQ(defaults.dataForKey("data"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(defaults.dateForKey("date"), when);
    EXPECT_EQ(defaults.arrayForKey("list"), (QVariantList{1, "two"}));
    EXPECT_EQ(defaults.dictionaryForKey("map")->value("k").toBool(), true);
    // Reads of the wrong kind answer nothing.
    EXPECT_EQ(defaults.dataForKey("s"), std::nullopt);
    EXPECT_EQ(defaults.dateForKey("s"), std::nullopt);
    EXPECT_EQ(defaults.arrayForKey("map"), std::nullopt);

    defaults.remove("s");
    EXPECT_FALSE(defaults.contains("s"));
    defaults.set("d", QVariant()); // an invalid value removes
    EXPECT_FALSE(defaults.contains("d"));
}

TEST(UserDefaults, ConversionsBetweenNumbersStringsAndBooleans) {
    struct Case {
        QVariant stored;
        bool asBool;
        qint64 asInteger;
        double asDouble;
        std::optional<QString> asString;
    };
    const std::vector<Case> cases{
        {true, true, 1, 1.0, "1"},
        {7, true, 7, 7.0, "7"},
        {-2.75, true, -2, -2.75, "-2.75"},
        {QString("12abc"), true, 12, 12.0, "12abc"},
        {QString("YES"), true, 0, 0.0, "YES"},
        {QString("true"), true, 0, 0.0, "true"},
        {QString("no"), false, 0, 0.0, "no"},
        {QString("0"), false, 0, 0.0, "0"},
        {QByteArray("x"), false, 0, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        UserDefaults defaults;
        defaults.set("k", c.stored);
        SCOPED_TRACE(c.stored.toString().toStdString());
        EXPECT_EQ(defaults.boolForKey("k"), c.asBool);
        EXPECT_EQ(defaults.integerForKey("k"), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("k"), c.asDouble);
        EXPECT_EQ(defaults.stringForKey("k"), c.asString);
    }
}

TEST(UserDefaults, PersistsAcrossInstancesAndDomainsStayApart) {
    TempRoot root;
    const QString file = Paths::preferencesDirectory() + "/test.domain.json";
    {
        UserDefaults writer(file);
        writer.set("n", 41);
        writer.set("when", QDateTime::fromMSecsSinceEpoch(5, Qt::UTC));
        writer.set("blob", QByteArray("abc"));
        writer.set("nested", QVariantMap{{"list", QVariantList{1.5, false}}});
    }
    UserDefaults reader(file);
    EXPECT_EQ(reader.integerForKey("n"), 41);
    EXPECT_EQ(reader.dateForKey("when"), QDateTime::fromMSecsSinceEpoch(5, Qt::UTC));
    EXPECT_EQ(reader.dataForKey("blob"), QByteArray("abc"));
    EXPECT_EQ(reader.dictionaryForKey("nested")->value("list").toList(), (QVariantList{1.5, false}));

    UserDefaults::standard().set("onboarding.completed", true);
    EXPECT_FALSE(UserDefaults::domain(UserDefaults::legacyDomain).contains("onboarding.completed"));
    EXPECT_TRUE(QFile::exists(Paths::preferencesDirectory() + "/com.quorrin.velmorith.json"));

    reader.removePersistentDomain();
    EXPECT_TRUE(reader.dictionaryRepresentation().isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(UserDefaults(file).contains("n"));
}

TEST(UserDefaults, UnreadableFileIsSetAsideNotOverwritten) {
    TempRoot root;
    const QString file = Paths::preferencesDirectory() + "/broken.json";
    QDir().mkpath(Paths::preferencesDirectory());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    f.close();

    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.dictionaryRepresentation().isEmpty());
    defaults.set("k", 1);
    const QStringList aside = QDir(Paths::preferencesDirectory()).entryList({"broken.json.corrupt-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(Paths::preferencesDirectory() + "/" + aside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{ not json"));
}

TEST(UserDefaults, ConcurrentWritersLoseNothing) {
    TempRoot root;
    UserDefaults defaults(Paths::preferencesDirectory() + "/concurrent.json");
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                defaults.set(QString("t%1.%2").arg(t).arg(i), i);
        });
    for (auto& w : writers)
        w.join();
    EXPECT_EQ(defaults.dictionaryRepresentation().size(), 200);
    EXPECT_EQ(UserDefaults(defaults.filePath()).dictionaryRepresentation().size(), 200);
}
