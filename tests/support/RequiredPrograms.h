#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <optional>

// Every program a test starts, checked in one place: each names the Debian package that brings it,
// and scripts/debian-packages.txt (which ./test.sh installs) lists every one of those packages.
namespace RequiredPrograms {

// Program (a name looked up on the PATH, or an absolute path) -> Debian package.
const std::map<QString, QString>& packages();

// None when every program can be started; otherwise why the first one cannot:
// "<program> is not installed (Debian package <package>)". A program missing from the table above
// fails the running test.
std::optional<QString> missing(std::initializer_list<QString> programs);

} // namespace RequiredPrograms

// Skips the running test, saying which program and package are missing, unless all can be started.
#define REQUIRE_PROGRAMS(...)                                                                                \
    do {                                                                                                     \
        if (const std::optional<QString> missingProgram = RequiredPrograms::missing({__VA_ARGS__}))          \
            GTEST_SKIP() << missingProgram->toStdString();                                                   \
    } while (false)
