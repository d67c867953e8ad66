#include "DeckTestSupport.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/MarkAsWinToggle.h"
#include "ui/reports/MeasuresExplainerView.h"
#include "ui/reports/TrendArrowsPanel.h"

#include <QDir>
#include <QFileInfo>

// Pictures of the Measures page and the two measure views for people to look at, light, dark and at
// the largest text, under build/ui-gallery/measures/.

namespace {

const QString area = QStringLiteral("measures");

std::unique_ptr<QWidget> pageOnCard(int card) {
    auto view = std::make_unique<MeasuresExplainerView>();
    view->resize(840, 760); // the main window less its sidebar
    view->show();
    settleUi();
    eventually([&] { return !view->deck()->isSnapping(); }, 2000);
    view->deck()->go(card, false);
    eventually([&] { return !view->deck()->isSnapping(); }, 2000);
    return view;
}

// A view on the page's background with room around it.
std::unique_ptr<QWidget> framed(QWidget* content) {
    auto frame = std::make_unique<QWidget>();
    setAdaptiveColors(frame.get(), QuorrinBrand::gray50(), std::nullopt);
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(content);
    frame->adjustSize();
    return frame;
}

std::unique_ptr<QWidget> toggleAnswered(std::optional<bool> answer) {
    auto* toggle = new MarkAsWinToggle([](const QString&, bool) {});
    toggle->setMinimumSize(320, 44);
    toggle->setDay(QStringLiteral("2026-05-03"));
    if (answer == std::optional(true))
        toggle->markYes();
    else if (answer == std::optional(false))
        toggle->markNo();
    return framed(toggle);
}

class MeasuresGallery : public UiTest {
protected:
    ScriptedWorkspaceScope workspace;
};

TEST_F(MeasuresGallery, SavesThePageThePanelAndTheToggle) {
    saveGalleryVariants([] { return pageOnCard(0); }, area, QStringLiteral("page-card0"));
    saveGalleryVariants([] { return pageOnCard(3); }, area, QStringLiteral("page-card3"));
    saveGalleryVariants([] { return framed(new TrendArrowsPanel); }, area, QStringLiteral("trend-arrows"));
    saveGalleryVariants([] { return toggleAnswered(std::nullopt); }, area,
                        QStringLiteral("win-toggle-unanswered"));
    saveGalleryVariants([] { return toggleAnswered(true); }, area, QStringLiteral("win-toggle-yes"));
    saveGalleryVariants([] { return toggleAnswered(false); }, area, QStringLiteral("win-toggle-no"));
    const QDir folder(QString::fromUtf8(qgetenv("PONDREL_BUILD_DIR")) +
                      QStringLiteral("/ui-gallery/measures"));
    for (const char* name : {"page-card0-light", "page-card0-dark", "page-card0-largest", "page-card3-dark",
                             "trend-arrows-dark", "win-toggle-no-light"})
        EXPECT_TRUE(QFileInfo(folder.filePath(QLatin1String(name) + QStringLiteral(".png"))).size() > 0)
            << name;
}

} // namespace
