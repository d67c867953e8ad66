#include "ui/onboarding/AspirationScreen.h"

#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/onboarding/AspirationOptionButton.h"
#include "ui/onboarding/OnboardingStyle.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

AspirationScreen::AspirationScreen(QWidget* parent) : QWidget(parent) {
    using namespace OnboardingStyle;
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* icon = new QLabel;
    icon->setFixedSize(56, 56);
    if (const auto image = QuorrinBrand::bundleImage(QStringLiteral("brain-color"))) {
        const qreal dpr = devicePixelRatioF();
        QPixmap pixmap = QPixmap::fromImage(*image).scaled(56 * dpr, 56 * dpr, Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(dpr);
        icon->setPixmap(pixmap);
    }
    stack->addWidget(icon);
    stack->addSpacing(8);
    stack->addWidget(label(QStringLiteral("Anyone can use AI. Few think well with it."), brandFont(22, 600),
                           QuorrinBrand::textOnLight(), 480, 2));
    stack->addSpacing(6);
    stack->addWidget(label(QStringLiteral("How can Quorrin Pondrel help you do your best thinking?"),
                           brandFont(13), QuorrinBrand::textMuted(), 480, 2));
    stack->addSpacing(16);

    auto* options = new QVBoxLayout;
    options->setSpacing(10);
    for (const auto& option : OnboardingContent::aspirationOptions()) {
        auto* button = new AspirationOptionButton(option);
        connect(button, &QAbstractButton::clicked, this, [this, lens = option.lens] {
            if (onChosen)
                onChosen(lens, OnboardingFlow::LensChoice::explicitly);
        });
        options->addWidget(button);
        options_.push_back(button);
    }
    stack->addLayout(options);
    stack->addSpacing(12);

    notSure_ = new BrandButton(QStringLiteral("Not sure yet — show me →"));
    QuorrinBrand::styleGhostButton(notSure_, QuorrinBrand::primary());
    connect(notSure_, &QAbstractButton::clicked, this, [this] {
        if (onChosen)
            onChosen(OnboardingLens::breadth, OnboardingFlow::LensChoice::skipped);
    });
    stack->addWidget(notSure_, 0, Qt::AlignLeft);
    stack->addStretch(1);
}
