#include "ui/onboarding/LauncherOfferWindow.h"

#include "transcript/ChromiumLaunchers.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/onboarding/LauncherRows.h"
#include "ui/onboarding/OnboardingStyle.h"

#include <QHideEvent>
#include <QVBoxLayout>

#include <utility>

using namespace OnboardingStyle;

LauncherOfferWindow::LauncherOfferWindow(std::shared_ptr<ChromiumLaunchers> launchers, QWidget* parent)
    : CloseOnCommandWWindow(parent), launchers_(std::move(launchers)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(title);
    setAccessibleName(title);
    setAdaptiveColors(this, QuorrinBrand::surface(), std::nullopt);
    Layer::ensure(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(28, 24, 28, 24);
    root->setSpacing(14);
    // The window follows its rows: one row or three, no empty space and no clipping.
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->addWidget(label(title, brandFont(17, 600), QuorrinBrand::textOnLight(), 480, 2));
}

LauncherOfferWindow::~LauncherOfferWindow() = default;

bool LauncherOfferWindow::offer() {
    if (!launchers_)
        return false;
    offered_ = true;
    if (rows_) {
        rows_->rescan();
        return true;
    }
    // The rows scan as they are made.
    rows_ = new LauncherRows(launchers_);
    LauncherRows* rows = rows_;
    connect(rows, &LauncherRows::scanned, this, [this, rows] { scanned(rows); });
    layout()->addWidget(rows);
    return true;
}

void LauncherOfferWindow::scanned(LauncherRows* rows) {
    if (rows != rows_)
        return; // rows of a closed offer, on their way out
    const bool found = !rows->rowTexts().isEmpty();
    const bool bringForward = found && offered_;
    offered_ = false;
    if (!found)
        hide();
    else if (bringForward) {
        show();
        raise();
        activateWindow();
    }
    emit settled();
}

void LauncherOfferWindow::hideEvent(QHideEvent* event) {
    CloseOnCommandWWindow::hideEvent(event);
    // Closed: its rows stop rescanning; the next offer starts afresh.
    if (rows_ && !event->spontaneous()) {
        std::exchange(rows_, nullptr)->deleteLater();
        offered_ = false;
    }
}
