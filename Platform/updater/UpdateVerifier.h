#pragma once

#include <QByteArray>
#include <QString>

// Ed25519 signatures and SHA-256 digests of what the updater downloads.
namespace UpdateVerifier {

// The 32 raw bytes of a base64 public key; empty when it is not one.
QByteArray publicKeyFromBase64(const QString& text);
bool verifySignature(const QByteArray& publicKey, const QByteArray& data, const QByteArray& signature);
QByteArray sha256(const QByteArray& data);

} // namespace UpdateVerifier
