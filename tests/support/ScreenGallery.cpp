#include "ScreenGallery.h"

#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>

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

// The ways a container lets what it holds move: those its content runs past it. A scroll area's
// viewport is a plain container on the bus, its content as large as the content is.
struct Ways {
    bool across = false, down = false;
};
Ways overflow(const QRect& container, const QRect& content) {
    return {content.left() < container.left() || content.right() > container.right(),
            content.top() < container.top() || content.bottom() > container.bottom()};
}

class Walk {
public:
    Walk(AtspiReader& atspi, const QRect& area) : atspi_(atspi), area_(area) {}

    // The object, when it shows inside the area, and what it holds.
    void visit(const AtspiObject& object, int depth) {
        if (depth > 40 || !atspi_.has(object, AtspiState::showing))
            return;
        const std::optional<QRect> rect = atspi_.extents(object);
        if (!rect || rect->isEmpty() || !rect->intersects(area_))
            return;
        const QString role = atspi_.roleName(object);
        if (textRoles().contains(role) || isField(role))
            note(object, role, *rect);
        ancestors_.push_back(*rect);
        for (const AtspiObject& child : atspi_.children(object))
            visit(child, depth + 1);
        ancestors_.pop_back();
    }

    // Where the program's other windows stand over the next one visited: its texts there do not show.
    void setCovers(std::vector<QRect> covers) { covers_ = std::move(covers); }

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
        // What the ancestors leave of it: a container that scrolls moves part of it away the ways it
        // scrolls; any other hiding cuts it, to the part left (nothing, where it hides it whole).
        QRect shown = rect;
        bool cut = false;
        for (std::size_t i = ancestors_.size(); i-- > 0;) {
            const QRect& a = ancestors_[i];
            const QRect bounds = a.adjusted(-slack, -slack, slack, slack);
            const bool across = shown.left() < bounds.left() || shown.right() > bounds.right();
            const bool down = shown.top() < bounds.top() || shown.bottom() > bounds.bottom();
            if (shown.isEmpty() || (!across && !down)) {
                shown &= a;
                continue;
            }
            const Ways ways = i + 1 < ancestors_.size() ? overflow(a, ancestors_[i + 1]) : Ways{};
            if ((across && !ways.across) || (down && !ways.down))
                cut = true;
            shown &= a;
        }
        if (!cut &&
            (shown.isEmpty() || shown.width() * 2 < rect.width() || shown.height() * 2 < rect.height()))
            return; // scrolled (mostly) out of sight
        // Under another of the program's windows it does not show here (that window's texts do).
        if (std::any_of(covers_.cbegin(), covers_.cend(),
                        [&](const QRect& c) { return c.intersects(shown); }))
            return;
        if (cut && shown.isEmpty()) {
            t.shown = QStringLiteral(""); // nothing of it shows: cut, and nothing to measure
            texts.push_back(t);
            return;
        }
        t.rect = QRectF((cut ? rect : shown).translated(-area_.topLeft()));
        if (cut)
            t.room = QRectF(shown.translated(-area_.topLeft()));
        texts.push_back(t);
    }

    AtspiReader& atspi_;
    QRect area_;
    std::vector<QRect> ancestors_; // the extents of the placed objects above, outermost first
    std::vector<QRect> covers_;
};

} // namespace

std::vector<PaintedText> screenTexts(AtspiReader& atspi, const AtspiObject& root, const QRect& area) {
    // The application's windows, and the popups that opened while the reader watched: the windows
    // the objects that showed belong to, where the application does not list them.
    struct Window {
        AtspiObject object;
        bool popup = false;
    };
    std::vector<Window> windows;
    for (const AtspiObject& w : atspi.children(root))
        windows.push_back({w, false});
    const auto known = [&windows](const AtspiObject& o) {
        return std::any_of(windows.cbegin(), windows.cend(), [&](const Window& w) {
            return w.object.service == o.service && w.object.path == o.path;
        });
    };
    for (const AtspiObject& shown : atspi.shownSinceWatching()) {
        if (shown.service != root.service)
            continue;
        AtspiObject window = shown;
        for (int up = 0; up < 40; ++up) {
            const std::optional<AtspiObject> parent = atspi.parent(window);
            if (!parent || (parent->service == root.service && parent->path == root.path))
                break;
            window = *parent;
        }
        if (!known(window))
            windows.push_back({window, true});
    }
    // What stands over a window: every popup, and the active window over the others.
    std::vector<QRect> popups, active;
    for (const Window& w : windows) {
        const std::optional<QRect> rect = atspi.extents(w.object);
        if (!rect || rect->isEmpty() || !atspi.has(w.object, AtspiState::showing))
            continue;
        if (w.popup)
            popups.push_back(*rect);
        else if (atspi.has(w.object, AtspiState::active))
            active.push_back(*rect);
    }
    Walk walk(atspi, area);
    for (const Window& w : windows) {
        std::vector<QRect> covers;
        if (!w.popup) {
            covers = popups;
            if (!atspi.has(w.object, AtspiState::active))
                covers.insert(covers.end(), active.begin(), active.end());
        }
        walk.setCovers(std::move(covers));
        walk.visit(w.object, 1);
    }
    return walk.texts;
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
