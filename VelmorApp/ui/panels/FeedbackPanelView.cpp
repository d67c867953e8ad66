#include "FeedbackPanelView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/panels/SettingsText.h"

#include "Platform/foundation/Text.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRawFont>
#include <QTextCursor>
#include <QVBoxLayout>

#include <memory>
#include <thread>

using SettingsText::textFont;

namespace {

const QString star = QStringLiteral("\u2605");

// The stars' font: 24 px, never scaled, from the first registered family that draws "★" itself.
QFont starFont() {
    QFont font = QuorrinBrand::systemFont(24);
    for (const QString& family : font.families()) {
        QFont candidate = font;
        candidate.setFamilies({family});
        if (QRawFont::fromFont(candidate).supportsCharacter(star.at(0)))
            return candidate;
    }
    return font;
}

// A wrapping label as wide as the column and as tall as its rows there, so the stack around it
// never squeezes the cards below when a larger text size wraps it.
void holdWrappedHeight(BrandLabel* label) {
    label->setFixedWidth(FeedbackPanelView::columnWidth);
    label->setMinimumHeight(label->heightForWidth(FeedbackPanelView::columnWidth));
}

} // namespace

FeedbackPanelView::FeedbackPanelView(Submit submit, QWidget* parent)
    : QScrollArea(parent), submit_(std::move(submit)) {
    if (!submit_)
        submit_ = [](FeedbackClient::Kind kind, std::optional<int> rating,
                     const std::optional<QString>& comment) {
            static FeedbackClient client;
            client.submit(kind, rating, comment);
        };
    setObjectName(QStringLiteral("feedbackPanel"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);

    auto* document = new QWidget;
    document->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(document);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(document);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 28, 20, 28);
    stack->setSpacing(16);
    stack->setSizeConstraint(QLayout::SetMinAndMaxSize);
    outer->addWidget(column, 0, Qt::AlignTop | Qt::AlignHCenter);
    outer->addStretch(1);

    auto* header = new QWidget(column);
    header->setFixedWidth(columnWidth);
    auto* headerStack = new QVBoxLayout(header);
    headerStack->setContentsMargins(0, 0, 0, 0);
    headerStack->setSpacing(6);
    headerStack->addWidget(
        SettingsText::label(QStringLiteral("FEEDBACK"), textFont(11, 500), QuorrinBrand::gray500(), header));
    BrandLabel* title =
        SettingsText::wrapping(QStringLiteral("Share your Pondrel experience with us."), textFont(22, 600),
                               QuorrinBrand::textOnLight(), 0, columnWidth, header);
    holdWrappedHeight(title);
    headerStack->addWidget(title);
    stack->addWidget(header);

    segmented_ =
        new BrandSegmented({QStringLiteral("A review"), QStringLiteral("An idea"), QStringLiteral("A bug")});
    segmented_->setFixedSize(300, 34);
    connect(segmented_, &BrandSegmented::activated, this, &FeedbackPanelView::segmentChanged);
    stack->addWidget(card(QStringLiteral("WHAT'S THIS ABOUT?"), segmented_));
    ratingCard_ = card(QStringLiteral("YOUR RATING"), buildStars());
    stack->addWidget(ratingCard_);
    stack->addWidget(card(QStringLiteral("YOUR NOTE"), buildNote()));

    auto* buttons = new QWidget(column);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(10);
    submitButton_ = new BrandButton(QStringLiteral("Send note"), buttons);
    submitButton_->setObjectName(QStringLiteral("submitButton"));
    QuorrinBrand::stylePrimaryButton(submitButton_, 32);
    connect(submitButton_, &QAbstractButton::clicked, this, &FeedbackPanelView::submitTapped);
    auto* clear = new BrandButton(QStringLiteral("Clear"), buttons);
    clear->setObjectName(QStringLiteral("clearButton"));
    QuorrinBrand::styleGhostButton(clear, QuorrinBrand::primary());
    connect(clear, &QAbstractButton::clicked, this, &FeedbackPanelView::clearTapped);
    buttonRow->addWidget(submitButton_, 0, Qt::AlignVCenter);
    buttonRow->addWidget(clear, 0, Qt::AlignVCenter);
    buttonRow->addStretch(1);
    buttons->setFixedWidth(columnWidth);
    stack->addWidget(buttons);

    statusLabel_ = SettingsText::wrapping(
        QString(), textFont(13), QuorrinBrand::textShade(QuorrinBrand::success()), 0, columnWidth, column);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setFixedWidth(columnWidth);
    statusLabel_->hide();
    stack->addWidget(statusLabel_);

    BrandLabel* footer = SettingsText::wrapping(
        QStringLiteral(
            "Sent securely from your account. We never include your prompt text \u2014 only your rating "
            "and note, plus your app version to help us debug. You can leave feedback even with analytics "
            "turned off."),
        textFont(11), QuorrinBrand::gray500(), 0, columnWidth, column);
    holdWrappedHeight(footer);
    stack->addWidget(footer);

    setWidget(document);
    refreshStars();
    refreshCharCount();
    refreshState();
}

