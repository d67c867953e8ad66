#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdio>

// "--self-test": the day-bound arithmetic and the placeholder set, checked in the built program.
namespace SelfTestRunner {

// The failure messages of every check, in order; empty when all pass.
QStringList failures(const QSet<QString>& placeholders);

int run(const QStringList& arguments);
int runWith(const QSet<QString>& placeholders, std::FILE* out, std::FILE* err);

} // namespace SelfTestRunner
