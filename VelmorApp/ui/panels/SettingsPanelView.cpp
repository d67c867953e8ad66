#include "SettingsPanelView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/InsetLineEdit.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/panels/AccessibilityPanelView.h"
#include "ui/panels/AcknowledgementsWindowController.h"
#include "ui/panels/DisclosureRowView.h"
#include "ui/panels/HotkeyRecorderControl.h"
#include "ui/panels/SettingsText.h"

#include "Platform/foundation/Localization.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/input/Pasteboard.h"
#include "Platform/workspace/Workspace.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "services/AuthManager.h"
#include "store/Database.h"
#include "transcript/CapturePauseManager.h"

#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using SettingsText::textFont;

namespace {

// The hot-key card and every card of rows: surface with a gray100 hairline, radius 8, a faint shadow.
void styleSettingsCard(QWidget* card) {
    Layer* layer = Layer::ensure(card);
    layer->setBorderWidth(1);
    layer->setCornerRadius(8);
    layer->setMasksToBounds(false);
    layer->setShadow(Layer::Shadow{Qt::black, 0.05, 2, QPointF(0, -1)});
    setAdaptiveColors(card, QuorrinBrand::surface(), QuorrinBrand::gray100());
    card->setFixedWidth(SettingsPanelView::columnWidth);
}

QVBoxLayout* stack(QWidget* owner, int spacing = 0) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Takes a button back to plain before another style is applied (the styles add, they do not clear).
void clearButtonStyle(BrandButton* button) {
    Layer* layer = Layer::ensure(button);
    layer->setShadow(std::nullopt);
    layer->setBorderWidth(0);
    layer->setCornerRadius(0);
    layer->setBackgroundColor(std::nullopt);
    button->setMinimumSize(0, 0);
}

// The wordmark at 14 px high (at most 110 wide), drawn at 60 % opacity; empty without the artwork.
QPixmap faintWordmark(qreal devicePixelRatio) {
    const std::optional<QImage> art = QuorrinBrand::bundleImage(QStringLiteral("wordmark"));
    if (!art || art->isNull())
        return {};
    const QSizeF points = QSizeF(art->size()) / std::max<qreal>(1, art->devicePixelRatio());
    QSizeF target = points.scaled(QSizeF(110, 14), Qt::KeepAspectRatio);
    const QSize pixels(int(std::ceil(target.width() * devicePixelRatio)),
                       int(std::ceil(target.height() * devicePixelRatio)));
    QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(0.6);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), *art);
    }
    canvas.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(canvas);
}

} // namespace

void SettingsPanelView::Services::useAccount(AuthManager& account) {
    isSignedIn = [&account] { return account.isSignedIn(); };
    user = [&account] { return account.user(); };
    startGoogleConsentSync = [&account] { account.startGoogleConsentSync(); };
    this->account = &account;
}

