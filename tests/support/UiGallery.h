#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

// Saves a view's picture for people to look at (never asserted): build/ui-gallery/<area>/<name>.png.
inline void saveUiGallery(QWidget* widget, const QString& area, const QString& name) {
    const QString dir = qEnvironmentVariable("PONDREL_BUILD_DIR") + QStringLiteral("/ui-gallery/") + area;
    QDir().mkpath(dir);
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
