#include "PromptFieldGeometry.h"

#include "capture/GlyphPlacement.h"

#include <cmath>

using namespace ScreenRect;

namespace ScreenRect {
bool contains(const QRectF& outer, const QRectF& inner) {
    return minX(outer) <= minX(inner) && maxX(inner) <= maxX(outer) && minY(outer) <= minY(inner) &&
           maxY(inner) <= maxY(outer);
}
bool intersects(const QRectF& a, const QRectF& b) {
    return std::max(minX(a), minX(b)) <= std::min(maxX(a), maxX(b)) &&
           std::max(minY(a), minY(b)) <= std::min(maxY(a), maxY(b));
}
std::optional<QRectF> intersection(const QRectF& a, const QRectF& b) {
    if (!intersects(a, b))
        return std::nullopt;
    const double x = std::max(minX(a), minX(b));
    const double y = std::max(minY(a), minY(b));
    return QRectF(x, y, std::min(maxX(a), maxX(b)) - x, std::min(maxY(a), maxY(b)) - y);
}
bool isEmpty(const QRectF& r) {
    return !(r.width() > 0 && r.height() > 0);
}
bool same(const QRectF& a, const QRectF& b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}
} // namespace ScreenRect

bool operator==(const FocusedPromptField& a, const FocusedPromptField& b) {
    if (a.bundleID != b.bundleID || !same(a.frame, b.frame) ||
        a.trailingAction.has_value() != b.trailingAction.has_value())
        return false;
    if (a.trailingAction && !same(*a.trailingAction, *b.trailingAction))
        return false;
    return a.usesStandaloneGlyph == b.usesStandaloneGlyph && a.standaloneGlyphGap == b.standaloneGlyphGap;
}

namespace {

constexpr int composerAncestorSteps = 6;
constexpr int nestedAncestorSteps = 10;
constexpr int childrenPerElement = 16;
constexpr int actionElementsExamined = 32;
constexpr int footerChildren = 8;
constexpr int footerElementsExamined = 24;

bool isButtonRole(const QString& role) {
    return role == QLatin1String("AXButton") || role == QLatin1String("AXPopUpButton");
}

} // namespace

PromptFieldGeometry::PromptFieldGeometry(std::shared_ptr<Accessibility> accessibility,
                                         std::shared_ptr<ScreenGeometry> screens, AttributeReader reader)
    : accessibility_(std::move(accessibility)), screens_(std::move(screens)), reader_(std::move(reader)) {}

std::optional<AXValue> PromptFieldGeometry::copyAXValue(const AXElement& element,
                                                        const QString& attribute) const {
    if (reader_)
        return reader_(element, attribute);
    AXResult<AXValue> result = accessibility_->copyAttributeValue(element, attribute);
    if (!result.ok() || result.value.isNone())
        return std::nullopt;
    return result.value;
}

std::optional<AXElement> PromptFieldGeometry::elementAttribute(const AXElement& element,
                                                               const QString& attribute) const {
    const std::optional<AXValue> value = copyAXValue(element, attribute);
    if (!value)
        return std::nullopt;
    std::optional<AXElement> result = value->element();
    if (result && result->isNull())
        return std::nullopt;
    return result;
}

std::optional<std::vector<AXElement>> PromptFieldGeometry::children(const AXElement& element) const {
    const std::optional<AXValue> value = copyAXValue(element, QStringLiteral("AXChildren"));
    if (!value)
        return std::nullopt;
    return value->list();
}

std::optional<QRectF> PromptFieldGeometry::rawAXFrame(const AXElement& element) const {
    const std::optional<AXValue> position = copyAXValue(element, QStringLiteral("AXPosition"));
    const std::optional<AXValue> size = copyAXValue(element, QStringLiteral("AXSize"));
    if (!position || !size)
        return std::nullopt;
    const std::optional<QPointF> origin = position->point();
    const std::optional<QSizeF> extent = size->size();
    if (!origin || !extent)
        return std::nullopt;
    const QRectF rect(*origin, *extent);
    if (!std::isfinite(rect.left()) || !std::isfinite(rect.right()) || !std::isfinite(rect.top()) ||
        !std::isfinite(rect.bottom()) || !(rect.width() > 0) || !(rect.height() > 0))
        return std::nullopt;
    return rect;
}

std::optional<QRectF> PromptFieldGeometry::screenRect(const QRectF& raw,
                                                      const std::vector<ScreenInfo>& screens) {
    if (screens.empty())
        return std::nullopt;
    const QRectF& first = screens.front().frame;
    return QRectF(raw.x(), maxY(first) - (raw.y() + raw.height()), raw.width(), raw.height());
}

std::optional<QRectF> PromptFieldGeometry::frameForElement(const AXElement& element) const {
    const std::optional<QRectF> raw = rawAXFrame(element);
    if (!raw)
        return std::nullopt;
    return screenRect(*raw, screens_->screens());
}

