#pragma once

// A science deck in a shown window of a given width, with the desktop's workspace scripted.

#include "ui/reports/MeasureCardView.h"
#include "ui/reports/MeasureScienceDeck.h"

#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "support/Eventually.h"
#include "support/UiTestSupport.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>
#include <optional>

class DeckHost {
public:
    explicit DeckHost(
        int width = 640, std::optional<std::vector<MeasureGuideCatalog::Guide>> guides = std::nullopt,
        MeasureScienceDeck::LinkAddresses addresses = MeasureScienceDeck::buildLinkAddresses()) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        deck = guides ? new MeasureScienceDeck(*guides, addresses)
                      : new MeasureScienceDeck(MeasureGuideCatalog::all(), addresses);
        layout->addWidget(deck);
        layout->addStretch(1);
        window.resize(width, 1000);
        window.show();
        settleUi();
        EXPECT_TRUE(eventually([this] { return !deck->isSnapping(); }, 2000));
    }
    QScrollBar* bar() const { return deck->carousel()->horizontalScrollBar(); }
    // Moves without gliding and waits until the deck rests.
    void rest(int index) {
        deck->go(index, false);
        EXPECT_TRUE(eventually([this] { return !deck->isSnapping(); }, 2000));
        settleUi();
    }

    QWidget window;
    MeasureScienceDeck* deck = nullptr;
};

// Installs a scripted workspace for the test's life.
class ScriptedWorkspaceScope {
public:
    ScriptedWorkspaceScope() : workspace(std::make_shared<ScriptedWorkspace>()) {
        Workspace::install(workspace);
    }
    ~ScriptedWorkspaceScope() { Workspace::install(nullptr); }
    std::shared_ptr<ScriptedWorkspace> workspace;
};

// A guide with `signalCount` signals named "signal 1", "signal 2", ...
inline MeasureGuideCatalog::Guide guideWithSignals(const QString& key, int signalCount,
                                                   const QString& name = QStringLiteral("A measure")) {
    MeasureGuideCatalog::Guide guide{key, name, QStringLiteral("What it is."),
                                     {},  {},   QStringLiteral("Why.")};
    for (int i = 1; i <= signalCount; ++i)
        guide.signalTexts << QStringLiteral("signal %1").arg(i);
    return guide;
}
