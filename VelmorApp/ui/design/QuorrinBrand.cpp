#include "QuorrinBrand.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/Layer.h"

#include "core/Config.h"
#include "core/Logger.h"

#include "Platform/appearance/Appearance.h"
#include "Platform/foundation/MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace QuorrinBrand {

namespace {

BrandColor pair(QRgb light, QRgb dark) {
    return {QColor(light), QColor(dark)};
}
BrandColor single(QRgb value) {
    return BrandColor::fixed(QColor(value));
}
constexpr QRgb white = 0xFFFFFF;

const QString arrowGlyphs = QStringLiteral("←→↑↓↔↩↪⟶⟵");
const char* const maskKey = "quorrin.mask";

} // namespace

// Function-local statics: each token is made once, safely, from any thread.
const BrandColor& primary() {
    static const BrandColor c = single(0x6182F7);
    return c;
}
const BrandColor& primaryHover() {
    static const BrandColor c = single(0x4A6BE8);
    return c;
}
const BrandColor& primarySoft() {
    static const BrandColor c = pair(0xEEF2FE, 0x232C42);
    return c;
}
const BrandColor& dark() {
    static const BrandColor c = pair(0x1E336C, 0x9DB2F2);
    return c;
}
const BrandColor& darkAccent() {
    static const BrandColor c = pair(0x1E336C, 0x2A3D6E);
    return c;
}
const BrandColor& textOnDark() {
    static const BrandColor c = single(white);
    return c;
}
const BrandColor& textOnLight() {
    static const BrandColor c = pair(0x101828, 0xECEEF2);
    return c;
}
const BrandColor& textMuted() {
    static const BrandColor c = pair(0x474D5A, 0xAEB6C2);
    return c;
}
const BrandColor& gray500() {
    static const BrandColor c = pair(0x667085, 0x8C95A3);
    return c;
}
const BrandColor& slateNavy() {
    static const BrandColor c = pair(0x3D5669, 0xC4CDD6);
    return c;
}
const BrandColor& gray300() {
    static const BrandColor c = pair(0xD0D5DD, 0x3C424D);
    return c;
}
const BrandColor& gray200() {
    static const BrandColor c = pair(0xEAECF0, 0x30353F);
    return c;
}
const BrandColor& gray100() {
    static const BrandColor c = pair(0xF2F4F7, 0x262A33);
    return c;
}
const BrandColor& gray50() {
    static const BrandColor c = pair(0xF9FAFB, 0x14161B);
    return c;
}
const BrandColor& surface() {
    static const BrandColor c = pair(white, 0x1E222B);
    return c;
}
const BrandColor& success() {
    static const BrandColor c = single(0x12B76A);
    return c;
}
const BrandColor& danger() {
    static const BrandColor c = pair(0xB42318, 0xF97066);
    return c;
}
const BrandColor& dangerSoft() {
    static const BrandColor c = pair(0xFEF3F2, 0x3A211F);
    return c;
}
const BrandColor& purple() {
    static const BrandColor c = single(0x7F77DD);
    return c;
}
const BrandColor& teal() {
    static const BrandColor c = single(0x5DCAA5);
    return c;
}
const BrandColor& pink() {
    static const BrandColor c = single(0xED93B1);
    return c;
}
const BrandColor& coral() {
    static const BrandColor c = single(0xE8A338);
    return c;
}
const BrandColor& systemBlue() {
    static const BrandColor c = pair(0x007AFF, 0x0A84FF);
    return c;
}
const BrandColor& systemOrange() {
    static const BrandColor c = pair(0xFF9500, 0xFF9F0A);
    return c;
}
const BrandColor& systemRed() {
    static const BrandColor c = pair(0xFF3B30, 0xFF453A);
    return c;
}
const BrandColor& labelColor() {
    static const BrandColor c = {QColor::fromRgbF(0, 0, 0, 0.85f), QColor::fromRgbF(1, 1, 1, 0.85f)};
    return c;
}

