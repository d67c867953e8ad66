#include "ui/mainwindow/SidebarViewController.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/ClickableChip.h"
#include "ui/mainwindow/SidebarDividerCell.h"
#include "ui/mainwindow/SidebarItemCell.h"
#include "ui/mainwindow/TintedSymbol.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using namespace QuorrinBrand;

namespace {

BrandColor withAlpha(const BrandColor& color, double alpha) {
    BrandColor out = color;
    out.light.setAlphaF(float(out.light.alphaF() * alpha));
    out.dark.setAlphaF(float(out.dark.alphaF() * alpha));
    return out;
}

// A symbol drawn at a fixed size in one tint (the chip's chevron).
class SymbolView : public QWidget {
public:
    SymbolView(const QString& name, double side, BrandColor tint, QWidget* parent)
        : QWidget(parent), symbol_(name, side), tint_(tint) {
        setFixedSize(int(side), int(side));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor tint = tint_.resolve(AppAppearance::effectiveAppearance(this));
        if (const auto image = symbol_.image(tint, devicePixelRatioF())) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(rect()), *image);
        }
    }

private:
    TintedSymbol symbol_;
    BrandColor tint_;
};

// The brand mark, scaled to fit its square.
class MarkView : public QWidget {
public:
    MarkView(std::optional<QImage> image, int side, QWidget* parent)
        : QWidget(parent), image_(std::move(image)) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!image_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF fitted = QSizeF(image_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        painter.drawImage(
            QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted),
            *image_);
    }

private:
    std::optional<QImage> image_;
};

} // namespace

const std::array<SidebarViewController::Row, 10>& SidebarViewController::rows() {
    static const std::array<Row, 10> table{{
        {MainWindowSection::dailyRecap, "square.grid.3x3"},
        {MainWindowSection::weekly, "calendar"},
        {MainWindowSection::thinkingLab, "flask"},
        {MainWindowSection::measures, "chart.bar"},
        {std::nullopt, nullptr},
        {MainWindowSection::log, "list.bullet"},
        {MainWindowSection::rewrites, "wand.and.sparkles"},
        {std::nullopt, nullptr},
        {MainWindowSection::settings, "gearshape"},
        {MainWindowSection::feedback, "text.bubble"},
    }};
    return table;
}

SidebarViewController::SidebarViewController(QWidget* parent) : QWidget(parent) {
    setFixedWidth(columnWidth);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Sections"));
    setAdaptiveColors(this, gray50(), std::nullopt);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 14, 0, 0);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 0, 0);
    header->setSpacing(10);
    auto* mark = new MarkView(bundleImage(QStringLiteral("brain-color")), 24, this);
    headerLabel_ = new BrandLabel(QStringLiteral("Pondrel"), systemFont(scaled(15), 600), slateNavy(), this);
    header->addWidget(mark, 0, Qt::AlignVCenter);
    header->addWidget(headerLabel_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    root->addLayout(header);
    root->addSpacing(12);

    auto* list = new QVBoxLayout;
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    for (size_t i = 0; i < rows().size(); ++i) {
        const Row& row = rows()[i];
        if (!row.section) {
            rowWidgets_[i] = new SidebarDividerCell(this);
        } else {
            auto* cell = new SidebarItemCell(*row.section, QString::fromLatin1(row.symbol), this);
            const int index = int(i);
            connect(cell, &QAbstractButton::clicked, this, [this, index] {
                setFocus(Qt::MouseFocusReason);
                setSelectedRow(index, true);
            });
            rowWidgets_[i] = cell;
        }
        list->addWidget(rowWidgets_[i]);
    }
    root->addLayout(list);
    root->addStretch(1);
    root->addSpacing(4);
    buildChip();
    root->addWidget(chip_);

    // Today is selected from the start, unreported.
    select(MainWindowSection::dailyRecap);
}

