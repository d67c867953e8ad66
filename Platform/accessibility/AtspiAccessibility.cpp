// libatspi first (through the back end's own headers): GLib's headers use names that Qt defines as
// macros.
#include "AtspiOwner.h"

#include "AtspiAccessibility.h"

#include "AtspiAttributes.h"
#include "AtspiGeometry.h"
#include "AtspiNodes.h"
#include "AtspiObserver.h"
#include "AtspiReadsTogether.h"
#include "AtspiTrust.h"
#include "ScreenGeometry.h"

#include <QPointF>

#include <cmath>
#include <unistd.h>

using namespace Atspi;

AtspiAccessibility::AtspiAccessibility() : AtspiAccessibility(Options{}) {}

AtspiAccessibility::AtspiAccessibility(Options options) : options_(options) {}

AtspiAccessibility::~AtspiAccessibility() = default;

void AtspiAccessibility::setWindowActivationHandler(WindowActivationHandler handler) {
    owner().setWindowActivationHandler(std::move(handler));
}

bool AtspiAccessibility::isProcessTrusted(bool prompt) {
    return accessibilityEnabled(prompt) && owner().initialized();
}

AXElement AtspiAccessibility::application(pid_t pid) {
    if (pid <= 0)
        return {};
    if (pid == getpid() || !isProcessTrusted())
        return AXElement(QString(), QString(), pid);
    if (const auto known = owner().knownApplication(pid)) {
        if (!owner().precheck(*known) || *owner().precheck(*known) == AXError::cannotComplete)
            return *known;
        owner().forgetApplication(pid); // it quit: look again
    }
    const auto deadline =
        Clock::now() + std::chrono::microseconds(qint64(AXElement::defaultMessagingTimeout * 1e6));
    auto result = owner().run<AXElement>(deadline, [pid]() -> AXElement {
        AtspiAccessible* app = owner().applicationOf(pid);
        if (!app)
            return AXElement(QString(), QString(), pid);
        AXElement element = owner().wrap(app);
        owner().rememberApplication(pid, element);
        return element;
    });
    return result.value_or(AXElement(QString(), QString(), pid));
}

AXResult<pid_t> AtspiAccessibility::pid(const AXElement& element) {
    if (element.isNull() || element.pid() <= 0)
        return {AXError::invalidUIElement, 0};
    return {AXError::success, element.pid()};
}

namespace {

Clock::time_point deadlineFor(const AXElement& element) {
    return Clock::now() + std::chrono::microseconds(qint64(element.messagingTimeout() * 1e6));
}

template <typename R, typename F> R onOwner(const AXElement& element, F work, R timedOut) {
    auto result = owner().run<R>(
        deadlineFor(element),
        [element, work]() -> R {
            AtspiAccessible* object = Owner::object(element);
            R answer = work(object);
            if (object)
                owner().adoptConnection(object); // the call may have opened the application's own
            return answer;
        },
        element.busName());
    return result ? *result : timedOut;
}

} // namespace

AXResult<AXValue> AtspiAccessibility::copyAttributeValue(const AXElement& element, const QString& attribute) {
    if (!isProcessTrusted())
        return {AXError::apiDisabled, {}};
    if (auto early = owner().precheck(element))
        return {*early, {}};
    if (!element.backendRef())
        return {AXError::invalidUIElement, {}};
    if (attribute == QLatin1String("AXManualAccessibility") ||
        attribute == QLatin1String("AXEnhancedUserInterface"))
        return {AXError::attributeUnsupported, {}};
    const bool events = options_.focusFromEvents;
    if (events && attribute == QLatin1String("AXFocusedUIElement") && element.path() == rootPath) {
        if (auto focused = owner().knownFocus(element.busName()); focused && !owner().precheck(*focused))
            return {AXError::success, AXValue(*focused)};
    }
    if (auto ahead = owner().readAhead().take(element, attribute, Clock::now())) {
        if (const auto list = ahead->value.list())
            owner().rememberChildren(element, *list); // its count and members follow
        return *ahead;
    }
    // Where nothing tells where another application's elements are, no extents are kept either.
    const bool placeless =
        (attribute == QLatin1String("AXPosition") || attribute == QLatin1String("AXSize")) &&
        !ScreenGeometry::current()->globalPositionsAvailable();
    // What events keep true is given only once every event sent so far has been handled.
    const bool watched = attribute == QLatin1String("AXValue") || attribute == QLatin1String("AXPosition") ||
                         attribute == QLatin1String("AXSize") || attribute == QLatin1String("AXMinimized") ||
                         attribute == QLatin1String("AXFocusedWindow");
    if (!placeless && (!watched || owner().settled()))
        if (auto kept = owner().cache().answer(element, attribute, Clock::now()))
            return *kept;
    return onOwner<AXResult<AXValue>>(element,
                                      [element, attribute, events](AtspiAccessible* object) {
                                          return readAttribute(object, element, attribute, events);
                                      },
                                      {AXError::cannotComplete, {}});
}