SettingsPanelView::SettingsPanelView(Services services, QWidget* parent)
    : QScrollArea(parent), services_(std::move(services)),
      store_(services_.store ? *services_.store : Database::shared()),
      config_(services_.config ? *services_.config : Config::shared()),
      analytics_(services_.analytics ? *services_.analytics : Analytics::shared()),
      capturePause_(services_.capturePause ? *services_.capturePause : CapturePauseManager::shared()),
      pasteboard_(services_.pasteboard ? *services_.pasteboard : Pasteboard::shared()) {
    if (!services_.now)
        services_.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!services_.openURL)
        services_.openURL = [](const QUrl& url) { return Workspace::current()->open(url); };
    // Alerts stand on their own while the page's window is hidden (a sign-out hides it), so the
    // outcome of an action that signed out still shows.
    const auto alertParent = [this]() -> QWidget* { return window()->isVisible() ? this : nullptr; };
    if (!services_.alert)
        services_.alert = [alertParent](const QString& title, const QString& text) {
            const std::unique_ptr<QWidget> box = makeAlertBox(title, text, {}, false);
            box->setParent(alertParent(), box->windowFlags());
            static_cast<QMessageBox*>(box.get())->exec();
        };
    if (!services_.choose)
        services_.choose = [alertParent](const QString& title, const QString& text,
                                         const QStringList& buttons) {
            const std::unique_ptr<QWidget> widget = makeAlertBox(title, text, buttons, false);
            auto* box = static_cast<QMessageBox*>(widget.get());
            box->setParent(alertParent(), box->windowFlags());
            box->exec();
            for (int i = 0; i < buttons.size(); ++i)
                if (box->clickedButton() && box->clickedButton()->text() == buttons[i])
                    return i;
            return -1;
        };
    if (!services_.runDialog)
        services_.runDialog = [](QDialog& dialog) { return dialog.exec(); };

    // The controls first, so every card, row and refresh step finds them.
    voicePopup_ = new BrandDropdown;
    voicePreview_ = new BrandLabel;
    hotkeyRecorder_ = new HotkeyRecorderControl;
    pausePopup_ = new BrandDropdown;
    accountLabel_ = new BrandLabel;
    accountButton_ = new BrandButton;
    shareDisplayNameField_ = new InsetLineEdit;
    accessibilityDisclosureContainer_ = new QWidget;
    rewriteHintToggle_ = new BrandSwitch;
    nextDraftNudgeToggle_ = new BrandSwitch;
    betaChannelToggle_ = new BrandSwitch;
    autoInstallToggle_ = new BrandSwitch;
    telemetryToggle_ = new BrandSwitch;
    adMeasurementToggle_ = new BrandSwitch;

    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);

    buildLayout();
    refreshFromConfig();

    // Each observer holds the page weakly; the tokens go with the page.
    QPointer<SettingsPanelView> self(this);
    NotificationCenter& center = NotificationCenter::shared();
    hotkeyObserver_ =
        center.addObserver(HotkeyManager::hotkeyRegistrationDidChange, [self](const Notification&) {
            if (self)
                self->hotkeyRecorder_->refresh();
        });
    accessibilitySummaryObserver_ =
        center.addObserver(AccessibilityPanelView::summaryDidChange, [self](const Notification&) {
            if (self)
                self->refreshAccessibilityDisclosure();
        });
    authObserver_ = center.addObserver(desktopAuthStateChanged, [self](const Notification&) {
        if (self)
            self->refreshAccountRow();
    });
}

SettingsPanelView::~SettingsPanelView() {
    NotificationCenter& center = NotificationCenter::shared();
    for (std::optional<quint64>* token : {&hotkeyObserver_, &accessibilitySummaryObserver_, &authObserver_})
        if (*token)
            center.removeObserver(**token);
}

QDateTime SettingsPanelView::now() const {
    return services_.now();
}

bool SettingsPanelView::signedIn() const {
    return services_.isSignedIn && services_.isSignedIn() && signedInUser().has_value();
}

std::optional<AuthUser> SettingsPanelView::signedInUser() const {
    return services_.user ? services_.user() : std::nullopt;
}

std::unique_ptr<QWidget> SettingsPanelView::makeAlertBox(const QString& title, const QString& text,
                                                         const QStringList& buttons, bool critical) {
    auto box = std::make_unique<QMessageBox>(critical ? QMessageBox::Critical : QMessageBox::Information,
                                             title, title, QMessageBox::NoButton);
    box->setInformativeText(text);
    if (buttons.isEmpty()) {
        box->setStandardButtons(QMessageBox::Ok);
    } else {
        for (int i = 0; i < buttons.size(); ++i) {
            QPushButton* b =
                box->addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
            if (i == 0)
                box->setDefaultButton(b);
        }
    }
    return box;
}

BrandButton* SettingsPanelView::rowButton(const QString& rowName) const {
    return rowButtons_.value(rowName, nullptr);
}

// ---- Layout ---------------------------------------------------------------------------------------

