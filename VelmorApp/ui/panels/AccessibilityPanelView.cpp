#include "AccessibilityPanelView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/panels/SettingsText.h"

#include "Platform/appearance/Appearance.h"
#include "Platform/foundation/Localization.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/workspace/Workspace.h"
#include "core/AppAccessibility.h"
#include "core/Config.h"
#include "core/Logger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using SettingsText::textFont;

namespace {

constexpr int cardWidth = 320;
constexpr int rowWidth = 292;

bool increaseContrastInEffect() {
    return Config::effectiveSetting(Config::shared().increaseContrastOverride(),
                                    Appearance::shared()->increaseContrast());
}

void selectValue(BrandDropdown* popup, const QString& raw) {
    int index = 0;
    for (int i = 0; i < int(popup->items().size()); ++i)
        if (popup->items()[std::size_t(i)].value.toString() == raw)
            index = i;
    popup->selectIndex(index);
}

void noticeChange(bool accessibilityChanged, const QPointer<AccessibilityPanelView>& panel) {
    if (accessibilityChanged)
        NotificationCenter::shared().post(AppAccessibility::didChange());
    if (panel)
        NotificationCenter::shared().post(AccessibilityPanelView::summaryDidChange);
}

} // namespace

QString AccessibilityPanelView::currentSummary() {
    const Config& config = Config::shared();
    const bool custom = config.reduceMotionOverride() != Config::A11yOverride::system ||
                        config.increaseContrastOverride() != Config::A11yOverride::system ||
                        config.textScaleOverride() != Config::TextScaleOverride::default_ ||
                        !config.accessibilityAnnouncementsEnabled();
    return custom ? QStringLiteral("Custom") : QStringLiteral("System");
}

AccessibilityPanelView::AccessibilityPanelView(std::function<bool(const QUrl&)> openURL, QWidget* parent)
    : QWidget(parent), openURL_(std::move(openURL)) {
    if (!openURL_)
        openURL_ = [](const QUrl& url) { return Workspace::current()->open(url); };
    setObjectName(QStringLiteral("accessibilityPanel"));

    const std::vector<BrandDropdown::Item> overrides{
        {QStringLiteral("System"), QStringLiteral("system")},
        {QStringLiteral("Always on"), QStringLiteral("alwaysOn")},
        {QStringLiteral("Off"), QStringLiteral("alwaysOff")}};
    const std::vector<BrandDropdown::Item> sizes{{QStringLiteral("Default"), QStringLiteral("default")},
                                                 {QStringLiteral("Larger"), QStringLiteral("larger")},
                                                 {QStringLiteral("Largest"), QStringLiteral("largest")}};
    QPointer<AccessibilityPanelView> self(this);
    const auto makePopup = [&](const std::vector<BrandDropdown::Item>& items,
                               std::function<bool(const QString&)> store) {
        auto* popup = new BrandDropdown;
        popup->setItems(items, 0);
        popup->label()->setFont(textFont(12));
        popup->setItems(popup->items(), 0);
        popup->setFixedSize(110, 24);
        popup->onChange = [self, store = std::move(store)](int, std::optional<QVariant> value) {
            if (!value || !store(value->toString()))
                return;
            noticeChange(true, self);
        };
        return popup;
    };
    motionPopup_ = makePopup(overrides, [](const QString& raw) {
        const auto value = Config::a11yOverrideFromString(raw);
        if (value)
            Config::shared().setReduceMotionOverride(*value);
        return value.has_value();
    });
    contrastPopup_ = makePopup(overrides, [](const QString& raw) {
        const auto value = Config::a11yOverrideFromString(raw);
        if (value)
            Config::shared().setIncreaseContrastOverride(*value);
        return value.has_value();
    });
    textSizePopup_ = makePopup(sizes, [](const QString& raw) {
        const auto value = Config::textScaleOverrideFromString(raw);
        if (value)
            Config::shared().setTextScaleOverride(*value);
        return value.has_value();
    });
    announcementsSwitch_ = new BrandSwitch;
    connect(announcementsSwitch_, &BrandSwitch::activated, this,
            &AccessibilityPanelView::announcementsToggled);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 28, 20, 14);
    stack->setSpacing(12);

    // Header: back, a spacer, the page's name.
    auto* header = new QWidget(this);
    header->setFixedWidth(cardWidth);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    backButton_ = new BrandButton(
        L10n::text("measure.back", "\u2039  Back",
                   "Back button on the measure detail panel \u2014 returns to the main popover"),
        header);
    QuorrinBrand::styleGhostButton(backButton_, QuorrinBrand::textMuted());
    backButton_->setFont(textFont(13));
    backButton_->setAccessibleName(QStringLiteral("Back to Settings"));
    connect(backButton_, &QAbstractButton::clicked, this, &AccessibilityPanelView::backTapped);
    headerRow->addWidget(backButton_);
    headerRow->addStretch(1);
    headerRow->addWidget(SettingsText::label(QStringLiteral("Accessibility"), textFont(11, 500),
                                             QuorrinBrand::gray500(), header));
    stack->addWidget(header, 0, Qt::AlignLeft);

    stack->addWidget(
        card(QStringLiteral("DISPLAY"),
             {labeledRow(QStringLiteral("Reduce motion"),
                         QStringLiteral("Stop ambient animations and shimmers."), motionPopup_),
              separator(),
              labeledRow(QStringLiteral("Increase contrast"),
                         QStringLiteral("Bolder borders, darker secondary text."), contrastPopup_),
              separator(),
              labeledRow(QStringLiteral("Text size"),
                         QStringLiteral("Scale body, label, and button text. Cards reflow."),
                         textSizePopup_)}),
        0, Qt::AlignLeft);
    stack->addWidget(card(QStringLiteral("SCREEN READER"),
                          {labeledRow(QStringLiteral("Announce state changes"),
                                      QStringLiteral("Speak capture pause/resume and rewrite confirmations."),
                                      announcementsSwitch_)}),
                     0, Qt::AlignLeft);

    auto* linkBox = new QWidget(this);
    linkBox->setFixedWidth(cardWidth);
    auto* linkRow = new QHBoxLayout(linkBox);
    linkRow->setContentsMargins(14, 0, 0, 0);
    settingsLink_ =
        new BrandButton(L10n::text("ax.openSettings", "Open Accessibility Settings\u2026",
                                   "Settings button \u2014 opens the desktop's accessibility settings"),
                        linkBox);
    QuorrinBrand::styleGhostButton(settingsLink_, QuorrinBrand::primary());
    settingsLink_->setFont(textFont(13));
    settingsLink_->setAccessibleName(L10n::text("ax.openSettings.a11y",
                                                "Open the desktop's accessibility settings",
                                                "Accessibility label on the open-settings button"));
    connect(settingsLink_, &QAbstractButton::clicked, this, &AccessibilityPanelView::openSystemSettings);
    linkRow->addWidget(settingsLink_);
    linkRow->addStretch(1);
    stack->addWidget(linkBox, 0, Qt::AlignLeft);
    stack->addStretch(1);

    refreshFromConfig();
}

