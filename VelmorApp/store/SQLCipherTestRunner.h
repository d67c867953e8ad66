#pragma once

#include <QStringList>

// "--sqlcipher-test": proves on throwaway databases in a fresh temporary folder that the linked
// SQLCipher encrypts, that the plaintext conversion keeps rows, and that the health snapshot counts
// right. Never touches the production database or the keychain.
namespace SQLCipherTestRunner {

// Runs every check and answers the exit status: 0 passed, 1 failed.
int run(const QStringList& arguments);
// The verdict: the passed line on standard output, or the failures on standard error.
void report(const QStringList& failures);

} // namespace SQLCipherTestRunner
