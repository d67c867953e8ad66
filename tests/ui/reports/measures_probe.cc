// measures_probe: the Measures page on a real X server, for the tests that read it over the desktop's
// accessibility bus. Prints "ready" once the page shows and the deck rests, then "card <n>" each time
// the deck comes to rest on a card. Ends when stdin closes.
#include "ui/design/AppAppearance.h"
#include "ui/reports/MeasureScienceDeck.h"
#include "ui/reports/MeasuresExplainerView.h"

#include "Platform/workspace/testing/ScriptedWorkspace.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppAppearance::startObserving();
    // The links open nothing on the test desktop.
    Workspace::install(std::make_shared<ScriptedWorkspace>());

    MeasuresExplainerView page;
    page.resize(840, 760);
    QObject::connect(page.deck(), &MeasureScienceDeck::moveFinished, [](int index) {
        std::printf("card %d\n", index);
        std::fflush(stdout);
    });
    page.show();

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
