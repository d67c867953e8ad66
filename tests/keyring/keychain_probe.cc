// keychain_probe [--limit-ms N] read|update|add|remove SERVICE [ACCOUNT] [VALUE]: one call of the
// Secret Service back end (bounded by N ms, default its own limit); prints the status, and for a
// successful read the secret on the same line.
#include "Platform/keychain/SecretServiceKeychain.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    std::chrono::milliseconds limit = SecretServiceKeychain::defaultCallLimit;
    if (args.size() >= 2 && args[0] == "--limit-ms") {
        limit = std::chrono::milliseconds(args[1].toLongLong());
        args = args.mid(2);
    }
    if (args.size() < 2)
        return 2;
    SecretServiceKeychain keychain(limit);
    const QString& op = args[0];
    const QString& service = args[1];
    const QString account = args.value(2);
    const QByteArray value = args.value(3).toUtf8();
    if (op == "read") {
        const auto result = keychain.read(service, account);
        std::printf("%d %s\n", result.status, result.data.constData());
    } else if (op == "update") {
        std::printf("%d\n", keychain.update(service, account, value));
    } else if (op == "add") {
        std::printf("%d\n", keychain.add(service, account, value));
    } else if (op == "remove") {
        std::printf("%d\n", keychain.remove(service, args.size() > 2 ? std::optional<QString>(account) : std::nullopt));
    } else {
        return 2;
    }
    return 0;
}