namespace {

struct MeasureEntry {
    const char* key;
    const BrandColor& (*color)();
    const char* image;
};

const MeasureEntry measures[] = {
    {"information_management", purple, "measure-info-mgmt"},
    {"task_management", teal, "measure-task-mgmt"},
    {"breadth_of_approach", pink, "measure-breadth"},
    {"quantitative", coral, "measure-quant"},
};

const MeasureEntry* findMeasure(const QString& key) {
    for (const MeasureEntry& entry : measures) {
        if (key == QLatin1String(entry.key))
            return &entry;
    }
    return nullptr;
}

std::optional<QString> looseFile(const QString& name, const QString& suffix) {
    const QString resource = QStringLiteral(":/images/%1%2.png").arg(name, suffix);
    if (QFile::exists(resource))
        return resource;
    if (QCoreApplication::instance()) {
        const QString beside =
            QDir(QCoreApplication::applicationDirPath()).filePath(name + suffix + QStringLiteral(".png"));
        if (QFile::exists(beside))
            return beside;
    }
    return std::nullopt;
}

std::optional<QImage> decode(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

const BrandColor& measureColor(const QString& measure) {
    const MeasureEntry* entry = findMeasure(measure);
    return entry ? entry->color() : gray500();
}

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// `value` shaded toward black (or white) in 1 % steps until it stands 4:1 against `ground`; as it
// is when it already stands 3:1.
QColor readableOn(const QColor& value, const QColor& ground, bool towardWhite) {
    if (contrastRatio(value, ground) >= 3.0)
        return value;
    const QColor rgb = value.toRgb();
    for (int step = 1; step <= 100; ++step) {
        const double k = step / 100.0;
        auto shade = [&](int c) { return int(std::lround(towardWhite ? c + (255 - c) * k : c * (1 - k))); };
        const QColor shaded(shade(rgb.red()), shade(rgb.green()), shade(rgb.blue()), rgb.alpha());
        if (contrastRatio(shaded, ground) >= 4.0)
            return shaded;
    }
    return towardWhite ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

BrandColor textShade(const BrandColor& color) {
    return {readableOn(color.light, surface().light, false), readableOn(color.dark, surface().dark, true)};
}

BrandColor measureTextColor(const QString& measure) {
    return textShade(measureColor(measure));
}

std::optional<QImage> measureImage(const QString& measure) {
    const MeasureEntry* entry = findMeasure(measure);
    if (!entry)
        return std::nullopt;
    return bundleImage(QString::fromLatin1(entry->image));
}

std::optional<QImage> bundleImage(const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    if (const auto path = looseFile(name, QStringLiteral("@2x"))) {
        if (auto image = decode(*path)) {
            image->setDevicePixelRatio(2.0);
            return image;
        }
    }
    if (const auto path = looseFile(name, QString())) {
        if (auto image = decode(*path)) {
            image->setDevicePixelRatio(1.0);
            return image;
        }
    }
    return std::nullopt;
}

std::optional<QImage> menuBarIcon() {
    const auto art = bundleImage(QStringLiteral("MenuBarIcon"));
    if (!art)
        return std::nullopt;
    const qreal ratio = std::max<qreal>(1.0, art->devicePixelRatio());
    const int side = int(std::lround(18 * ratio));
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::black);
    {
        QPainter p(&icon);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QImage source = *art;
        source.setDevicePixelRatio(1.0);
        p.drawImage(QRect(0, 0, side, side), source);
    }
    icon.setDevicePixelRatio(ratio);
    icon.setText(QString::fromLatin1(maskKey), QStringLiteral("1"));
    return icon;
}

bool isMaskImage(const QImage& image) {
    return image.text(QString::fromLatin1(maskKey)) == QLatin1String("1");
}

void markAsMask(QImage& image) {
    image.setText(QString::fromLatin1(maskKey), QStringLiteral("1"));
}

double textScaleFactor() {
    return Config::textScaleFactor(Config::shared().textScaleOverride());
}

double scaled(double baseSize) {
    return baseSize * textScaleFactor();
}

// Fonts.

namespace {

struct FontFile {
    const char* path;
    const char* family;
};

const FontFile fontFiles[] = {
    {":/fonts/Inter-Regular.otf", "Inter"},    {":/fonts/Inter-Italic.otf", "Inter"},
    {":/fonts/Inter-Medium.otf", "Inter"},     {":/fonts/Inter-SemiBold.otf", "Inter"},
    {":/fonts/Inter-Bold.otf", "Inter"},       {":/fonts/Inter-ExtraBold.otf", "Inter"},
    {":/fonts/DejaVuSans.ttf", "DejaVu Sans"}, {":/fonts/DejaVuSansMono.ttf", "DejaVu Sans Mono"},
    {":/fonts/Roboto-Medium.ttf", "Roboto"},   {":/fonts/Lato-Italic.ttf", "Lato"},
};

QFont::Weight qtWeight(int weight) {
    if (weight >= 800)
        return QFont::ExtraBold;
    if (weight >= 700)
        return QFont::Bold;
    if (weight >= 600)
        return QFont::DemiBold;
    if (weight >= 500)
        return QFont::Medium;
    return QFont::Normal;
}

double logicalDpi() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* screen = app->primaryScreen())
            return screen->logicalDotsPerInch();
    }
    return 96.0;
}

} // namespace

