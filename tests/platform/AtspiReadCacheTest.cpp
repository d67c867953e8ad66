// What the AT-SPI back end answers without asking an application again, and when it stops.
#include "Platform/accessibility/AtspiReadCache.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using Clock = AtspiReadCache::Clock;

namespace {

const QString chat = QStringLiteral(":1.42");
const QString other = QStringLiteral(":1.77");
const Clock::time_point t0 = Clock::time_point{} + 1000s;

AXElement element(const QString& path, const QString& bus = chat) {
    return AXElement(bus, QStringLiteral("/org/a11y/atspi/accessible/") + path, 42);
}

const AXElement app(chat, QStringLiteral("/org/a11y/atspi/accessible/root"), 42);

// The answer kept for an attribute, as the back end would give it (none: ask the application).
std::optional<AXResult<AXValue>> kept(AtspiReadCache& cache, const AXElement& e, const char* attribute,
                                      Clock::time_point at) {
    return cache.answer(e, QString::fromLatin1(attribute), at);
}

bool keeps(AtspiReadCache& cache, const AXElement& e, const char* attribute, const AXValue& value,
           Clock::time_point at) {
    const auto answer = kept(cache, e, attribute, at);
    return answer && answer->ok() && answer->value == value;
}

TEST(AtspiReadCache, FactsOfAnElementAreKeptForGood) {
    AtspiReadCache cache;
    const AXElement field = element("7");
    const AXElement window = element("1");
    const AXElement document = element("5");
    EXPECT_FALSE(kept(cache, field, "AXRole", t0)) << "nothing is known of an element never read";

    cache.noteRole(field, QStringLiteral("AXTextArea"), QString());
    cache.noteRoleDescription(field, QStringLiteral("entry"));
    cache.noteParent(field, document);
    cache.noteWindow(field, window);
    cache.noteDocument(field, false);
    cache.noteParent(app, AXElement());
    // Events and time change nothing of what an element is.
    cache.textChanged(chat);
    cache.boundsChanged(chat);
    cache.windowChanged(chat);
    const auto later = t0 + 24h;
    EXPECT_TRUE(keeps(cache, field, "AXRole", AXValue(QStringLiteral("AXTextArea")), later));
    EXPECT_EQ(kept(cache, field, "AXSubrole", later)->error, AXError::noValue);
    EXPECT_TRUE(keeps(cache, field, "AXRoleDescription", AXValue(QStringLiteral("entry")), later));
    EXPECT_TRUE(keeps(cache, field, "AXParent", AXValue(document), later));
    EXPECT_TRUE(keeps(cache, field, "AXWindow", AXValue(window), later));
    EXPECT_EQ(kept(cache, app, "AXParent", later)->error, AXError::noValue);
    // Only a web document has an address: another element's is not asked for.
    EXPECT_EQ(kept(cache, field, "AXURL", later)->error, AXError::attributeUnsupported);
    // What was never learnt is asked for.
    EXPECT_FALSE(kept(cache, field, "AXTitle", later));
    EXPECT_FALSE(kept(cache, field, "AXChildren", later));
    EXPECT_FALSE(kept(cache, window, "AXRole", later));
    // The same path of another application is another element.
    EXPECT_FALSE(kept(cache, element("7", other), "AXRole", later));
}

TEST(AtspiReadCache, RecentAnswersLastUntilAnEventOfTheirKindOrTheirAge) {
    const AXElement field = element("7");
    const AXElement window = element("1");
    const AXElement document = element("5");
    const AtspiReadCache::Ages ages;
    struct Case {
        const char* name;
        AXElement element;
        const char* attribute;
        AXValue value;
        std::function<void(AtspiReadCache&)> note;
        std::chrono::milliseconds age;
        std::function<void(AtspiReadCache&)> change; // an event that says it changed (none: only age)
        std::function<void(AtspiReadCache&)> unrelated;
    };
    const QRectF frame(100, 600, 500, 80);
    const AXResult<AXValue> address{AXError::success, AXValue(QUrl(QStringLiteral("https://claude.ai/new")))};
    const std::vector<Case> cases{
        {"text", field, "AXValue", AXValue(QStringLiteral("a draft")),
         [&](AtspiReadCache& c) { c.noteText(field, QStringLiteral("a draft"), t0); }, ages.text,
         [](AtspiReadCache& c) { c.textChanged(chat); },
         [](AtspiReadCache& c) {
             c.boundsChanged(chat);
             c.windowChanged(chat);
             c.textChanged(other);
         }},
        {"position", field, "AXPosition", AXValue(frame.topLeft()),
         [&](AtspiReadCache& c) { c.noteExtents(field, frame, t0); }, ages.extents,
         [](AtspiReadCache& c) { c.boundsChanged(chat); },
         [](AtspiReadCache& c) {
             c.textChanged(chat);
             c.boundsChanged(other);
         }},
        {"size", field, "AXSize", AXValue(frame.size()),
         [&](AtspiReadCache& c) { c.noteExtents(field, frame, t0); }, ages.extents,
         [](AtspiReadCache& c) { c.boundsChanged(chat); }, [](AtspiReadCache& c) { c.windowChanged(chat); }},
        {"minimised", window, "AXMinimized", AXValue(false),
         [&](AtspiReadCache& c) { c.noteMinimized(window, false, t0); }, ages.windowState,
         [](AtspiReadCache& c) { c.windowChanged(chat); },
         [](AtspiReadCache& c) {
             c.textChanged(chat);
             c.boundsChanged(chat);
         }},
        {"active window", app, "AXFocusedWindow", AXValue(window),
         [&](AtspiReadCache& c) { c.noteActiveWindow(app, window, t0); }, ages.activeWindow,
         [](AtspiReadCache& c) { c.windowChanged(chat); }, [](AtspiReadCache& c) { c.windowChanged(other); }},
        {"document address", document, "AXURL", address.value,
         [&](AtspiReadCache& c) { c.noteDocumentURI(document, address, t0); }, ages.document, nullptr,
         [](AtspiReadCache& c) {
             c.textChanged(chat);
             c.windowChanged(chat);
         }},
        {"placeholder", field, "AXPlaceholderValue", AXValue(QStringLiteral("Message Claude")),
         [&](AtspiReadCache& c) {
             c.noteAttributes(field, {AXError::success, AXValue(QStringLiteral("Message Claude"))},
                              {AXError::noValue, {}}, t0);
         },
         ages.attributes, nullptr, [](AtspiReadCache& c) { c.textChanged(chat); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtspiReadCache cache;
        EXPECT_FALSE(kept(cache, c.element, c.attribute, t0));
        c.note(cache);
        EXPECT_TRUE(keeps(cache, c.element, c.attribute, c.value, t0));
        c.unrelated(cache);
        EXPECT_TRUE(keeps(cache, c.element, c.attribute, c.value, t0 + c.age - 1ms));
        EXPECT_FALSE(kept(cache, c.element, c.attribute, t0 + c.age)) << "too old to give without asking";
        EXPECT_FALSE(kept(cache, c.element, c.attribute, t0 - 1ms)) << "a clock that went back";
        if (c.change) {
            c.note(cache);
            c.change(cache);
            EXPECT_FALSE(kept(cache, c.element, c.attribute, t0)) << "an event said it changed";
            c.note(cache); // read again after the event: kept again
            EXPECT_TRUE(keeps(cache, c.element, c.attribute, c.value, t0));
        }
    }
}

TEST(AtspiReadCache, AnApplicationThatChangesATextWithoutAnEventHasItsTextsReadEveryTime) {
    AtspiReadCache cache;
    const AXElement field = element("7");
    const AXElement notes = element("9");
    const AXElement elsewhere = element("7", other);
    const auto old = t0 + AtspiReadCache::Ages{}.text;
    // A text that changed with an event says nothing against its application.
    cache.noteText(field, QStringLiteral("first"), t0);
    cache.textChanged(chat);
    cache.noteText(field, QStringLiteral("second"), t0);
    EXPECT_TRUE(cache.keepsTexts(chat));
    // Read again only because it grew old: the same text is no news either.
    cache.noteText(field, QStringLiteral("second"), old);
    EXPECT_TRUE(cache.keepsTexts(chat));
    // Read again because it grew old, and it is another text: no event told of it.
    cache.noteText(elsewhere, QStringLiteral("kept elsewhere"), old);
    cache.noteText(notes, QStringLiteral("notes"), old);
    cache.noteText(field, QStringLiteral("third"), old + AtspiReadCache::Ages{}.text);
    EXPECT_FALSE(cache.keepsTexts(chat));
    const auto now = old + AtspiReadCache::Ages{}.text;
    EXPECT_FALSE(kept(cache, field, "AXValue", now));
    EXPECT_FALSE(kept(cache, notes, "AXValue", old)) << "every text of that application";
    cache.noteText(field, QStringLiteral("fourth"), now);
    EXPECT_FALSE(kept(cache, field, "AXValue", now));
    EXPECT_TRUE(cache.keepsTexts(other));
    EXPECT_TRUE(keeps(cache, elsewhere, "AXValue", AXValue(QStringLiteral("kept elsewhere")), old));
}

TEST(AtspiReadCache, AnElementSeenMovingDropsTheExtentsKeptOfItsApplication) {
    AtspiReadCache::Ages ages;
    ages.extents = 1000ms; // long enough that only the move can drop them
    AtspiReadCache cache(ages);
    const AXElement field = element("7");
    const AXElement window = element("1");
    const AXElement elsewhere = element("1", other);
    const QRectF windowFrame(0, 0, 1000, 800);
    cache.noteExtents(window, windowFrame, t0);
    cache.noteExtents(elsewhere, windowFrame, t0);
    cache.noteExtents(field, QRectF(100, 600, 500, 80), t0);
    // Read again where it was: the others stand.
    cache.noteExtents(field, QRectF(100, 600, 500, 80), t0 + 100ms);
    EXPECT_TRUE(keeps(cache, window, "AXPosition", AXValue(windowFrame.topLeft()), t0 + 200ms));
    // Read again somewhere else (the window moved, the page scrolled): the window is asked again.
    cache.noteExtents(field, QRectF(140, 640, 500, 80), t0 + 300ms);
    EXPECT_FALSE(kept(cache, window, "AXPosition", t0 + 400ms));
    EXPECT_FALSE(kept(cache, window, "AXSize", t0 + 400ms));
    EXPECT_TRUE(keeps(cache, field, "AXPosition", AXValue(QPointF(140, 640)), t0 + 400ms));
    EXPECT_TRUE(keeps(cache, elsewhere, "AXSize", AXValue(windowFrame.size()), t0 + 400ms));
}

TEST(AtspiReadCache, TheWindowLastActiveIsRememberedPastItsAgeAndItsEvents) {
    AtspiReadCache cache;
    const AXElement window = element("1");
    EXPECT_FALSE(cache.lastActiveWindow(app));
    cache.noteActiveWindow(app, window, t0);
    cache.windowChanged(chat);
    EXPECT_FALSE(kept(cache, app, "AXFocusedWindow", t0));
    EXPECT_EQ(cache.lastActiveWindow(app), std::optional<AXElement>(window)) << "the first to look at again";
    cache.noteActiveWindow(app, AXElement(), t0);
    EXPECT_EQ(kept(cache, app, "AXFocusedWindow", t0)->error, AXError::noValue);
    EXPECT_FALSE(cache.lastActiveWindow(app));
}

TEST(AtspiReadCache, PastItsLimitEverythingIsForgottenAndKeptAnew) {
    AtspiReadCache cache;
    const AXElement first = element("first");
    cache.noteRole(first, QStringLiteral("AXButton"), QString());
    for (int i = 0; i <= AtspiReadCache::elementLimit; ++i)
        cache.noteRole(element(QString::number(i)), QStringLiteral("AXGroup"), QString());
    EXPECT_FALSE(kept(cache, first, "AXRole", t0));
    cache.noteRole(first, QStringLiteral("AXButton"), QString());
    EXPECT_TRUE(keeps(cache, first, "AXRole", AXValue(QStringLiteral("AXButton")), t0));
    cache.clear();
    EXPECT_FALSE(kept(cache, first, "AXRole", t0));
}

} // namespace

TEST(AtspiReadCache, WhileTheWindowsAreWatchedExtentsAreKeptUntilOneMoves) {
    const AtspiReadCache::Ages ages;
    AtspiReadCache cache(ages);
    const AXElement field = element("7");
    const QRectF frame(100, 600, 500, 80);
    cache.watchWindows(true);
    cache.noteExtents(field, frame, t0);
    EXPECT_TRUE(keeps(cache, field, "AXPosition", AXValue(frame.topLeft()), t0 + ages.watchedExtents - 1ms))
        << "nothing moved";
    EXPECT_FALSE(kept(cache, field, "AXSize", t0 + ages.watchedExtents)) << "what moves inside a window";
    // A window moved (or was resized, shown, hidden): every extent is read again.
    cache.noteExtents(field, frame, t0);
    cache.windowsMoved();
    EXPECT_FALSE(kept(cache, field, "AXPosition", t0));
    cache.noteExtents(field, frame, t0);
    EXPECT_TRUE(keeps(cache, field, "AXSize", AXValue(frame.size()), t0 + 1ms));
    // No longer watched: kept only briefly again, from the moment the watch ended.
    cache.watchWindows(false);
    EXPECT_FALSE(kept(cache, field, "AXPosition", t0 + 1ms));
    cache.noteExtents(field, frame, t0);
    EXPECT_TRUE(keeps(cache, field, "AXPosition", AXValue(frame.topLeft()), t0 + ages.extents - 1ms));
    EXPECT_FALSE(kept(cache, field, "AXPosition", t0 + ages.extents));
}
