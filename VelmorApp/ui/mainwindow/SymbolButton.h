#pragma once

#include "ui/design/BrandColor.h"
#include "ui/mainwindow/TintedSymbol.h"

#include <QAbstractButton>
#include <QFont>

// A small borderless button showing one system symbol in a brand tint, or a text glyph in the same
// tint where the symbol is missing. Its size is fixed; colours resolve at paint.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbolName, double symbolSize, const BrandColor& tint,
                 const QString& fallback, const QFont& fallbackFont, QSize size, QWidget* parent = nullptr);

    // Whether it paints the symbol (else the fallback text).
    bool showsSymbol() const;
    QString fallbackText() const { return fallback_; }

    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TintedSymbol symbol_;
    BrandColor tint_;
    QString fallback_;
    QFont fallbackFont_;
    QSize size_;
};
