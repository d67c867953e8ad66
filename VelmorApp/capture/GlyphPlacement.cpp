#include "GlyphPlacement.h"

#include <cmath>

namespace GlyphPlacement {

namespace {
// Containment with the other rectangle wholly inside, edges included.
bool containsRect(const QRectF& outer, const QRectF& inner) {
    return outer.left() <= inner.left() && inner.right() <= outer.right() && outer.top() <= inner.top() &&
           inner.bottom() <= outer.bottom();
}
} // namespace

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
        if (!containsRect(ancestor, composer) || ancestor.width() > 2 * composer.width() ||
            ancestor.height() > composer.height() + 60)
            break;
        result = ancestor;
    }
    return result;
}

std::optional<double> zenGeminiFooterOffset(const QRectF& composer, const QRectF& wrapper) {
    // In y-up coordinates a QRectF's top() is its minY and bottom() its maxY.
    const double d = wrapper.top() - composer.top();
    if (d < -64 || d > -40)
        return std::nullopt;
    if (std::abs(wrapper.left() - composer.left()) > 1 || std::abs(wrapper.right() - composer.right()) > 1 ||
        std::abs(wrapper.bottom() - composer.bottom()) > 1)
        return std::nullopt;
    return d;
}

} // namespace GlyphPlacement
