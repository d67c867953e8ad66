#include "ScreenGallery.h"

#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>

namespace {

// The roles whose name is the text the object draws (a field's is its label: its contents count).
const QSet<QString>& textRoles() {
    static const QSet<QString> roles = {
        QStringLiteral("label"),         QStringLiteral("static"),    QStringLiteral("push button"),
        QStringLiteral("toggle button"), QStringLiteral("check box"), QStringLiteral("radio button"),
        QStringLiteral("list item"),     QStringLiteral("menu item"), QStringLiteral("page tab"),
        QStringLiteral("link"),          QStringLiteral("heading"),   QStringLiteral("combo box"),
        QStringLiteral("table cell"),
    };
    return roles;
}

bool isField(const QString& role) {
    return role == QLatin1String("text") || role == QLatin1String("entry");
}

const QChar ellipsis(0x2026);

// Pixels an ancestor may hide of a text's box before ink is lost (a box includes its leading).
constexpr int slack = 2;

struct Ancestor {
    AtspiObject object;
    QString role;
    QRect rect;
};

// The ways a scroll pane scrolls: those of the scroll bars it shows (a bar wider than high scrolls
// across).
struct Ways {
    bool across = false, down = false;
};
Ways scrollWays(AtspiReader& atspi, const AtspiObject& pane) {
    Ways ways;
    for (const AtspiObject& child : atspi.children(pane)) {
        if (atspi.roleName(child) != QLatin1String("scroll bar") || !atspi.has(child, AtspiState::showing))
            continue;
        if (const auto bar = atspi.extents(child); bar && !bar->isEmpty())
            (bar->width() > bar->height() ? ways.across : ways.down) = true;
    }
    return ways;
}

class Walk {
public:
    Walk(AtspiReader& atspi, const QRect& area) : atspi_(atspi), area_(area) {}

    // The object and what it holds; the root may be one without a place (the application).
    void visit(const AtspiObject& object, int depth) {
        if (depth > 40 || (depth > 0 && !atspi_.has(object, AtspiState::showing)))
            return;
        const std::optional<QRect> rect = atspi_.extents(object);
        if (depth > 0 && (!rect || rect->isEmpty() || !rect->intersects(area_)))
            return;
        const QString role = atspi_.roleName(object);
        if (rect && (textRoles().contains(role) || isField(role)))
            note(object, role, *rect);
        if (rect)
            ancestors_.push_back({object, role, *rect});
        for (const AtspiObject& child : atspi_.children(object))
            visit(child, depth + 1);
        if (rect)
            ancestors_.pop_back();
    }

    std::vector<PaintedText> texts;

private:
    void note(const AtspiObject& object, const QString& role, const QRect& rect) {
        // Texts the picture's edge crosses are no part of what it shows.
        if (!area_.contains(rect))
            return;
        PaintedText t;
        const QString drawn = atspi_.text(object);
        if (isField(role)) {
            t.text = t.shown = drawn;
        } else {
            t.text = atspi_.name(object);
            t.shown = t.text;
            const QString stem =
                drawn.trimmed().chopped(drawn.trimmed().endsWith(ellipsis) ? 1 : 0).trimmed();
            if (drawn.trimmed().endsWith(ellipsis) && t.text.trimmed().size() > stem.size() + 1 &&
                t.text.startsWith(stem, Qt::CaseInsensitive))
                t.shown = drawn;
        }
        if (t.text.trimmed().isEmpty())
            return;
        // What the ancestors leave of it: a scroll pane moves part of it away the ways it scrolls;
        // any other hiding cuts it, to the part left.
        QRect shown = rect;
        bool scrolled = false, cut = false;
        for (auto a = ancestors_.rbegin(); a != ancestors_.rend(); ++a) {
            const QRect bounds = a->rect.adjusted(-slack, -slack, slack, slack);
            const bool across = shown.left() < bounds.left() || shown.right() > bounds.right();
            const bool down = shown.top() < bounds.top() || shown.bottom() > bounds.bottom();
            if (shown.isEmpty() || (!across && !down)) {
                shown &= a->rect;
                continue;
            }
            if (a->role == QLatin1String("scroll pane")) {
                const Ways ways = scrollWays(atspi_, a->object);
                if ((!across || ways.across) && (!down || ways.down))
                    scrolled = true;
                else
                    cut = true;
            } else {
                cut = true;
            }
            shown &= a->rect;
        }
        if (!cut &&
            (shown.isEmpty() || shown.width() * 2 < rect.width() || shown.height() * 2 < rect.height()))
            return; // scrolled (mostly) out of sight
        t.rect = QRectF((scrolled && !cut ? shown : rect).translated(-area_.topLeft()));
        if (cut)
            t.room = QRectF(shown.translated(-area_.topLeft()));
        texts.push_back(t);
    }

    AtspiReader& atspi_;
    QRect area_;
    std::vector<Ancestor> ancestors_;
};

} // namespace

std::vector<PaintedText> screenTexts(AtspiReader& atspi, const AtspiObject& root, const QRect& area) {
    Walk walk(atspi, area);
    walk.visit(root, 0);
    // The popups of the same application that opened while the reader watched and still show.
    static const QSet<QString> popupRoles = {QStringLiteral("popup menu"), QStringLiteral("menu"),
                                             QStringLiteral("frame"), QStringLiteral("window"),
                                             QStringLiteral("dialog")};
    for (const AtspiObject& shown : atspi.shownSinceWatching())
        if (shown.service == root.service && popupRoles.contains(atspi.roleName(shown)))
            walk.visit(shown, 1);
    // A window that showed is also below the application: each text once.
    std::vector<PaintedText> texts;
    for (const PaintedText& t : walk.texts)
        if (std::none_of(texts.cbegin(), texts.cend(),
                         [&](const PaintedText& seen) { return seen.text == t.text && seen.rect == t.rect; }))
            texts.push_back(t);
    return texts;
}

GalleryCheckResult saveScreenGallery(const QImage& picture, const std::vector<PaintedText>& texts,
                                     const QString& area, const QString& name) {
    const QString path = galleryPicturePath(area, name);
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
    const GalleryCheckResult result = inspectGalleryTexts(texts, picture, area, name);
    reportGalleryCheck(result);
    EXPECT_GT(result.labels, 0) << "no text of " << (area + QLatin1Char('/') + name).toStdString()
                                << " was found on the screen";
    return result;
}
