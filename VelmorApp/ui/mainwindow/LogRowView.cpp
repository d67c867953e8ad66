#include "ui/mainwindow/LogRowView.h"

#include "Platform/foundation/Localization.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/SymbolButton.h"

#include <QLabel>
#include <QPainter>

LogRowView::LogRowView(TodayLogEntry entry, QStringList rows, const LogRowPainter::Fonts& fonts,
                       QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), rows_(std::move(rows)), fonts_(fonts) {
    setAttribute(Qt::WA_Hover);
    promptLabel_ = new QLabel(this);
    promptLabel_->setTextFormat(Qt::PlainText);
    promptLabel_->setText(rows_.join(QLatin1Char('\n')));
    promptLabel_->setFont(fonts_.prompt);
    promptLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    promptLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    promptLabel_->setContentsMargins(0, 0, 0, 0);
    promptLabel_->setMargin(0);
    promptLabel_->setIndent(0);
    setAdaptiveTextColor(promptLabel_, QuorrinBrand::textOnLight());

    const QString forget =
        L10n::text("log.row.forget", "Forget this prompt",
                   "Accessibility label / tooltip on the per-row delete button in today's log");
    deleteButton_ = new SymbolButton(QStringLiteral("xmark.circle"), 11, QuorrinBrand::gray500(),
                                     QStringLiteral("\u00D7"), QuorrinBrand::systemFont(12),
                                     QSize(LogRowPainter::deleteSize, LogRowPainter::deleteSize), this);
    deleteButton_->setToolTip(forget);
    deleteButton_->setAccessibleName(forget);
    deleteButton_->hide();
    connect(deleteButton_, &QAbstractButton::clicked, this, [this] { forgetTapped(); });
}

void LogRowView::setHovered(bool hovered) {
    hovered_ = hovered;
    deleteButton_->setVisible(hovered);
    update();
}

void LogRowView::forgetTapped() {
    if (onForget)
        onForget(entry_.id);
}

void LogRowView::enterEvent(QEnterEvent*) {
    setHovered(true);
}

void LogRowView::leaveEvent(QEvent*) {
    setHovered(false);
}

void LogRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    LogRowPainter::paintPrompt(painter, rect(), entry_, rows_, fonts_,
                               AppAppearance::effectiveAppearance(this), hovered_, false);
}

std::vector<PaintedText> LogRowView::paintedTexts() const {
    return LogRowPainter::promptTexts(rect(), entry_, rows_, fonts_, AppAppearance::effectiveAppearance(this),
                                      false);
}

void LogRowView::resizeEvent(QResizeEvent*) {
    const QRect text = LogRowPainter::textRect(rect(), int(rows_.size()), fonts_);
    // The label may show a row's whole width: the text was broken into rows for it.
    promptLabel_->setGeometry(text.left(), text.top(), text.width() + 4, text.height());
    deleteButton_->setGeometry(LogRowPainter::deleteButtonRect(rect()));
}