ComposerGeometry PromptFieldGeometry::composerGeometry(const AXElement& editor, const QRectF& editorFrame,
                                                       const std::optional<AXElement>& window) const {
    const QRectF& e = editorFrame;
    std::optional<QRectF> remembered;
    AXElement current = editor;
    for (int step = 0; step < composerAncestorSteps; ++step) {
        const std::optional<AXElement> parent = elementAttribute(current, QStringLiteral("AXParent"));
        if (!parent || (window && *parent == *window))
            break;
        current = *parent;
        const std::optional<QRectF> frame = frameForElement(current);
        if (!frame)
            continue;
        const QRectF& a = *frame;
        const bool boxed = contains(a, e) && minY(a) >= minY(e) - 96 && maxY(a) > maxY(e) &&
                           minX(a) >= minX(e) - 24 && maxX(a) <= maxX(e) + 48;
        const bool tight = boxed && maxY(a) <= maxY(e) + 32;
        const bool loose = boxed && !tight && maxY(a) <= maxY(e) + 192;
        if (!tight && !loose)
            continue;
        const std::optional<std::vector<AXElement>> kids = children(current);
        if (!kids)
            continue;
        if (tight) {
            bool hasButton = false;
            for (std::size_t i = 0; i < kids->size() && i < std::size_t(childrenPerElement) && !hasButton;
                 ++i) {
                const std::optional<AXValue> role = copyAXValue((*kids)[i], QStringLiteral("AXRole"));
                hasButton = role && role->text() && isButtonRole(*role->text());
            }
            if (!hasButton)
                continue;
            if (std::optional<QRectF> action =
                    trailingComposerAction(*kids, a, e, ComposerActionLayout::tightContainer))
                return {a, action};
            if (!remembered)
                remembered = a;
        } else if (std::optional<QRectF> action =
                       trailingComposerAction(*kids, a, e, ComposerActionLayout::looseContainer)) {
            return {a, action};
        }
    }
    return {remembered.value_or(e), std::nullopt};
}

std::optional<QRectF> PromptFieldGeometry::trailingComposerAction(const std::vector<AXElement>& elements,
                                                                  const QRectF& composer,
                                                                  const QRectF& editor,
                                                                  ComposerActionLayout layout) const {
    using L = ComposerActionLayout;
    const QRectF& k = composer;
    const QRectF& e = editor;
    const bool beside = layout == L::nestedActions || layout == L::codexDesktop;
    const bool middleRule = layout == L::looseContainer || layout == L::zenGemini;
    double limit = minY(e) + 4;
    if (beside)
        limit = maxY(k);
    else if (layout == L::zenGemini)
        limit = std::min(minY(k) + 100, maxY(k));
    const int depthLimit = layout == L::tightContainer ? 3 : 5;

    std::vector<std::pair<AXElement, int>> work;
    for (std::size_t i = 0; i < elements.size() && i < std::size_t(childrenPerElement); ++i)
        work.emplace_back(elements[i], 1);

    std::optional<QRectF> best;
    int examined = 0;
    while (!work.empty() && examined < actionElementsExamined) {
        const auto [element, depth] = work.back();
        work.pop_back();
        ++examined;
        const std::optional<AXValue> roleValue = copyAXValue(element, QStringLiteral("AXRole"));
        if (!roleValue || !roleValue->text())
            continue;
        const QString role = *roleValue->text();
        const bool candidate =
            role == QLatin1String("AXButton") || (role == QLatin1String("AXCheckBox") &&
                                                  layout != L::tightContainer && layout != L::looseContainer);
        const bool container = role == QLatin1String("AXGroup") || role == QLatin1String("AXToolbar");
        if (!candidate && !container)
            continue;
        const std::optional<QRectF> frame = frameForElement(element);
        if (!frame)
            continue;
        const QRectF& b = *frame;
        if (!(maxX(b) >= maxX(k) - 32 && minY(b) <= limit && intersects(b, k)))
            continue;
        if (container) {
            if (depth < depthLimit) {
                if (const std::optional<std::vector<AXElement>> kids = children(element))
                    for (std::size_t i = 0; i < kids->size() && i < std::size_t(childrenPerElement); ++i)
                        work.emplace_back((*kids)[i], depth + 1);
            }
            continue;
        }
        if (!contains(k, b))
            continue;
        bool accepted = false;
        if (beside) {
            const bool level = minY(b) < maxY(e) && maxY(b) > minY(e);
            const bool right = minX(b) >= maxX(e);
            const bool narrowAtEdge = layout == L::codexDesktop && b.width() <= 48 && maxX(b) >= maxX(e) - 12;
            accepted = level && (right || narrowAtEdge);
        } else if (maxY(b) <= limit) {
            const bool belowEditor =
                maxY(b) <= minY(e) + 4 && (layout != L::looseContainer || minY(b) <= minY(k) + 60);
            accepted = belowEditor || (layout == L::zenGemini && minX(b) >= maxX(e));
        }
        if (!accepted)
            continue;
        if (!best) {
            best = b;
        } else if (middleRule && std::abs(midY(b) - midY(*best)) > 4) {
            if (std::abs(midY(b) - minY(e)) < std::abs(midY(*best) - minY(e)))
                best = b;
        } else if (maxX(b) > maxX(*best)) {
            best = b;
        }
    }
    return best;
}