void registerFonts() {
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList missing;
        for (const FontFile& file : fontFiles) {
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(file.path)) < 0)
                missing << QString::fromLatin1(file.path).mid(8);
        }
        if (!missing.isEmpty())
            Logger::log(QStringLiteral("design: fonts unavailable, falling back: ") +
                        missing.join(QStringLiteral(", ")));
    });
}

void setFontSize(QFont& font, double size) {
    font.setPointSizeF(size * 72.0 / logicalDpi());
}

QFont systemFont(double size, int weight) {
    registerFonts();
    QFont font;
    // DejaVu Sans carries the few symbols Inter lacks ("⌄", "⋯").
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    font.setWeight(qtWeight(weight));
    font.setStyleHint(QFont::SansSerif);
    setFontSize(font, size);
    return font;
}

QFont monospacedFont(double size, int weight) {
    registerFonts();
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
    font.setWeight(qtWeight(weight));
    setFontSize(font, size);
    return font;
}

std::optional<QFont> namedFont(const QString& name, double size) {
    registerFonts();
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    const QString family = dash > 0 ? name.left(dash) : name;
    const QString style = dash > 0 ? name.mid(dash + 1) : QStringLiteral("Regular");
    if (!QFontDatabase::families().contains(family) || !QFontDatabase::styles(family).contains(style))
        return std::nullopt;
    QFont font = QFontDatabase::font(family, style, 12);
    setFontSize(font, size);
    return font;
}

// Buttons.

namespace {

BrandButton::Title brandedButtonTitle(const QString& text, const BrandColor& color, int weight, double size) {
    BrandButton::Title title{text, systemFont(size, weight), color, {}};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end < 0)
            end = text.size();
        for (qsizetype i = start; i < end; ++i) {
            if (arrowGlyphs.contains(text.at(i))) {
                title.explicitFontRuns.emplace_back(int(start), int(end - start));
                break;
            }
        }
        start = end;
    }
    return title;
}

void prepare(BrandButton* button) {
    Layer::ensure(button);
    button->setCheckable(false);
}

void applyButtonSizing(BrandButton* button, double height, double horizontalPadding) {
    const auto& title = button->brandedTitle();
    const QFont font = title ? title->font : button->font();
    const QString text = title ? title->text : button->text();
    double width = text.isEmpty() ? 0 : std::ceil(QFontMetricsF(font).boundingRect(text).width());
    if (button->image() && button->imagePosition() != BrandButton::ImagePosition::imageOnly)
        width += button->imageSize().width() + 6;
    width = std::max(64.0, width + horizontalPadding);
    // A later sizing replaces the earlier one.
    button->setMinimumSize(int(std::ceil(width)), int(std::ceil(height)));
}

Layer::Shadow buttonShadow() {
    return {Qt::black, 0.05, 2, QPointF(0, -1)};
}

} // namespace

