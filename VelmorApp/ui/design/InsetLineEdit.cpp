#include "InsetLineEdit.h"

InsetLineEdit::InsetLineEdit(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setTextMargins(horizontalInset, 0, horizontalInset, 0);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void InsetLineEdit::setSecure(bool secure) {
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}
