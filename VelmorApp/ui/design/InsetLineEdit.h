#pragma once

#include <QLineEdit>

// A frameless one-line text field whose text stands 11 px in from both sides, vertically centred.
// The secure one echoes dots (passwords).
class InsetLineEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int horizontalInset = 11;

    explicit InsetLineEdit(QWidget* parent = nullptr);
    void setSecure(bool secure);
    bool isSecure() const { return echoMode() == QLineEdit::Password; }
};