void SettingsPanelView::buildLayout() {
    document_ = new QWidget;
    document_->setAutoFillBackground(false);
    auto* documentLayout = new QVBoxLayout(document_);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->setSpacing(0);

    column_ = new QWidget(document_);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(20, 24, 20, 24);
    columnLayout_->setSpacing(16);
    columnLayout_->setSizeConstraint(QLayout::SetMinAndMaxSize);
    column_->setFixedWidth(columnWidth + 40);
    // Centred between stretches, not by alignment: an aligned item is asked its height for the whole
    // page's width, where the wrapping texts take fewer lines than in the column, and the column
    // then gets too little height for its cards (the account row's button cut short).
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    centred->addWidget(column_);
    centred->addStretch(1);
    documentLayout->addLayout(centred);
    documentLayout->addStretch(1);

    const auto add = [this](QWidget* card) {
        if (card)
            columnLayout_->addWidget(card, 0, Qt::AlignLeft);
    };
    add(hotkeyStatCard());
    add(accountCard());
    add(rowsCard(QStringLiteral("COACHING"), {voiceRegisterRow()}, voiceSampleHelperBlock()));
    add(rowsCard(QStringLiteral("SHARING"), {shareDisplayNameRow()}, nullptr));
    add(captureCard());
    add(rowsCard(QStringLiteral("UPDATES"),
                 {checkForUpdatesRow(), autoInstallRow(), betaChannelRow(), versionRow()}, nullptr));
    add(rowsCard(QStringLiteral("TELEMETRY"), {telemetryRow()}, nullptr));
    add(rowsCard(QStringLiteral("SUPPORT"), {emailSupportRow(), reportIssueRow()}, nullptr));
    add(rowsCard(QStringLiteral("ABOUT"),
                 {privacyChoicesRow(), privacyPolicyRow(), termsOfServiceRow(), acknowledgementsRow()},
                 nullptr));

    auto* accessibilityCard = new QWidget;
    accessibilityCard->setObjectName(QStringLiteral("accessibilityCard"));
    QuorrinBrand::styleCard(accessibilityCard, 8);
    accessibilityCard->setFixedWidth(columnWidth);
    accessibilityDisclosureContainer_->setParent(accessibilityCard);
    stack(accessibilityDisclosureContainer_);
    stack(accessibilityCard)->addWidget(accessibilityDisclosureContainer_);
    refreshAccessibilityDisclosure();
    add(accessibilityCard);

    add(dangerZoneCard());
    add(footerActionsRow());
    add(brandLinkFooter());

    setWidget(document_);
}

QWidget* SettingsPanelView::settingsRow(const QString& name, const QString& description, QWidget* control) {
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(name);
    if (!description.isEmpty() && control->accessibleDescription().isEmpty())
        control->setAccessibleDescription(description);

    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("settingsRow"));
    row->setProperty("rowName", name);
    row->setFixedWidth(columnWidth);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(10);

    auto* text = new QWidget(row);
    auto* textLayout = stack(text, 2);
    BrandLabel* nameLabel =
        SettingsText::wrapping(name, textFont(12), QuorrinBrand::textOnLight(), 2, 452, text);
    nameLabel->setObjectName(QStringLiteral("rowName"));
    textLayout->addWidget(nameLabel);
    if (!description.isEmpty()) {
        BrandLabel* descriptionLabel = SettingsText::wrapping(description, textFont(11, 400, true),
                                                              QuorrinBrand::gray500(), 0, 452, text);
        descriptionLabel->setObjectName(QStringLiteral("rowDescription"));
        textLayout->addWidget(descriptionLabel);
    }
    // The text gives way to the control.
    text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    control->setParent(row);
    layout->addWidget(control, 0, Qt::AlignVCenter | Qt::AlignRight);
    return row;
}

QWidget* SettingsPanelView::cardRowDivider() {
    auto* divider = new QWidget;
    divider->setObjectName(QStringLiteral("cardRowDivider"));
    divider->setFixedSize(columnWidth, 1);
    setAdaptiveColors(divider, QuorrinBrand::gray100(), std::nullopt);
    return divider;
}

