#include "StoreFixtures.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SQLCipherSelfTest, PassesPrintingOnlyItsVerdictAndLeavesItsWorkFolder) {
    QTemporaryDir home;
    QTemporaryDir temp;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("TMPDIR", temp.path());
    process.setProcessEnvironment(env);
    process.start(qEnvironmentVariable("PONDREL_BUILD_DIR") + "/VelmorApp/Pondrel", {"--sqlcipher-test"});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), "SQLCipher self-test passed (encryption confirmed)\n");

    const QStringList folders = QDir(temp.path()).entryList({"quorrin-sqlcipher-test-*"}, QDir::Dirs);
    ASSERT_EQ(folders.size(), 1);
    const QString work = temp.path() + "/" + folders[0];
    EXPECT_EQ(QDir(work).entryList({"*.db"}, QDir::Files), (QStringList{"encrypted.db", "inventory.db", "legacy-plain.db"}));
    for (const char* file : {"encrypted.db", "inventory.db", "legacy-plain.db"})
        EXPECT_FALSE(StoreFixtures::isPlaintext(work + "/" + file)) << file;
    EXPECT_FALSE(QDir(home.path() + "/.velmor-coach").exists("data.db")) << "the production store is never touched";
}
