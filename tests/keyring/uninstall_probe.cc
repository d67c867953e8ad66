// uninstall_probe make|uninstall, run in a session with a keyring of its own:
//   make       opens the store (its key minted into the keyring), writes a prompt into it and stores
//              this computer's sign-in items; prints "made".
//   uninstall  opens the store again under the key the keyring holds, runs the uninstall's data steps
//              and prints "left <item>" for each thing that stayed, then "done".
#include "services/AuthManager.h"
#include "services/CohortClient.h"
#include "store/Database.h"
#include "store/KeychainStore.h"
#include "ui/panels/DataWipe.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1)
        return 2;
    try {
        Database& store = Database::shared();
        store.open();
        if (args[0] == QLatin1String("make")) {
            store.insertPrompt(QStringLiteral("2026-01-05T10:00:00.000Z"), QStringLiteral("com.openai.chat"),
                               QStringLiteral("a prompt"), QStringLiteral("a prompt"),
                               QStringLiteral("none"));
            KeychainStore::saveData(QByteArrayLiteral("{\"session\":\"signed in\"}"),
                                    AuthManager::credentialsAccount);
            KeychainStore::saveData(QByteArrayLiteral("second"), QStringLiteral("pondrel.other"));
            store.close();
            std::printf("made\n");
            return 0;
        }
        if (args[0] != QLatin1String("uninstall"))
            return 2;
        if (store.countPromptsTotal() != 1) {
            std::printf("the store opened without its prompt\n");
            return 5;
        }
        DataWipe wipe;
        for (const QString& left : wipe.uninstall({}).failures)
            std::printf("left %s\n", left.toUtf8().constData());
        CohortClient::shared().waitForBackgroundWork();
        std::printf("done\n");
        return 0;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 4;
    }
}