AXResult<int> AtspiAccessibility::attributeValueCount(const AXElement& element, const QString& attribute) {
    if (!isProcessTrusted())
        return {AXError::apiDisabled, 0};
    if (auto early = owner().precheck(element))
        return {*early, 0};
    if (!element.backendRef())
        return {AXError::invalidUIElement, 0};
    if (attribute != QLatin1String("AXChildren")) {
        const auto value = copyAttributeValue(element, attribute);
        if (!value.ok())
            return {value.error, 0};
        if (const auto list = value.value.list())
            return {AXError::success, int(list->size())};
        return {AXError::illegalArgument, 0};
    }
    // The list a count just read in one call answers for its own length, too: count, members and
    // count again all describe the one moment it was read.
    if (const auto recent = owner().recentChildren(element))
        return {AXError::success, int(recent->size())};
    if (auto ahead = owner().readAhead().take(element, attribute, Clock::now())) {
        if (const auto list = ahead->value.list()) {
            const int count = int(list->size());
            owner().rememberChildren(element, *list);
            return {AXError::success, count};
        }
    }
    return onOwner<AXResult<int>>(element,
                                  [](AtspiAccessible* object) -> AXResult<int> {
                                      if (!owner().arm())
                                          return {AXError::cannotComplete, 0};
                                      // Counted from the list itself where one call hands it over: the reads
                                      // of its members that follow are answered from that list.
                                      if (owner().answersChildrenCall(busOf(object))) {
                                          auto children = childrenOf(object);
                                          if (!children.ok())
                                              return {children.error, 0};
                                          const int count = int(children.value.size());
                                          owner().rememberChildren(object, wrapAll(children.value));
                                          return {AXError::success, count};
                                      }
                                      GError* error = nullptr;
                                      const int count = atspi_accessible_get_child_count(object, &error);
                                      if (error)
                                          return {owner().classify(error, busOf(object)), 0};
                                      return {AXError::success, count};
                                  },
                                  {AXError::cannotComplete, 0});
}

AXResult<std::vector<AXElement>> AtspiAccessibility::copyAttributeValues(const AXElement& element,
                                                                         const QString& attribute, int index,
                                                                         int maxValues) {
    if (!isProcessTrusted())
        return {AXError::apiDisabled, {}};
    if (auto early = owner().precheck(element))
        return {*early, {}};
    if (!element.backendRef())
        return {AXError::invalidUIElement, {}};
    if (index < 0 || maxValues < 0)
        return {AXError::illegalArgument, {}};
    if (attribute != QLatin1String("AXChildren")) {
        const auto value = copyAttributeValue(element, attribute);
        if (!value.ok())
            return {value.error, {}};
        auto list = value.value.list();
        if (!list)
            return {AXError::illegalArgument, {}};
        std::vector<AXElement> out;
        for (int i = index; i < int(list->size()) && int(out.size()) < maxValues; ++i)
            out.push_back((*list)[i]);
        return {AXError::success, out};
    }
    if (auto ahead = owner().readAhead().take(element, attribute, Clock::now()))
        if (const auto list = ahead->value.list())
            owner().rememberChildren(element, *list);
    if (const auto recent = owner().recentChildren(element)) {
        std::vector<AXElement> out;
        for (int i = index; i < int(recent->size()) && int(out.size()) < maxValues; ++i)
            out.push_back((*recent)[i]);
        return {AXError::success, out};
    }
    return onOwner<AXResult<std::vector<AXElement>>>(
        element,
        [index, maxValues](AtspiAccessible* object) -> AXResult<std::vector<AXElement>> {
            auto children = childrenOf(object, index, maxValues);
            if (!children.ok())
                return {children.error, {}};
            return {AXError::success, wrapAll(children.value)};
        },
        {AXError::cannotComplete, {}});
}

AXResult<bool> AtspiAccessibility::isAttributeSettable(const AXElement& element, const QString& attribute) {
    if (!isProcessTrusted())
        return {AXError::apiDisabled, false};
    if (auto early = owner().precheck(element))
        return {*early, false};
    if (!element.backendRef())
        return {AXError::invalidUIElement, false};
    return onOwner<AXResult<bool>>(
        element, [attribute](AtspiAccessible* object) { return settable(object, attribute); },
        {AXError::cannotComplete, false});
}

AXError AtspiAccessibility::setAttributeValue(const AXElement& element, const QString& attribute,
                                              const AXValue& value) {
    if (!isProcessTrusted())
        return AXError::apiDisabled;
    if (auto early = owner().precheck(element))
        return *early;
    if (!element.backendRef())
        return AXError::invalidUIElement;
    if (attribute == QLatin1String("AXManualAccessibility") ||
        attribute == QLatin1String("AXEnhancedUserInterface"))
        return AXError::attributeUnsupported;
    return onOwner<AXError>(
        element,
        [attribute, value](AtspiAccessible* object) { return writeAttribute(object, attribute, value); },
        AXError::cannotComplete);
}

