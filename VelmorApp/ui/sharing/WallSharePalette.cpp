#include "ui/sharing/WallShareDrawing.h"
#include "ui/sharing/WallShareSeams.h"

#include "ui/design/QuorrinBrand.h"

#include "BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <array>

namespace WallShareRenderer {

QColor pendingFill() {
    static const QColor c(220, 230, 251);
    return c;
}
QColor pendingStroke() {
    static const QColor c = withAlpha(QColor(97, 130, 247), 0.55);
    return c;
}
QColor scoredNeutralFill() {
    static const QColor c(229, 232, 237);
    return c;
}
double scoreAlpha(int score) {
    static constexpr std::array<double, 5> alphas{0.4, 0.6, 0.78, 0.92, 1.0};
    return alphas[std::size_t(std::clamp(score, 1, 5) - 1)];
}
QColor pillBackground() {
    static const QColor c = QuorrinBrand::dark().light;
    return c;
}
QColor pillKickerColor() {
    static const QColor c = QuorrinBrand::primary().light;
    return c;
}
QColor milestoneKickerColor() {
    return pillKickerColor();
}
QColor frameBackground() {
    static const QColor c(244, 246, 250);
    return c;
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QStringList brandIconCandidates(const QString& programFolder, const QString& workingFolder) {
    const QStringList places{
        QDir::cleanPath(programFolder + QStringLiteral("/../../Resources")),
        QDir::cleanPath(workingFolder + QStringLiteral("/Resources")),
        QDir::cleanPath(workingFolder + QStringLiteral("/packages/desktop/Resources")),
    };
    QStringList candidates;
    for (const char* name : {"brain-color@2x.png", "brain-color.png"})
        for (const QString& place : places)
            candidates << place + QLatin1Char('/') + QLatin1String(name);
    return candidates;
}

std::optional<QImage> loadBrandIcon(const std::optional<QImage>& bundled, const QStringList& candidates) {
    if (bundled && !bundled->isNull())
        return bundled;
    for (const QString& path : candidates) {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        const QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return std::nullopt;
}

std::optional<QImage> brandIcon() {
    if (const auto overridden = Seams::brandIcon())
        return *overridden;
    static const std::optional<QImage> icon = [] {
        const QString programFolder =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
        std::optional<QImage> found = loadBrandIcon(QuorrinBrand::bundleImage(QStringLiteral("brain-color")),
                                                    brandIconCandidates(programFolder, QDir::currentPath()));
        if (found)
            *found = found->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return found;
    }();
    return icon;
}

QString landingPageDisplay() {
    static const QString display = [] {
        const QUrl url(QString::fromUtf8(BuildInfo::webBaseURL));
        QString path = url.path();
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return url.host() + path;
    }();
    return display;
}

} // namespace WallShareRenderer
