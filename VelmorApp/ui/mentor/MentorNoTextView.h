#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

// "Couldn't read the focused field": names the mentor's chord as it is stored; a press anywhere
// closes it.
class MentorNoTextView final : public QWidget {
    Q_OBJECT
public:
    // `chord` as the desktop shows it ("Ctrl+Shift+M").
    MentorNoTextView(const QString& chord, std::function<void()> onDismiss, QWidget* parent = nullptr);

    static QString message(const QString& chord);

    QLabel* kicker() const { return kicker_; }
    QLabel* messageLabel() const { return message_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> onDismiss_;
    QLabel* kicker_ = nullptr;
    QLabel* message_ = nullptr;
};
