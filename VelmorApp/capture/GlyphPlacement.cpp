#include "GlyphPlacement.h"

#include "PromptFieldGeometry.h"

#include <algorithm>
#include <cmath>

namespace GlyphPlacement {

namespace {
// In y-up coordinates a QRectF's top() is its minY and bottom() its maxY.
double minX(const QRectF& r) {
    return r.x();
}
double maxX(const QRectF& r) {
    return r.x() + r.width();
}
double minY(const QRectF& r) {
    return r.y();
}
double maxY(const QRectF& r) {
    return r.y() + r.height();
}

QRectF inset(const QRectF& r, double by) {
    return QRectF(r.x() + by, r.y() + by, r.width() - 2 * by, r.height() - 2 * by);
}

QRectF glyphAt(const QPointF& origin) {
    return QRectF(origin, QSizeF(glyphSize, glyphSize));
}
} // namespace

bool contains(const QRectF& rect, const QPointF& point) {
    return minX(rect) <= point.x() && point.x() < maxX(rect) && minY(rect) <= point.y() &&
           point.y() < maxY(rect);
}

bool contains(const QRectF& outer, const QRectF& inner) {
    return minX(outer) <= minX(inner) && maxX(inner) <= maxX(outer) && minY(outer) <= minY(inner) &&
           maxY(inner) <= maxY(outer);
}

const QSet<QString>& standaloneGlyphApps() {
    static const QSet<QString> apps{QStringLiteral("com.openai.codex"),
                                    QStringLiteral("com.anthropic.claudefordesktop"),
                                    QStringLiteral("com.anthropic.Claude")};
    return apps;
}

QRectF dockFrame(const QRectF& composer, const std::vector<QRectF>& ancestors) {
    QRectF result = composer;
    const std::size_t count = std::min<std::size_t>(ancestors.size(), 6);
    for (std::size_t i = 0; i < count; ++i) {
        const QRectF& ancestor = ancestors[i];
        if (!contains(ancestor, composer) || ancestor.width() > 2 * composer.width() ||
            ancestor.height() > composer.height() + 60)
            break;
        result = ancestor;
    }
    return result;
}

std::optional<double> zenGeminiFooterOffset(const QRectF& composer, const QRectF& wrapper) {
    const double d = minY(wrapper) - minY(composer);
    if (d < -64 || d > -40)
        return std::nullopt;
    if (std::abs(minX(wrapper) - minX(composer)) > 1 || std::abs(maxX(wrapper) - maxX(composer)) > 1 ||
        std::abs(maxY(wrapper) - maxY(composer)) > 1)
        return std::nullopt;
    return d;
}

QPointF dockOrigin(const FocusedPromptField& field, const QRectF& visible) {
    const double x = maxX(field.frame) - glyphSize;
    const double y = maxY(field.frame) + gapAboveComposer;
    return {std::min(maxX(visible) - glyphSize - screenMargin, std::max(x, minX(visible) + screenMargin)),
            std::min(maxY(visible) - glyphSize - screenMargin, std::max(y, minY(visible) + screenMargin))};
}

std::optional<QPointF> besideButtonOrigin(const FocusedPromptField& field, const QRectF& visible) {
    if (!field.trailingAction)
        return std::nullopt;
    const QPointF origin(maxX(field.frame) + field.standaloneGlyphGap,
                         field.trailingAction->center().y() - glyphSize / 2);
    if (!contains(inset(visible, screenMargin), glyphAt(origin)))
        return std::nullopt;
    return origin;
}

QPointF glyphOrigin(const FocusedPromptField& field, const QRectF& visible, bool glyphState) {
    if (glyphState)
        if (const auto beside = besideButtonOrigin(field, visible))
            return *beside;
    return dockOrigin(field, visible);
}

QPointF panelOrigin(const QRectF& glyph, const QSizeF& size, const QRectF& visible) {
    const double x = maxX(glyph) - size.width();
    const double y = minY(glyph);
    return {
        std::min(maxX(visible) - size.width() - screenMargin, std::max(x, minX(visible) + screenMargin)),
        std::min(maxY(visible) - size.height() - screenMargin, std::max(y, minY(visible) + screenMargin))};
}

std::optional<CardPlacement> anchoredCardPlacement(const FocusedPromptField& field, const QRectF& visible,
                                                   double cardHeight) {
    if (!field.usesStandaloneGlyph || !field.trailingAction)
        return std::nullopt;
    const QRectF glyph = glyphAt(besideButtonOrigin(field, visible).value_or(dockOrigin(field, visible)));
    if (maxX(field.frame) > minX(glyph))
        return std::nullopt;
    const double bottom = std::max(minY(field.frame), minY(*field.trailingAction) - 8);
    const double glyphInset = minY(glyph) - bottom;
    if (glyphInset < 0)
        return std::nullopt;
    const QRectF frame(minX(glyph), bottom, anchoredCardWidth, cardHeight + glyphSize + glyphInset);
    if (!contains(inset(visible, screenMargin), frame))
        return std::nullopt;
    return CardPlacement{frame, glyphInset};
}

} // namespace GlyphPlacement

void GlyphDragTracker::leftMouseDown(const QPointF& location, const QRectF& composer,
                                     const QRectF& panelFrame) {
    pressedOutsideComposer =
        !GlyphPlacement::contains(composer, location) && !GlyphPlacement::contains(panelFrame, location);
    pressLocation = location;
}

bool GlyphDragTracker::leftMouseDragged(const QPointF& location) {
    if (!pressedOutsideComposer || suspended || !pressLocation)
        return false;
    const QPointF d = location - *pressLocation;
    if (std::hypot(d.x(), d.y()) < GlyphPlacement::dragThreshold)
        return false;
    suspended = true;
    return true;
}

bool GlyphDragTracker::leftMouseUp() {
    pressLocation.reset();
    pressedOutsideComposer = false;
    const bool was = suspended;
    suspended = false;
    return was;
}