void stylePrimaryButton(BrandButton* button, double height) {
    Q_ASSERT(isMainThread());
    prepare(button);
    button->setBrandedTitle(brandedButtonTitle(button->text(), textOnDark(), 600, scaled(13)));
    button->setContentTint(textOnDark());
    Layer* layer = Layer::ensure(button);
    layer->setBackgroundColor(primary().resolve(AppAppearance::effectiveAppearance(button)));
    layer->setCornerRadius(8);
    layer->setMasksToBounds(false);
    layer->setShadow(buttonShadow());
    applyButtonSizing(button, height, 32);
}

void styleSecondaryButton(BrandButton* button, double height) {
    Q_ASSERT(isMainThread());
    prepare(button);
    button->setBrandedTitle(brandedButtonTitle(button->text(), textOnLight(), 500, scaled(13)));
    Layer* layer = Layer::ensure(button);
    layer->setBorderWidth(1);
    layer->setCornerRadius(8);
    layer->setMasksToBounds(false);
    applyButtonSizing(button, height, 32);
    setAdaptiveColors(button, surface(), gray300());
}

void styleDangerButton(BrandButton* button, double height) {
    Q_ASSERT(isMainThread());
    prepare(button);
    button->setBrandedTitle(brandedButtonTitle(button->text(), danger(), 600, scaled(13)));
    Layer* layer = Layer::ensure(button);
    layer->setBorderWidth(1);
    layer->setCornerRadius(8);
    layer->setMasksToBounds(false);
    applyButtonSizing(button, height, 32);
    setAdaptiveColors(button, dangerSoft(), danger());
}

void styleGhostButton(BrandButton* button, const BrandColor& tint) {
    Q_ASSERT(isMainThread());
    prepare(button);
    button->setBrandedTitle(brandedButtonTitle(button->text(), tint, 500, scaled(12)));
    Layer::ensure(button)->setBackgroundColor(QColor(Qt::transparent));
}

void styleArrowButton(BrandButton* button, const QString& glyph, bool filled) {
    Q_ASSERT(isMainThread());
    prepare(button);
    button->setBrandedTitle(
        BrandButton::Title{glyph, systemFont(20, 600), filled ? textOnDark() : textMuted(), {}});
    Layer* layer = Layer::ensure(button);
    layer->setCornerRadius(18);
    layer->setMasksToBounds(false);
    layer->setShadow(filled ? std::optional(buttonShadow()) : std::nullopt);
    setAdaptiveColors(button, filled ? primary() : gray100(), std::nullopt);
    button->setFixedSize(36, 36);
}

void styleGoogleButton(BrandButton* button, double height) {
    Q_ASSERT(isMainThread());
    prepare(button);
    const double size = scaled(14);
    const QString title = QStringLiteral(" Continue with Google");
    const QFont font = namedFont(QStringLiteral("Roboto-Medium"), size).value_or(systemFont(size, 500));
    button->setBrandedTitle(BrandButton::Title{title, font, BrandColor::fixed(QColor(0x1F1F1F)), {}});
    button->setImage(bundleImage(QStringLiteral("google-g")), QSizeF(18, 18));
    button->setImagePosition(BrandButton::ImagePosition::leading);
    Layer* layer = Layer::ensure(button);
    layer->setBackgroundColor(QColor(Qt::white));
    layer->setBorderColor(QColor(0x747775));
    layer->setBorderWidth(1);
    layer->setCornerRadius(4);
    layer->setMasksToBounds(true);
    applyButtonSizing(button, height, 32);
}

void styleCard(QWidget* view, double radius) {
    Q_ASSERT(isMainThread());
    if (!view)
        return;
    Layer* layer = Layer::ensure(view);
    layer->setCornerRadius(radius);
    const auto contrastOn = [] {
        return Config::effectiveSetting(Config::shared().increaseContrastOverride(),
                                        Appearance::shared()->increaseContrast());
    };
    layer->setBorderWidth(contrastOn() ? 1.5 : 1);
    layer->setMasksToBounds(false);
    layer->setShadow(Layer::Shadow{Qt::black, 0.05, 2, QPointF(0, -1)});
    setAdaptiveColors(view, surface(), contrastOn() ? gray300() : gray200());
}

} // namespace QuorrinBrand
