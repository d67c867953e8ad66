#pragma once

#include "services/FeedbackClient.h"

#include <QScrollArea>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class BrandButton;
class BrandLabel;
class BrandSegmented;
class QPlainTextEdit;

// The main window's Feedback page: a review, an idea or a bug, an optional one-to-five star rating
// for a review, a note of at most 4000 characters (counted as the reader sees them), and one status
// line for the outcome. refresh() (every visit) resets the form; a send in flight still finishes.
// Main thread only; the send runs on a worker.
class FeedbackPanelView final : public QScrollArea {
    Q_OBJECT
public:
    // Blocking; throws FeedbackClient::SubmitError (or anything else) when the note did not go.
    using Submit = std::function<void(FeedbackClient::Kind, std::optional<int> rating,
                                      const std::optional<QString>& comment)>;

    static constexpr int columnWidth = 520;
    static constexpr int maxNote = 4000;

    // `submit` sends the note (a FeedbackClient of the shared account when empty).
    explicit FeedbackPanelView(Submit submit = {}, QWidget* parent = nullptr);

    void refresh();

    // Actions.
    void segmentChanged();
    void starTapped(int tag);
    void clearTapped();
    void submitTapped();
    void textDidChange();

    // The parts, for tests.
    BrandSegmented* segmented() const { return segmented_; }
    QWidget* ratingCard() const { return ratingCard_; }
    const std::vector<BrandButton*>& starButtons() const { return starButtons_; }
    QPlainTextEdit* noteView() const { return noteView_; }
    BrandLabel* charCount() const { return charCount_; }
    BrandButton* submitButton() const { return submitButton_; }
    BrandLabel* statusLabel() const { return statusLabel_; }
    BrandLabel* placeholderLabel() const { return placeholderLabel_; }
    int rating() const { return rating_; }
    bool isSubmitting() const { return isSubmitting_; }
    FeedbackClient::Kind kind() const;

private:
    QWidget* card(const QString& eyebrow, QWidget* content);
    QWidget* buildStars();
    QWidget* buildNote();
    void refreshState();
    void refreshStars();
    void refreshCharCount();
    void setSubmitTitle(const QString& title);
    void showStatus(const QString& text, bool success);
    void finishSubmit(const std::exception_ptr& error);

    Submit submit_;
    BrandSegmented* segmented_ = nullptr;
    const std::vector<FeedbackClient::Kind> kinds_{FeedbackClient::Kind::review, FeedbackClient::Kind::idea,
                                                   FeedbackClient::Kind::bug};
    QWidget* ratingCard_ = nullptr;
    std::vector<BrandButton*> starButtons_;
    BrandLabel* ratingHelp_ = nullptr;
    int rating_ = 0;
    QPlainTextEdit* noteView_ = nullptr;
    BrandLabel* charCount_ = nullptr;
    BrandButton* submitButton_ = nullptr;
    BrandLabel* statusLabel_ = nullptr;
    bool isSubmitting_ = false;
    BrandLabel* placeholderLabel_ = nullptr;
    bool trimming_ = false;
};
