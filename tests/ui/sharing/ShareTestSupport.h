#pragma once

// What the share image tests share: the renderer's seams set for one test, fixtures, colour
// arithmetic over the wall's background, pictures for the gallery and the goldens.

#include "ui/sharing/WallShareDrawing.h"
#include "ui/sharing/WallShareRenderer.h"

#include "shell/ShareRenderTestRunner.h"
#include "support/UiTestSupport.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// The renderer's seams for the life of the object (the output folder a fresh temporary one unless
// given); everything is reset afterwards.
class ScopedShareHooks {
public:
    explicit ScopedShareHooks(WallShareRenderer::Testing::Hooks hooks = {});
    ~ScopedShareHooks();
    QString folder() const { return folder_; }
    // The entries of the folder, hidden ones included.
    QStringList entries() const;

private:
    QTemporaryDir dir_;
    QString folder_;
};

// `color` at `alpha` over the wall's background (what an opaque picture shows).
QColor over(const QColor& color, double alpha,
            const QColor& background = WallShareRenderer::frameBackground());
// Within `tolerance` per channel, alpha ignored.
bool sameColor(const QColor& a, const QColor& b, int tolerance = 2);
QString describe(const QColor& c);

// Paints a share image with its texts recorded, saves it as build/ui-gallery/share/<product>-<case>.png
// and runs the gallery check over those texts in it; returns the image.
QImage saveSharePicture(const std::function<QImage()>& paint, const QString& product, const QString& name);

// Compares `image` with tests/ui/sharing/goldens/<name>.png: every channel within 2, except where the
// golden shows a glyph's edge (text antialiasing differs between FreeType builds); the count of those
// exceptions is bounded too. PONDREL_UPDATE_GOLDENS=1 writes the golden instead.
::testing::AssertionResult matchesGolden(const QImage& image, const QString& name);

// A day of `count` tiles as the runner makes them, with a pattern.
WallShareRenderer::WallComposition
dayOf(int count,
      PatternLabelCatalog::PatternCode::Kind pattern = PatternLabelCatalog::PatternCode::Kind::infoTaskCodom);
PendingMilestone milestoneOf(const MilestoneKind& kind);

class ShareTest : public UiTest {
protected:
    void SetUp() override;
    void TearDown() override;
};
