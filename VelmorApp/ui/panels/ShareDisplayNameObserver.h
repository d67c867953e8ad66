#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;

// Hands a text field's text on when its editing ends (Return, or the focus leaving it).
class ShareDisplayNameObserver final : public QObject {
    Q_OBJECT
public:
    explicit ShareDisplayNameObserver(QObject* parent = nullptr);

    std::function<void(const QString& text)> onCommit;

    void observe(QLineEdit* field);
    // The end of editing of `sender`: onCommit with its text when it is a text field, else nothing.
    void editingDidEnd(QObject* sender);
};