void SidebarViewController::buildChip() {
    chip_ = new ClickableChip(this);
    chip_->setAccessibleName(QStringLiteral("Account"));
    chip_->onClick = [this] { accountChipTapped(); };

    auto* avatar = new QWidget(chip_);
    avatar->setFixedSize(28, 28);
    Layer::ensure(avatar)->setCornerRadius(14);
    setAdaptiveColors(avatar, primary(), std::nullopt);
    chipInitial_ = new BrandLabel(avatar);
    chipInitial_->setAlignment(Qt::AlignCenter);
    auto* avatarLayout = new QVBoxLayout(avatar);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    avatarLayout->addWidget(chipInitial_);

    chipName_ = new BrandLabel(chip_);
    auto* chevron = new SymbolView(QStringLiteral("chevron.up"), 10, withAlpha(slateNavy(), 0.4), chip_);
    chevron->setAccessibleName(QStringLiteral("Account menu"));

    auto* row = new QHBoxLayout(chip_);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(0);
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(chipName_, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    row->addStretch(1);
    row->addSpacing(10);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    for (QWidget* child : chip_->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Until the sidebar is shown the name is the fallback.
    const QString name = displayName(std::nullopt);
    chipName_->setText(name, systemFont(scaled(13)), withAlpha(slateNavy(), 0.9));
    chipInitial_->setText(initial(name), systemFont(scaled(11), 500), BrandColor::fixed(Qt::white));
}

void SidebarViewController::setUserReader(std::function<std::optional<AuthUser>()> reader) {
    userReader_ = std::move(reader);
}

void SidebarViewController::loadAccount() {
    if (accountLoaded_)
        return;
    accountLoaded_ = true;
    const QString name = displayName(userReader_ ? userReader_() : std::nullopt);
    chipName_->setText(name, systemFont(scaled(13)), withAlpha(slateNavy(), 0.9));
    chipInitial_->setText(initial(name), systemFont(scaled(11), 500), BrandColor::fixed(Qt::white));
}

void SidebarViewController::showEvent(QShowEvent* event) {
    loadAccount();
    QWidget::showEvent(event);
}

QString SidebarViewController::chipName() const {
    return chipName_->text();
}

QString SidebarViewController::chipInitial() const {
    return chipInitial_->text();
}

QString SidebarViewController::displayName(const std::optional<AuthUser>& user) {
    if (!user)
        return QStringLiteral("You");
    if (user->firstName && !user->firstName->isEmpty())
        return *user->firstName;
    if (user->displayName) {
        const QStringList words = user->displayName->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            return words.front();
    }
    return QStringLiteral("You");
}

QString SidebarViewController::initial(const QString& name) {
    if (name.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

SidebarItemCell* SidebarViewController::cell(int index) const {
    if (index < 0 || index >= int(rowWidgets_.size()))
        return nullptr;
    return qobject_cast<SidebarItemCell*>(rowWidgets_[size_t(index)]);
}

void SidebarViewController::select(MainWindowSection section) {
    for (size_t i = 0; i < rows().size(); ++i)
        if (rows()[i].section == section)
            return setSelectedRow(int(i), false);
    setSelectedRow(std::nullopt, false);
}

void SidebarViewController::setSelectedRow(std::optional<int> row, bool report) {
    if (row && !cell(*row))
        return; // dividers are never selected
    // A click on the row already selected changes nothing and reports nothing.
    if (row == selected_)
        return;
    if (selected_)
        cell(*selected_)->setSelectedState(false);
    selected_ = row;
    if (selected_)
        cell(*selected_)->setSelectedState(true);
    if (report && selected_ && onSelect)
        onSelect(*rows()[size_t(*selected_)].section);
}

void SidebarViewController::keyPressEvent(QKeyEvent* event) {
    const int step = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
    if (step == 0)
        return QWidget::keyPressEvent(event);
    event->accept();
    int row = selected_.value_or(step > 0 ? -1 : int(rows().size()));
    for (row += step; row >= 0 && row < int(rows().size()); row += step)
        if (cell(row))
            return setSelectedRow(row, true);
}

void SidebarViewController::accountChipTapped() {
    select(MainWindowSection::settings);
    if (onSelect)
        onSelect(MainWindowSection::settings);
}
