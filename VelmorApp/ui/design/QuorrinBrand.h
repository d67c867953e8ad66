#pragma once

#include "ui/design/BrandColor.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <optional>

class BrandButton;
class QWidget;

// The brand's design tokens and the styling operations built on them. Styling acts once, on the
// widget given, when it is called (main thread); colours that must follow a later change of the
// appearance go through setAdaptiveColors.
namespace QuorrinBrand {

// Colour tokens.
const BrandColor& primary();
const BrandColor& primaryHover();
const BrandColor& primarySoft();
const BrandColor& dark();
const BrandColor& darkAccent();
const BrandColor& textOnDark();
const BrandColor& textOnLight();
const BrandColor& textMuted();
const BrandColor& gray500();
const BrandColor& slateNavy();
const BrandColor& gray300();
const BrandColor& gray200();
const BrandColor& gray100();
const BrandColor& gray50();
const BrandColor& surface();
const BrandColor& success();
const BrandColor& danger();
const BrandColor& dangerSoft();
const BrandColor& purple();
const BrandColor& teal();
const BrandColor& pink();
const BrandColor& coral();
// The desktop's system colours of the other platform's palette, in their light and dark values
// (`labelColor` is black or white at 85 % opacity).
const BrandColor& systemBlue();
const BrandColor& systemOrange();
const BrandColor& systemRed();
const BrandColor& labelColor();

// The measure's colour (exact key); `gray500` for any other key.
const BrandColor& measureColor(const QString& measure);
// A colour as text. Each appearance keeps its value where it stands at least 3:1 against that
// appearance's `surface`; a value that does not (the measure colours and `success` are light tints
// that vanish as text on a light surface) is shaded along its own hue, toward black in light and
// toward white in dark, just until it stands 4:1, so it still reads on the colour's own soft fills.
BrandColor textShade(const BrandColor& color);
// The measure's colour as text: `textShade` of `measureColor`.
BrandColor measureTextColor(const QString& measure);
// The WCAG contrast ratio of two opaque colours (1 ... 21).
double contrastRatio(const QColor& a, const QColor& b);
// The measure's image; absent for any other key or when the artwork is missing.
std::optional<QImage> measureImage(const QString& measure);

// The image `name` (no extension): the compiled-in "images/<name>.png", else "<name>.png" in the
// folder of the program; an "@2x" file first, at half its pixel size. The image's device pixel
// ratio makes its size in device-independent pixels its point size. Absent when nothing decodes.
std::optional<QImage> bundleImage(const QString& name);
// The 18 × 18 silhouette of "MenuBarIcon" in black with the artwork's alpha, flagged as a mask
// (the status item tints it). Absent without the artwork.
std::optional<QImage> menuBarIcon();
// Whether an image is a mask to be painted in its owner's tint.
bool isMaskImage(const QImage& image);
// Flags an image (a symbol's silhouette) as such a mask.
void markAsMask(QImage& image);

// Text sizes that follow the user's text-size setting: base × 1.0, 1.15 or 1.3, read on each call.
double textScaleFactor();
double scaled(double baseSize);

// Fonts. Sizes are in device-independent pixels ("points" of the brand); weights are CSS-style
// (400 regular, 500 medium, 600 semibold, 700 bold, 800 extra bold).
QFont systemFont(double size, int weight = 400);
QFont monospacedFont(double size, int weight = 400);
// A registered font by its PostScript-style name ("Roboto-Medium", "Lato-Italic"); absent when no such style
// is registered (never Qt's nearest substitute).
std::optional<QFont> namedFont(const QString& name, double size);
// Sets `font`'s point size so that it draws `size` device-independent pixels tall.
void setFontSize(QFont& font, double size);
// Registers the compiled-in fonts; every font helper calls it, so callers need not.
void registerFonts();

// Button styles (BrandButton paints the layer, image and title they set).
void stylePrimaryButton(BrandButton* button, double height);
void styleSecondaryButton(BrandButton* button, double height);
void styleDangerButton(BrandButton* button, double height);
void styleGhostButton(BrandButton* button, const BrandColor& tint);
void styleArrowButton(BrandButton* button, const QString& glyph, bool filled);
void styleGoogleButton(BrandButton* button, double height);
// Card: radius, hairline border (1.5 px `gray300` with increased contrast, else 1 px `gray200`),
// `surface` fill and a faint shadow.
void styleCard(QWidget* view, double radius);

} // namespace QuorrinBrand
