#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// An Ed25519 key pair made for one test.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    QByteArray publicKey() const; // 32 raw bytes
    QByteArray sign(const QByteArray& data) const;

private:
    void* key_;
};

// One entry of a tar archive made by the test.
struct ArchiveEntry {
    enum class Kind { file, directory, symlink, hardlink };
    QString name;
    Kind kind = Kind::file;
    QByteArray contents;   // files
    QString target;        // links
    int mode = 0644;
};

QByteArray makeTarGz(const QList<ArchiveEntry>& entries);
// A version tree with an executable bin/Pondrel.
QList<ArchiveEntry> versionTree(const QByteArray& programContents = "#!/bin/sh\necho new\n");
