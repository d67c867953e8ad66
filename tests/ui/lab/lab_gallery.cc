// lab_gallery: the thinking lab on its first step, on a real X server, for the tests that read it
// over the desktop's accessibility bus. In-memory preferences, no store; prints "ready" once the lab
// shows and runs until stdin closes.
#include "ui/design/AppAppearance.h"
#include "ui/lab/ThinkingLabView.h"

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "store/Database.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppAppearance::startObserving();

    QTemporaryDir dir;
    UserDefaults defaults;
    Database database(dir.path() + "/never-opened.db");
    Config config(Config::Values::compiledDefaults());
    Analytics analytics(std::make_shared<RecordingAnalyticsClient>(), config);
    const QDateTime start(QDate(2025, 3, 3), QTime(9, 0), Qt::UTC);
    QList<ThinkingLabComputer::Prompt> prompts;
    for (int i = 0; i < 12; ++i)
        prompts.append({start.addSecs(qint64(i) * 3600), 1 + i % 5, 1 + (i * 2) % 5, 1 + (i * 3) % 5, 2});

    ThinkingLabView lab(
        defaults, [start] { return start.addDays(1); }, QTimeZone::utc(), database, analytics);
    lab.setWindowTitle(QStringLiteral("Pondrel thinking lab"));
    lab.resize(840, 760);
    lab.reload(prompts);
    lab.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    QTimer::singleShot(300, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
