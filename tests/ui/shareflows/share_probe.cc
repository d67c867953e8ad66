// share_probe: the status item with the popover's day share on the real X server, over a store of
// its own with today's prompts (`--prompts N`, default 16: enough for a caption; 2 give the image),
// for the desktop tests, which drive it from outside. Prints "ready <available geometry of the
// primary screen>", then as they happen:
//   icon <x y w h>       the tray has docked the item there
//   caption <text>       the share's caption (empty without one)
//   menu <x y w h>       the share menu is showing there
//   menu closed          it closed
//   copied               an entry of the menu ran
// Commands on stdin, one a line: share | quit.
#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Paths.h"
#include "Platform/keychain/testing/InMemoryKeychain.h"
#include "core/Config.h"
#include "sharing/ShareLandingClient.h"
#include "store/Database.h"
#include "ui/design/AppAppearance.h"
#include "ui/menubar/PopoverController.h"
#include "ui/sharing/SharePicker.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString rect(const QRect& r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The real share menu, reported.
class ReportingShareSheet final : public ShareSheet {
public:
    void present(const ShareItem& item, const ShareAnchor& anchor) override {
        say(QStringLiteral("caption ") +
            item.caption.value_or(QString()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        auto* picker = new SharePicker(item);
        picker->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(picker, &QMenu::aboutToHide, [] { say(QStringLiteral("menu closed")); });
        QObject::connect(picker, &QMenu::triggered, [](QAction*) { say(QStringLiteral("copied")); });
        picker->popupAt(anchor);
        // Once it is mapped where the window manager put it.
        QTimer::singleShot(200, picker,
                           [picker] { say(QStringLiteral("menu ") + rect(picker->geometry())); });
    }
};

int promptCount(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--prompts"));
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : 16;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    auto appearance = std::make_shared<FakeAppearance>();
    Appearance::setShared(appearance);
    AppAppearance::startObserving();

    // A store of its own, keyed in memory: the desktop's keyring is not the probe's business.
    ScopedInMemoryKeychain keychain;
    QTemporaryDir data;
    Database store(data.filePath(QStringLiteral("store.db")));
    store.open();
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    for (int i = 0; i < promptCount(app.arguments()); ++i) {
        const std::int64_t id =
            store.insertPrompt(Iso8601::velmor().string(midnight.addSecs(60 * (i + 1)).toUTC()),
                               QStringLiteral("com.openai.chat"), QStringLiteral("a prompt"),
                               QStringLiteral("a prompt"), QStringLiteral("none"));
        store.setTopDimension(id, QStringLiteral("information_management"), std::nullopt,
                              QMap<QString, int>{{QStringLiteral("information_management"), 4}});
    }
    // A share service nobody answers on: the post fails at once, in the background.
    Config::Values values = Config::Values::compiledDefaults();
    values.shareLandingApiBaseURL = QStringLiteral("http://127.0.0.1:9");
    Config config(values);
    ShareLandingClient client(config, HttpTransport::shared(), 1.0);

    PopoverController::Dependencies d;
    d.appearance = appearance;
    d.isProcessTrusted = [] { return true; };
    d.popoverOpened = [](const QString&) {};
    d.markCaptureEnabledIfFirst = [] {};
    d.analysis.hasCompletedAnalysis = [](const QString&) { return true; };
    d.analysis.countUnassistedPromptsToday = [] { return 0; };
    d.analysis.analyze = [](const QString&) {};
    d.sharing.store = &store;
    d.sharing.config = &config;
    d.sharing.client = &client;
    d.sharing.sheet = std::make_shared<ReportingShareSheet>();
    d.sharing.alert = [](const ShareAlert& alert) { say(QStringLiteral("alert ") + alert.title); };
    d.sharing.resolveShareContext = [](const QList<TileCanvas::Tile>&, const QString&) {
        return BaselineComputer::ResolvedShareContext{};
    };
    PopoverController controller(std::move(d));

    QTimer dock;
    QRect docked;
    QObject::connect(&dock, &QTimer::timeout, [&] {
        const QRect place = controller.trayIcon() ? controller.trayIcon()->geometry() : QRect();
        if (!place.isEmpty() && place != docked) {
            docked = place;
            say(QStringLiteral("icon ") + rect(place));
        }
    });
    dock.start(50);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString command = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (command == QLatin1String("share"))
                controller.performShareFromPopover(nullptr, ShareFormat::png);
            else if (command == QLatin1String("quit"))
                app.quit();
        }
    });

    QTimer::singleShot(100, [] {
        say(QStringLiteral("ready ") + rect(QGuiApplication::primaryScreen()->availableGeometry()));
    });
    const int code = app.exec();
    client.waitForBackgroundWork();
    return code;
}