QWidget* AccessibilityPanelView::separator() {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("separator"));
    line->setFixedSize(rowWidth - 28, 1);
    setAdaptiveColors(line, QuorrinBrand::gray200(), std::nullopt);
    return line;
}

QWidget* AccessibilityPanelView::card(const QString& eyebrow, const std::vector<QWidget*>& items) {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("card"));
    box->setProperty("eyebrow", eyebrow);
    QuorrinBrand::styleCard(box, 8);
    box->setFixedWidth(cardWidth);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(SettingsText::label(eyebrow, textFont(11, 500), QuorrinBrand::primaryHover(), box));
    for (QWidget* item : items) {
        item->setParent(box);
        column->addWidget(item);
    }
    return box;
}

QWidget* AccessibilityPanelView::labeledRow(const QString& name, const QString& description,
                                            QWidget* control) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("labeledRow"));
    row->setProperty("rowName", name);
    row->setFixedWidth(rowWidth);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* labels = new QWidget(row);
    auto* labelStack = new QVBoxLayout(labels);
    labelStack->setContentsMargins(0, 0, 0, 0);
    labelStack->setSpacing(2);
    BrandLabel* nameLabel =
        SettingsText::wrapping(name, textFont(13), QuorrinBrand::textOnLight(), 2, 172, labels);
    nameLabel->setObjectName(QStringLiteral("rowName"));
    labelStack->addWidget(nameLabel);
    BrandLabel* descriptionLabel = SettingsText::wrapping(
        description, textFont(13, 400, true),
        increaseContrastInEffect() ? QuorrinBrand::textOnLight() : QuorrinBrand::textMuted(), 0, 172, labels);
    descriptionLabel->setObjectName(QStringLiteral("rowDescription"));
    // As tall as their rows at that width: a larger text size wraps them further.
    for (BrandLabel* label : {nameLabel, descriptionLabel}) {
        label->setFixedWidth(172);
        label->setMinimumHeight(label->heightForWidth(172));
    }
    labelStack->addWidget(descriptionLabel);
    layout->addWidget(labels, 1);
    control->setParent(row);
    layout->addWidget(control, 0, Qt::AlignVCenter | Qt::AlignRight);
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(name);
    if (control->accessibleDescription().isEmpty())
        control->setAccessibleDescription(description);
    return row;
}

void AccessibilityPanelView::refreshFromConfig() {
    const Config& config = Config::shared();
    selectValue(motionPopup_, Config::toString(config.reduceMotionOverride()));
    selectValue(contrastPopup_, Config::toString(config.increaseContrastOverride()));
    selectValue(textSizePopup_, Config::toString(config.textScaleOverride()));
    announcementsSwitch_->setOn(config.accessibilityAnnouncementsEnabled());
    // Built already in place: no slide when the page first shows.
    if (QVariantAnimation* slide = announcementsSwitch_->animation())
        slide->setCurrentTime(slide->duration());
}

void AccessibilityPanelView::announcementsToggled() {
    // Only stored: nothing is spoken on this desktop yet.
    UserDefaults::standard().set(QStringLiteral("a11y.announcementsEnabled"), announcementsSwitch_->isOn());
    NotificationCenter::shared().post(summaryDidChange);
}

void AccessibilityPanelView::backTapped() {
    if (onBack)
        onBack();
}

void AccessibilityPanelView::openSystemSettings() {
    if (!openURL_(QUrl(Workspace::accessibilitySettingsURL)))
        Logger::log(QStringLiteral("settings: the desktop's accessibility settings could not be opened"));
}
