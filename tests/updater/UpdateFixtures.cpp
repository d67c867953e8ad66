#include "UpdateFixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <stdexcept>
#include <sys/stat.h>

SigningKey::SigningKey() {
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (!context || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &key) != 1)
        throw std::runtime_error("ed25519 keygen failed");
    EVP_PKEY_CTX_free(context);
    key_ = key;
}

SigningKey::~SigningKey() {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

QByteArray SigningKey::publicKey() const {
    QByteArray raw(32, '\0');
    size_t length = 32;
    EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(key_), reinterpret_cast<unsigned char*>(raw.data()), &length);
    return raw;
}

QByteArray SigningKey::sign(const QByteArray& data) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    QByteArray signature(64, '\0');
    size_t length = 64;
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_));
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()));
    EVP_MD_CTX_free(context);
    return signature;
}

QByteArray makeTarGz(const QList<ArchiveEntry>& entries) {
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    QByteArray buffer(1 << 20, '\0');
    size_t used = 0;
    archive_write_open_memory(writer, buffer.data(), static_cast<size_t>(buffer.size()), &used);
    for (const ArchiveEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.toUtf8().constData());
        switch (e.kind) {
        case ArchiveEntry::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.contents.size());
            break;
        case ArchiveEntry::Kind::directory:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case ArchiveEntry::Kind::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.target.toUtf8().constData());
            break;
        case ArchiveEntry::Kind::hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.target.toUtf8().constData());
            break;
        }
        archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
        archive_write_header(writer, entry);
        if (e.kind == ArchiveEntry::Kind::file)
            archive_write_data(writer, e.contents.constData(), static_cast<size_t>(e.contents.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    buffer.truncate(static_cast<qsizetype>(used));
    return buffer;
}

QList<ArchiveEntry> versionTree(const QByteArray& programContents) {
    return {{"bin", ArchiveEntry::Kind::directory, {}, {}, 0755},
            {"bin/Pondrel", ArchiveEntry::Kind::file, programContents, {}, 0755},
            {"share/readme.txt", ArchiveEntry::Kind::file, "hello\n", {}, 0644}};
}
