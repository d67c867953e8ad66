#include "support/RequiredPrograms.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

QSet<QString> listedPackages() {
    QFile file(QStringLiteral(PONDREL_SOURCE_DIR "/scripts/debian-packages.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> packages;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (!name.isEmpty() && !name.startsWith(QLatin1Char('#')))
            packages.insert(name);
    }
    return packages;
}

// ./test.sh installs only what the package list names: a program whose package is missing there
// would skip on a fresh machine (and fail the CI run).
TEST(RequiredPrograms, EveryProgramsPackageIsInThePackageList) {
    const QSet<QString> listed = listedPackages();
    ASSERT_FALSE(listed.isEmpty()) << "scripts/debian-packages.txt was not read";
    for (const auto& [program, package] : RequiredPrograms::packages())
        EXPECT_TRUE(listed.contains(package))
            << program.toStdString() << " comes from " << package.toStdString()
            << ", which scripts/debian-packages.txt does not list";
}

} // namespace