QWidget* FeedbackPanelView::card(const QString& eyebrow, QWidget* content) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("card"));
    box->setProperty("eyebrow", eyebrow);
    Layer* layer = Layer::ensure(box);
    layer->setCornerRadius(8);
    layer->setBorderWidth(1);
    layer->setMasksToBounds(false);
    layer->setShadow(Layer::Shadow{Qt::black, 0.05, 2, QPointF(0, -1)});
    setAdaptiveColors(box, QuorrinBrand::surface(), QuorrinBrand::gray200());
    box->setFixedWidth(columnWidth);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(14, 14, 14, 14);
    inner->setSpacing(10);
    inner->addWidget(SettingsText::label(eyebrow, textFont(11, 500), QuorrinBrand::gray500(), box));
    content->setParent(box);
    inner->addWidget(content, 0, Qt::AlignLeft);
    return box;
}

QWidget* FeedbackPanelView::buildStars() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    for (int tag = 1; tag <= 5; ++tag) {
        auto* button = new BrandButton(star, box);
        button->setObjectName(QStringLiteral("star%1").arg(tag));
        button->setAccessibleName(tag == 1 ? QStringLiteral("1 star") : QStringLiteral("%1 stars").arg(tag));
        connect(button, &QAbstractButton::clicked, this, [this, tag] { starTapped(tag); });
        starButtons_.push_back(button);
        row->addWidget(button);
    }
    row->addStretch(1);
    column->addLayout(row);
    ratingHelp_ = SettingsText::label(QStringLiteral("Optional"), textFont(11), QuorrinBrand::gray500(), box);
    column->addWidget(ratingHelp_);
    return box;
}

QWidget* FeedbackPanelView::buildNote() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    noteView_ = new QPlainTextEdit(box);
    noteView_->setObjectName(QStringLiteral("noteView"));
    noteView_->setFixedSize(492, 100);
    noteView_->setFrameShape(QFrame::NoFrame);
    noteView_->setFont(textFont(13));
    noteView_->setTabChangesFocus(true);
    noteView_->document()->setDocumentMargin(8);
    noteView_->setAccessibleName(QStringLiteral("Your note"));
    Layer* layer = Layer::ensure(noteView_);
    layer->setCornerRadius(8);
    layer->setBorderWidth(1);
    setAdaptiveColors(noteView_, QuorrinBrand::surface(), QuorrinBrand::gray300());
    setAdaptiveTextColor(noteView_, QuorrinBrand::textOnLight());
    noteView_->viewport()->setAutoFillBackground(false);
    connect(noteView_, &QPlainTextEdit::textChanged, this, &FeedbackPanelView::textDidChange);
    placeholderLabel_ = SettingsText::label(QStringLiteral("Be specific \u2014 examples help."), textFont(13),
                                            QuorrinBrand::gray500(), noteView_->viewport());
    placeholderLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholderLabel_->move(12, 8);
    column->addWidget(noteView_);
    charCount_ = SettingsText::label(QString(), textFont(11), QuorrinBrand::gray500(), box);
    charCount_->setObjectName(QStringLiteral("charCount"));
    charCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    charCount_->setFixedWidth(492);
    column->addWidget(charCount_, 0, Qt::AlignRight);
    return box;
}

FeedbackClient::Kind FeedbackPanelView::kind() const {
    const int index = segmented_->selectedSegment();
    return index >= 0 && index < int(kinds_.size()) ? kinds_[std::size_t(index)] : kinds_.front();
}

void FeedbackPanelView::refreshState() {
    const bool review = kind() == FeedbackClient::Kind::review;
    ratingCard_->setVisible(review);
    const bool hasNote = !noteView_->toPlainText().trimmed().isEmpty();
    submitButton_->setEnabled(!isSubmitting_ && (hasNote || (review && rating_ > 0)));
}