QWidget* SettingsPanelView::rowsCard(const QString& eyebrow, const std::vector<QWidget*>& rows,
                                     QWidget* helperBlock) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("card"));
    card->setProperty("eyebrow", eyebrow);
    styleSettingsCard(card);
    QVBoxLayout* cardLayout = stack(card);

    auto* header = new QWidget(card);
    header->setFixedWidth(columnWidth);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(14, 6, 0, 2);
    BrandLabel* eyebrowLabel =
        SettingsText::label(eyebrow, textFont(10, 500), QuorrinBrand::primaryHover(), header);
    eyebrowLabel->setObjectName(QStringLiteral("eyebrow"));
    headerLayout->addWidget(eyebrowLabel);
    headerLayout->addStretch(1);
    cardLayout->addWidget(header);

    auto* body = new QWidget(card);
    body->setObjectName(QStringLiteral("cardBody"));
    QVBoxLayout* bodyLayout = stack(body);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            bodyLayout->addWidget(cardRowDivider());
        bodyLayout->addWidget(rows[i]);
    }
    if (helperBlock) {
        bodyLayout->addWidget(cardRowDivider());
        bodyLayout->addWidget(helperBlock);
    }
    cardLayout->addWidget(body);
    return card;
}

QWidget* SettingsPanelView::disclosureRow(const QString& name, const QString& value,
                                          std::function<void()> onTap) {
    auto* row = new DisclosureRowView;
    row->setObjectName(QStringLiteral("disclosureRow"));
    row->onTap = std::move(onTap);
    Layer::ensure(row);
    row->setFixedWidth(columnWidth);
    row->setAccessibleName(name);
    row->setAccessibleDescription(value);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(6);
    BrandLabel* nameLabel = SettingsText::label(name, textFont(12), QuorrinBrand::textOnLight(), row);
    nameLabel->setObjectName(QStringLiteral("rowName"));
    layout->addWidget(nameLabel);
    layout->addStretch(1);
    BrandLabel* valueLabel = SettingsText::label(value, textFont(11), QuorrinBrand::gray500(), row);
    valueLabel->setObjectName(QStringLiteral("disclosureValue"));
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valueLabel->setMaximumLines(1);
    layout->addWidget(valueLabel);
    layout->addWidget(
        SettingsText::label(QStringLiteral("\u203A"), textFont(12), QuorrinBrand::gray500(), row));
    return row;
}

void SettingsPanelView::sizeDropdown(BrandDropdown* dropdown) {
    dropdown->label()->setFont(textFont(11));
    dropdown->setFixedHeight(24);
    // The label lays out again in the new font.
    dropdown->setItems(dropdown->items(), dropdown->selectedIndex());
    // As wide as its widest entry (at most 110), so a new selection neither cuts its title short
    // nor moves the control.
    // (Titles are measured unrounded: one a fraction too wide for its pixels is cut.)
    const QFontMetrics metrics(dropdown->label()->font());
    const QFontMetricsF exact(dropdown->label()->font());
    qreal widest = 0;
    for (const BrandDropdown::Item& item : dropdown->items())
        widest = std::max(widest, exact.horizontalAdvance(item.title));
    const int padding = dropdown->sizeHint().width() - metrics.horizontalAdvance(dropdown->title());
    dropdown->setFixedWidth(std::min(110, int(std::ceil(widest)) + 1 + padding));
}

void SettingsPanelView::sizeTextField(InsetLineEdit* field) {
    field->setFont(textFont(12));
    field->setFixedWidth(110);
    field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

BrandButton* SettingsPanelView::actionButton(const QString& title, std::function<void()> action) {
    auto* button = new BrandButton(title);
    QuorrinBrand::styleGhostButton(button, QuorrinBrand::primary());
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    return button;
}

QWidget* SettingsPanelView::linkRow(const QString& name, const QString& buttonTitle, const QString& tooltip,
                                    std::function<void()> action) {
    BrandButton* button = actionButton(buttonTitle, std::move(action));
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
    rowButtons_.insert(name, button);
    return settingsRow(name, QString(), button);
}

QWidget* SettingsPanelView::versionRow() {
    const QString version =
        services_.currentVersionDisplay ? services_.currentVersionDisplay() : QStringLiteral("?");
    // Never scaled: the version reads as a code.
    BrandLabel* label =
        SettingsText::label(version, QuorrinBrand::monospacedFont(11), QuorrinBrand::gray500(), nullptr);
    label->setObjectName(QStringLiteral("versionLabel"));
    return settingsRow(QStringLiteral("Current version"), QString(), label);
}

QWidget* SettingsPanelView::footerActionsRow() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("footerActionsRow"));
    row->setFixedWidth(columnWidth);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 2, 14, 2);
    layout->setSpacing(12);
    layout->addStretch(1);
    quitButton_ = new BrandButton(
        L10n::text("settings.quit", "Quit Pondrel", "Settings footer button that quits the app"), row);
    QuorrinBrand::styleSecondaryButton(quitButton_, 32);
    connect(quitButton_, &QAbstractButton::clicked, this, [this] {
        if (services_.quit)
            services_.quit();
    });
    layout->addWidget(quitButton_, 0, Qt::AlignVCenter);
    return row;
}

