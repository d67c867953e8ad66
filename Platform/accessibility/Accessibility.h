#pragma once

#include "AXElement.h"
#include "AXError.h"
#include "AXObserver.h"
#include "AXValue.h"

#include <QString>

#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

template <typename T> struct AXResult {
    AXError error = AXError::failure;
    T value{};
    bool ok() const { return error == AXError::success; }
};

// One attribute of one element, to be read.
struct AXRead {
    AXElement element;
    QString attribute;
};

// Other applications' user interfaces, read and written through the desktop's accessibility
// service. Calls may be made on any thread; each waits at most the element's messaging time-out
// (AXElement::defaultMessagingTimeout unless set) and then answers cannotComplete. An application
// that missed a time-out answers cannotComplete at once for the next 2 s. Elements of this process
// answer invalidUIElement without any call: reading our own interface from our own main thread
// would wait for that very thread.
//
// Attributes, by name: "AXRole", "AXSubrole", "AXRoleDescription", "AXTitle", "AXDescription",
// "AXValue" (text; settable on editable text), "AXPlaceholderValue", "AXIdentifier",
// "AXDOMIdentifier", "AXURL" (of a web document), "AXDocument" (of a window: its web document's
// address), "AXParent", "AXChildren", "AXWindow", "AXWindows", "AXFocusedWindow",
// "AXFocusedUIElement", "AXFocused" (settable), "AXMinimized", "AXPosition", "AXSize",
// "AXSelectedTextRange" (settable), "AXManualAccessibility" and "AXEnhancedUserInterface"
// (unsupported: nothing needs waking here). Others answer attributeUnsupported.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether this process may read other applications: the accessibility bus answers and
    // accessibility is enabled for the session. With `prompt`, an untrusted session is asked to
    // enable it (applications started afterwards become readable).
    virtual bool isProcessTrusted(bool prompt = false) = 0;

    // The application element of a process. An unknown process gives an element that answers
    // invalidUIElement; a process id reused by a new program gives a new application.
    virtual AXElement application(pid_t pid) = 0;
    // The process an element belongs to.
    virtual AXResult<pid_t> pid(const AXElement& element) = 0;

    virtual AXResult<AXValue> copyAttributeValue(const AXElement& element, const QString& attribute) = 0;
    virtual AXResult<int> attributeValueCount(const AXElement& element, const QString& attribute) = 0;
    // Up to `maxValues` members of a list attribute from `index` on.
    virtual AXResult<std::vector<AXElement>>
    copyAttributeValues(const AXElement& element, const QString& attribute, int index, int maxValues) = 0;
    virtual AXResult<bool> isAttributeSettable(const AXElement& element, const QString& attribute) = 0;
    virtual AXError setAttributeValue(const AXElement& element, const QString& attribute,
                                      const AXValue& value) = 0;
    // The deepest element of `application` at a point in accessibility coordinates.
    virtual AXResult<AXElement> elementAtPosition(const AXElement& application, float x, float y) = 0;

    // Reads about to be made (a walk's next nodes), for a service that can answer many at once
    // (`readsAhead()`): it asks for them together, a wait of about one round trip for the lot where
    // each read waits its own, and answers the next read of each (copyAttributeValue, or the count
    // and members of "AXChildren") from what came back, once, while it is young. Returns the answers
    // in order; one it did not read ahead answers cannotComplete (the read itself will tell). The
    // whole wait is bounded by the first element's messaging time-out. By default nothing is read.
    virtual bool readsAhead() const { return false; }
    virtual std::vector<AXResult<AXValue>> readAhead(const std::vector<AXRead>& reads) {
        return std::vector<AXResult<AXValue>>(reads.size(), AXResult<AXValue>{AXError::cannotComplete, {}});
    }

    // An observer of one process; its callback runs on the main thread.
    virtual AXResult<std::shared_ptr<AXObserver>> createObserver(pid_t pid,
                                                                 AXObserver::Callback callback) = 0;

    // The accessibility service every caller uses: AT-SPI unless another was installed.
    static std::shared_ptr<Accessibility> current();
    // Puts `backend` in place (tests install a double); null restores AT-SPI.
    static void install(std::shared_ptr<Accessibility> backend);
};