void FeedbackPanelView::refreshStars() {
    const QFont font = starFont();
    for (BrandButton* button : starButtons_) {
        const int tag =
            int(std::find(starButtons_.begin(), starButtons_.end(), button) - starButtons_.begin()) + 1;
        // The stars' own tokens are too light to see on a card; their text shades.
        button->setBrandedTitle(BrandButton::Title{
            star,
            font,
            QuorrinBrand::textShade(tag <= rating_ ? QuorrinBrand::coral() : QuorrinBrand::gray300()),
            {}});
        button->setFixedSize(30, 32);
        button->update();
    }
}

void FeedbackPanelView::refreshCharCount() {
    const QString note = noteView_->toPlainText();
    charCount_->setText(QStringLiteral("%1 / %2").arg(Text::graphemeCount(note)).arg(maxNote), textFont(11),
                        QuorrinBrand::gray500());
    placeholderLabel_->setVisible(note.isEmpty());
}

void FeedbackPanelView::setSubmitTitle(const QString& title) {
    submitButton_->setText(title);
    QuorrinBrand::stylePrimaryButton(submitButton_, 32);
}

void FeedbackPanelView::showStatus(const QString& text, bool success) {
    // Success green itself is too light to read on the page; its text shade (danger reads as it is).
    statusLabel_->setText(
        text, textFont(13),
        QuorrinBrand::textShade(success ? QuorrinBrand::success() : QuorrinBrand::danger()));
    holdWrappedHeight(statusLabel_);
    statusLabel_->show();
}

void FeedbackPanelView::textDidChange() {
    if (trimming_)
        return;
    const QString note = noteView_->toPlainText();
    if (Text::graphemeCount(note) > maxNote) {
        // A longer paste keeps its beginning.
        trimming_ = true;
        noteView_->setPlainText(Text::graphemePrefix(note, maxNote));
        noteView_->moveCursor(QTextCursor::End);
        trimming_ = false;
    }
    refreshCharCount();
    refreshState();
}

void FeedbackPanelView::segmentChanged() {
    refreshState();
}

void FeedbackPanelView::starTapped(int tag) {
    rating_ = tag == rating_ ? 0 : tag;
    refreshStars();
    refreshState();
}

void FeedbackPanelView::clearTapped() {
    rating_ = 0;
    noteView_->clear();
    statusLabel_->hide();
    refreshStars();
    refreshCharCount();
    refreshState();
}

void FeedbackPanelView::refresh() {
    segmented_->setSelectedSegment(0);
    rating_ = 0;
    noteView_->clear();
    statusLabel_->setText(QString(), textFont(13), QuorrinBrand::textShade(QuorrinBrand::success()));
    statusLabel_->hide();
    setSubmitTitle(QStringLiteral("Send note"));
    refreshStars();
    refreshCharCount();
    refreshState();
}

void FeedbackPanelView::submitTapped() {
    if (isSubmitting_)
        return;
    isSubmitting_ = true;
    setSubmitTitle(QStringLiteral("Sending\u2026"));
    statusLabel_->hide();
    refreshState();
    const FeedbackClient::Kind k = kind();
    const std::optional<int> rating =
        k == FeedbackClient::Kind::review && rating_ >= 1 ? std::optional<int>(rating_) : std::nullopt;
    const std::optional<QString> comment = noteView_->toPlainText();
    QPointer<FeedbackPanelView> self(this);
    std::thread([self, submit = submit_, k, rating, comment] {
        std::exception_ptr error;
        try {
            submit(k, rating, comment);
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, error] {
                if (self)
                    self->finishSubmit(error);
            },
            Qt::QueuedConnection);
    }).detach();
}

void FeedbackPanelView::finishSubmit(const std::exception_ptr& error) {
    isSubmitting_ = false;
    setSubmitTitle(QStringLiteral("Send note"));
    if (!error) {
        rating_ = 0;
        noteView_->clear();
        refreshStars();
        refreshCharCount();
        showStatus(QStringLiteral("\u2713 Thanks \u2014 your feedback is on its way to the team."), true);
    } else {
        bool notSignedIn = false;
        try {
            std::rethrow_exception(error);
        } catch (const FeedbackClient::SubmitError& e) {
            notSignedIn = e.kind() == FeedbackClient::SubmitError::Kind::notSignedIn;
        } catch (...) {
        }
        showStatus(notSignedIn ? QStringLiteral("Sign in from Settings to send feedback.")
                               : QStringLiteral("Couldn't send just now \u2014 please try again."),
                   false);
    }
    refreshState();
}