QWidget* SettingsPanelView::brandLinkFooter() {
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("brandLinkFooter"));
    footer->setFixedWidth(columnWidth);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(14, 4, 0, 4);
    auto* wordmark = new QLabel(footer);
    wordmark->setObjectName(QStringLiteral("wordmark"));
    const QPixmap picture = faintWordmark(std::max<qreal>(2, devicePixelRatioF()));
    if (!picture.isNull())
        wordmark->setPixmap(picture);
    wordmark->setFixedHeight(14);
    layout->addWidget(wordmark);
    layout->addStretch(1);
    return footer;
}

// ---- Cards ----------------------------------------------------------------------------------------

QWidget* SettingsPanelView::hotkeyStatCard() {
    QPointer<SettingsPanelView> self(this);
    hotkeyRecorder_->onChange = [self] {
        if (self)
            self->hotkeyRecorder_->refresh();
    };
    hotkeyRecorder_->refresh();

    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("hotkeyCard"));
    styleSettingsCard(card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(SettingsText::label(QStringLiteral("Summon hotkey"), textFont(10, 500),
                                        QuorrinBrand::gray500(), card));
    hotkeyRecorder_->setParent(card);
    left->addWidget(hotkeyRecorder_, 0, Qt::AlignLeft);
    left->addWidget(SettingsText::label(QStringLiteral("Click to change"), textFont(10, 500),
                                        QuorrinBrand::gray500(), card));
    row->addLayout(left);
    row->addStretch(1);

    // Read once: the count shows the page's first opening.
    const int count = store_.countHotkeyRewritesToday();
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    hotkeyCount_ =
        SettingsText::label(QString::number(count), textFont(22, 600), QuorrinBrand::primaryHover(), card);
    hotkeyCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hotkeyCountCaption_ =
        SettingsText::label(count == 1 ? QStringLiteral("rewrite today") : QStringLiteral("rewrites today"),
                            textFont(11, 400, true), QuorrinBrand::gray500(), card);
    hotkeyCountCaption_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(hotkeyCount_, 0, Qt::AlignRight);
    right->addWidget(hotkeyCountCaption_, 0, Qt::AlignRight);
    row->addLayout(right);
    return card;
}

QWidget* SettingsPanelView::accountStatusRow() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("accountStatusRow"));
    row->setFixedWidth(columnWidth);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 4, 14, 4);
    accountLabel_->setParent(row);
    layout->addWidget(accountLabel_, 1);
    return row;
}

QWidget* SettingsPanelView::accountCard() {
    accountLabel_->setMaximumLines(1);
    accountLabel_->setObjectName(QStringLiteral("accountLabel"));
    connect(accountButton_, &QAbstractButton::clicked, this, [this] { accountButtonTapped(); });
    refreshAccountRow();

    std::vector<QWidget*> rows{
        settingsRow(QStringLiteral("Pondrel account"), QString(), accountButton_),
        accountStatusRow(),
        settingsRow(QStringLiteral("Profile"), QString(),
                    actionButton(QStringLiteral("Edit"), [this] { editProfileTapped(); })),
        settingsRow(QStringLiteral("Password"), QString(),
                    actionButton(QStringLiteral("Change"), [this] { changePasswordTapped(); })),
    };
    // Decided once: a later sign-in or verification leaves the row where it is.
    const std::optional<AuthUser> user = signedInUser();
    if (!signedIn() || !user->emailVerified.value_or(false))
        rows.push_back(
            settingsRow(QStringLiteral("Email verification"), QString(),
                        actionButton(QStringLiteral("Send"), [this] { resendVerificationTapped(); })));
    return rowsCard(QStringLiteral("ACCOUNT"), rows, nullptr);
}

