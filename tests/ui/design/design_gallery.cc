// design_gallery: a window of the brand's controls for tests that read it from outside, through the
// desktop's accessibility bus. Prints "ready" once the window is shown and runs until stdin closes
// (or it is ended). The switch's state is printed on each toggle ("switch 1" / "switch 0").
#include "ui/design/AILabelPill.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppAppearance::startObserving();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Pondrel design gallery"));
    setAdaptiveColors(&window, QuorrinBrand::gray50(), std::nullopt);
    auto* layout = new QVBoxLayout(&window);

    auto* toggle = new BrandSwitch;
    toggle->setAccessibleName(QStringLiteral("Show the glyph"));
    QObject::connect(toggle, &BrandSwitch::activated, [toggle] {
        std::printf("switch %d\n", toggle->isOn() ? 1 : 0);
        std::fflush(stdout);
    });
    auto* dropdown = new BrandDropdown;
    dropdown->setAccessibleName(QStringLiteral("Recap cadence"));
    dropdown->setItems({{QStringLiteral("Every weekday"), 1}, {QStringLiteral("Fridays"), 2}}, 1);
    dropdown->setMinimumWidth(200);
    auto* segmented = new BrandSegmented({QStringLiteral("Socratic"), QStringLiteral("Direct")});
    segmented->setMinimumWidth(240);
    layout->addWidget(toggle);
    layout->addWidget(dropdown);
    layout->addWidget(segmented);
    layout->addWidget(new AILabelPill);
    layout->addWidget(new BrandLabel(QStringLiteral("Three prompts today <b>so far</b>"),
                                     QuorrinBrand::systemFont(13), QuorrinBrand::textOnLight()));
    window.resize(320, 200);
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