AXResult<AXElement> AtspiAccessibility::elementAtPosition(const AXElement& application, float x, float y) {
    if (!isProcessTrusted())
        return {AXError::apiDisabled, {}};
    if (auto early = owner().precheck(application))
        return {*early, {}};
    if (!application.backendRef())
        return {AXError::invalidUIElement, {}};
    if (!std::isfinite(x) || !std::isfinite(y))
        return {AXError::illegalArgument, {}};
    if (!ScreenGeometry::current()->globalPositionsAvailable())
        return {AXError::noValue, {}};
    return onOwner<AXResult<AXElement>>(
        application,
        [x, y](AtspiAccessible* object) -> AXResult<AXElement> {
            double perPoint = pixelsPerPoint(object);
            int px = int(std::floor(x * perPoint));
            int py = int(std::floor(y * perPoint));
            // Start at the application's windows that hold the point, the active one first.
            AtspiAccessible* start = nullptr;
            const auto role = roleOf(object);
            if (!role.ok())
                return {role.error, {}};
            if (role.value == ATSPI_ROLE_APPLICATION) {
                auto windows = childrenOf(object);
                if (!windows.ok())
                    return {windows.error, {}};
                AtspiAccessible* fallback = nullptr;
                for (auto* w : windows.value) {
                    const auto extents = extentsOf(w);
                    if (!extents.ok() || !extents.value.contains(QPointF(x, y)))
                        continue;
                    States states(w);
                    if (!states.has(ATSPI_STATE_SHOWING))
                        continue;
                    if (states.has(ATSPI_STATE_ACTIVE) && !start)
                        start = static_cast<AtspiAccessible*>(g_object_ref(w));
                    else if (!fallback)
                        fallback = static_cast<AtspiAccessible*>(g_object_ref(w));
                }
                unrefAll(windows.value);
                if (!start)
                    start = fallback;
                else if (fallback)
                    g_object_unref(fallback);
            } else {
                start = static_cast<AtspiAccessible*>(g_object_ref(object));
            }
            if (!start)
                return {AXError::noValue, {}};
            AtspiAccessible* current = start;
            for (int depth = 0; depth < 32; ++depth) {
                AtspiComponent* component = atspi_accessible_get_component_iface(current);
                if (!component || !owner().arm()) {
                    if (component)
                        g_object_unref(component);
                    break;
                }
                GError* error = nullptr;
                AtspiAccessible* child = atspi_component_get_accessible_at_point(
                    component, px, py, ATSPI_COORD_TYPE_SCREEN, &error);
                g_object_unref(component);
                if (error) {
                    g_error_free(error);
                    if (child)
                        g_object_unref(child);
                    break;
                }
                if (!child || child == current) {
                    if (child)
                        g_object_unref(child);
                    break;
                }
                g_object_unref(current);
                current = child;
                // Entering web content may change the unit of what lies below.
                if (const auto inDocument = documentPixelsPerPoint(current);
                    inDocument && *inDocument != perPoint) {
                    perPoint = *inDocument;
                    px = int(std::floor(x * perPoint));
                    py = int(std::floor(y * perPoint));
                }
            }
            return {AXError::success, owner().wrap(current)};
        },
        {AXError::cannotComplete, {}});
}

AXResult<std::shared_ptr<AXObserver>> AtspiAccessibility::createObserver(pid_t pid,
                                                                         AXObserver::Callback callback) {
    if (!isProcessTrusted())
        return {AXError::apiDisabled, nullptr};
    if (pid <= 0 || !callback)
        return {AXError::illegalArgument, nullptr};
    if (pid == getpid())
        return {AXError::invalidUIElement, nullptr};
    auto observer = std::make_shared<Observer>(pid, std::move(callback));
    owner().addObserver(observer);
    return {AXError::success, observer};
}

std::vector<AXResult<AXValue>> AtspiAccessibility::readAhead(const std::vector<AXRead>& reads) {
    std::vector<AXResult<AXValue>> none(reads.size(), AXResult<AXValue>{AXError::cannotComplete, {}});
    if (reads.empty() || !isProcessTrusted())
        return none;
    // Elements that cannot be asked are left to their own reads, which say why.
    std::vector<AXRead> asked;
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (!owner().precheck(reads[i].element) && reads[i].element.backendRef()) {
            asked.push_back(reads[i]);
            indices.push_back(i);
        }
    }
    if (asked.empty())
        return none;
    auto answers = owner().run<std::vector<AXResult<AXValue>>>(
        deadlineFor(asked.front().element),
        [asked]() {
            std::vector<AtspiAccessible*> objects;
            for (const AXRead& read : asked)
                objects.push_back(Owner::object(read.element));
            return readTogether(asked, objects);
        },
        asked.front().element.busName());
    if (!answers)
        return none;
    for (std::size_t k = 0; k < indices.size(); ++k)
        none[indices[k]] = std::move((*answers)[k]);
    return none;
}
