// recap_accordion_probe: two recap lens accordions (the first open, the second closed) with a card
// below, on a real X server, for the test that reads and presses them over the accessibility bus.
// Prints "ready" once shown, then "expanded <lens> <0|1> <accordion height> <card y>" each time an
// accordion's state changes and its height has settled. Ends when stdin closes.
#include "ui/design/AppAppearance.h"
#include "ui/reports/RecapAccordionView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

RecapInsights::LensSummary lens(const QString& dimension, const QString& name, int prompts, int share) {
    RecapInsights::LensSummary l;
    l.dimension = dimension;
    l.displayName = name;
    l.role = RecapInsights::LensRole::strongest;
    l.promptCount = prompts;
    l.sharePercent = share;
    l.observation = QStringLiteral("You broke the work into steps.");
    l.example = QStringLiteral("It named the order of the steps.");
    l.examplePrompt = QStringLiteral("First list the files, then rename them.");
    l.nextMove = QStringLiteral("Name the goal first.");
    return l;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppAppearance::startObserving();

    QWidget page;
    page.resize(640, 560);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(20);
    const struct {
        QString key;
        RecapAccordionView* view;
    } accordions[] = {
        {QStringLiteral("task"), new RecapAccordionView(lens(QStringLiteral("task_management"),
                                                             QStringLiteral("Task management"), 3, 42),
                                                        RecapAccordionView::Cadence::daily, true, &page)},
        {QStringLiteral("information"),
         new RecapAccordionView(
             lens(QStringLiteral("information_seeking"), QStringLiteral("Information seeking"), 2, 28),
             RecapAccordionView::Cadence::daily, false, &page)},
    };
    for (const auto& a : accordions)
        column->addWidget(a.view);
    auto* card = new QWidget(&page);
    card->setFixedHeight(40);
    column->addWidget(card);
    column->addStretch(1);
    page.show();

    // Reports a change once the body's animation has had its time and come to rest (its height then
    // unchanged for 100 ms).
    std::vector<bool> reported;
    std::vector<int> lastHeight;
    std::vector<QElapsedTimer> since(std::size(accordions));
    for (const auto& a : accordions) {
        reported.push_back(a.view->isExpanded());
        lastHeight.push_back(a.view->height());
    }
    QTimer poll;
    int steady = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        bool changed = false;
        for (size_t i = 0; i < std::size(accordions); ++i) {
            const int h = accordions[i].view->height();
            if (h != lastHeight[i]) {
                lastHeight[i] = h;
                changed = true;
            }
        }
        steady = changed ? 0 : steady + 1;
        if (steady < 5)
            return;
        for (size_t i = 0; i < std::size(accordions); ++i) {
            const bool expanded = accordions[i].view->isExpanded();
            if (expanded == reported[i]) {
                since[i].invalidate();
                continue;
            }
            if (!since[i].isValid())
                since[i].start();
            if (since[i].elapsed() < RecapAccordionView::animationMs + 150)
                continue;
            reported[i] = expanded;
            say(QStringLiteral("expanded %1 %2 %3 %4")
                    .arg(accordions[i].key)
                    .arg(expanded ? 1 : 0)
                    .arg(accordions[i].view->height())
                    .arg(card->y()));
        }
    });
    poll.start(20);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    QTimer::singleShot(400, [] { say(QStringLiteral("ready")); });
    return app.exec();
}
