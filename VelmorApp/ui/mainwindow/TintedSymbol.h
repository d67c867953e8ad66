#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

// One named symbol at one size, drawn in whatever tint a paint asks for; the last image is kept, so
// repaints in the same tint and pixel ratio cost nothing. Main thread only.
class TintedSymbol {
public:
    TintedSymbol(QString symbolName, double pointSize)
        : name_(std::move(symbolName)), pointSize_(pointSize) {}

    // None when the symbol is unknown or the icon theme lacks it (the caller shows its fallback).
    std::optional<QImage> image(const QColor& tint, qreal devicePixelRatio) const;
    bool available() const;
    const QString& name() const { return name_; }
    double pointSize() const { return pointSize_; }

private:
    QString name_;
    double pointSize_;
    mutable QColor cachedTint_;
    mutable qreal cachedRatio_ = 0;
    mutable std::optional<QImage> cached_;
    mutable bool looked_ = false;
};