QWidget* SettingsPanelView::captureCard() {
    std::vector<QWidget*> rows{captureModeRow()};
    if (config_.promptWidgetEnabled()) {
        rows.push_back(rewriteHintRow());
        rows.push_back(nextDraftNudgeRow());
    }
    return rowsCard(QStringLiteral("CAPTURE"), rows, nullptr);
}

// ---- Refresh --------------------------------------------------------------------------------------

void SettingsPanelView::refresh() {
    refreshFromConfig();
    pausePopup_->selectIndex(capturePause_.isPaused(now()) ? 1 : 0);
    hotkeyRecorder_->refresh();
    refreshAccessibilityDisclosure();
    refreshAccountRow();
}

void SettingsPanelView::refreshFromConfig() {
    const QString voice = toString(config_.coachingVoice());
    for (int i = 0; i < int(voicePopup_->items().size()); ++i)
        if (voicePopup_->items()[std::size_t(i)].value.toString() == voice)
            voicePopup_->selectIndex(i);
    voicePreview_->setText(voiceSample(voice), textFont(11, 400, true), QuorrinBrand::textMuted());
    shareDisplayNameField_->setText(config_.shareDisplayName().value_or(QString()));
}

void SettingsPanelView::refreshAccessibilityDisclosure() {
    QLayout* layout = accessibilityDisclosureContainer_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Later: the row may be the one whose press led here.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    QPointer<SettingsPanelView> self(this);
    QWidget* row =
        disclosureRow(QStringLiteral("Accessibility"), AccessibilityPanelView::currentSummary(), [self] {
            if (self && self->onAccessibilityTapped)
                self->onAccessibilityTapped();
        });
    const QStringList lines{
        QStringLiteral("With accessibility enabled, Quorrin reads:"),
        QStringLiteral("  \u2022 The text of the field you're actively editing"),
        QStringLiteral("  \u2022 The bundle ID of the app you're in (e.g., Mail, Notes)"),
        QStringLiteral("  \u2022 A timestamp; for browsers, optionally the page URL"),
        QString(),
        QStringLiteral("Quorrin never reads:"),
        QStringLiteral("  \u2022 Window titles, other apps' content, or unfocused text"),
        QStringLiteral(
            "  \u2022 Your screen, clipboard, selections, or keystrokes outside the focused field"),
        QStringLiteral("  \u2022 Screenshots"),
        QString(),
        QStringLiteral(
            "Before any text leaves your computer, it's redacted on-device (API keys, tokens, emails, "
            "phone numbers, names). Only anonymized/redacted text is sent to the Quorrin API for "
            "account-enabled coaching. Turn it off anytime in your desktop's accessibility settings."),
    };
    static const QByteArray englishTooltip = lines.join(QLatin1Char('\n')).toUtf8();
    row->setToolTip(
        L10n::text("settings.accessibility.tooltip", englishTooltip.constData(),
                   "Tooltip on the Accessibility row of Settings: what the app reads and never reads"));
    row->setParent(accessibilityDisclosureContainer_);
    layout->addWidget(row);
    row->show();
}

void SettingsPanelView::refreshAccountRow() {
    const std::optional<AuthUser> user = signedInUser();
    clearButtonStyle(accountButton_);
    if (signedIn()) {
        accountLabel_->setText(user->email, textFont(11), QuorrinBrand::gray500());
        accountButton_->setText(QStringLiteral("Sign out"));
        QuorrinBrand::styleGhostButton(accountButton_, QuorrinBrand::danger());
    } else {
        accountLabel_->setText(QStringLiteral("Not signed in"), textFont(11), QuorrinBrand::gray500());
        accountButton_->setText(QStringLiteral("Sign in"));
        QuorrinBrand::stylePrimaryButton(accountButton_, 32);
    }
    accountButton_->updateGeometry();
}