double PromptFieldGeometry::zenGeminiLandingOffset(const AXElement& editor, const QRectF& frame) const {
    const QRectF& f = frame;
    const std::optional<AXElement> parent = elementAttribute(editor, QStringLiteral("AXParent"));
    if (!parent)
        return 0;
    const std::optional<QRectF> wrapper = frameForElement(*parent);
    if (!wrapper)
        return 0;
    const std::optional<double> footer = GlyphPlacement::zenGeminiFooterOffset(f, *wrapper);
    if (!footer)
        return 0;
    const double offset = *footer;

    std::vector<std::pair<AXElement, int>> work;
    if (const std::optional<std::vector<AXElement>> kids = children(*parent))
        for (std::size_t i = 0; i < kids->size() && i < std::size_t(footerChildren); ++i)
            work.emplace_back((*kids)[i], 1);
    bool chat = false;
    bool task = false;
    int examined = 0;
    while (!work.empty() && examined < footerElementsExamined) {
        const auto [element, depth] = work.back();
        work.pop_back();
        ++examined;
        const std::optional<QRectF> b = frameForElement(element);
        if (!b || isEmpty(*b) || maxY(*b) > minY(f) || minY(*b) < minY(f) + offset)
            continue;
        const std::optional<AXValue> roleValue = copyAXValue(element, QStringLiteral("AXRole"));
        if (!roleValue || !roleValue->text())
            continue;
        const QString role = *roleValue->text();
        if (role == QLatin1String("AXCheckBox")) {
            QString label;
            if (const std::optional<AXValue> title = copyAXValue(element, QStringLiteral("AXTitle")))
                label = title->text().value_or(QString());
            if (label.isEmpty())
                if (const std::optional<AXValue> description =
                        copyAXValue(element, QStringLiteral("AXDescription")))
                    label = description->text().value_or(QString());
            chat = chat || label == QLatin1String("Chat");
            task = task || label == QLatin1String("Task");
        } else if (role == QLatin1String("AXGroup") && depth <= 2) {
            if (const std::optional<std::vector<AXElement>> kids = children(element))
                for (std::size_t i = 0; i < kids->size() && i < std::size_t(footerChildren); ++i)
                    work.emplace_back((*kids)[i], depth + 1);
        }
    }
    return chat && task ? offset : 0;
}

ComposerGeometry
PromptFieldGeometry::composerGeometryWithNestedActions(const AXElement& editor, const QRectF& editorFrame,
                                                       const std::optional<AXElement>& window, bool zenGemini,
                                                       ComposerActionLayout layout) const {
    const QRectF& e = editorFrame;
    const bool standalone = layout == ComposerActionLayout::nestedActions;
    const double rightMargin = standalone ? 0 : 16;
    const double lowerSlack = standalone ? 64 : 32;
    std::vector<QRectF> ancestors;
    AXElement current = editor;
    for (int step = 0; step < nestedAncestorSteps; ++step) {
        const std::optional<AXElement> parent = elementAttribute(current, QStringLiteral("AXParent"));
        if (!parent || (window && *parent == *window))
            break;
        current = *parent;
        const std::optional<QRectF> frame = frameForElement(current);
        if (!frame)
            continue;
        const QRectF& a = *frame;
        ancestors.push_back(a);
        bool passes = false;
        if (layout == ComposerActionLayout::zenGemini)
            passes = contains(a, e) && a.width() <= 2.5 * e.width() && a.height() <= e.height() + 140 &&
                     (maxX(a) >= maxX(e) + 16 || minY(a) <= minY(e) - 16);
        else
            passes = contains(a, e) && maxX(e) + rightMargin <= maxX(a) && maxX(a) <= maxX(e) + 120 &&
                     minX(a) >= minX(e) - 64 && maxY(a) <= maxY(e) + 24 && minY(a) >= minY(e) - lowerSlack;
        if (!passes)
            continue;
        const std::optional<std::vector<AXElement>> kids = children(current);
        if (!kids)
            continue;
        if (std::optional<QRectF> action = trailingComposerAction(*kids, a, e, layout)) {
            const double offset = zenGemini ? zenGeminiLandingOffset(current, a) : 0;
            return {a.translated(0, offset), action->translated(0, offset)};
        }
    }
    return {GlyphPlacement::dockFrame(e, ancestors), std::nullopt};
}

QRectF PromptFieldGeometry::composerDockFrame(const AXElement& editor, const QRectF& editorFrame) const {
    std::vector<QRectF> ancestors;
    AXElement current = editor;
    while (ancestors.size() < 6) {
        const std::optional<AXElement> parent = elementAttribute(current, QStringLiteral("AXParent"));
        if (!parent)
            break;
        const std::optional<QRectF> frame = frameForElement(*parent);
        if (!frame)
            break;
        ancestors.push_back(*frame);
        current = *parent;
    }
    return GlyphPlacement::dockFrame(editorFrame, ancestors);
}
