#pragma once

#include "Accessibility.h"

#include <functional>

// The Linux back end: the AT-SPI accessibility bus through libatspi. libatspi is not thread-safe,
// so every call runs on one owner thread of the process with a GLib main context of its own (Qt's
// GUI thread iterates GLib's default one); callers wait at most their element's time-out. Events
// (focus, text, bounds, window activation) are queued while libatspi delivers them and handled after
// the call in progress. Answers that cannot have changed come without a call (AtspiReadCache): what an
// element is, and recent answers that the applications' events would have contradicted. A node's
// children come in one call where the application answers it, and reads announced ahead are asked
// for together (AtspiReadAhead keeps their answers for the reads that follow). Text ranges
// ("AXSelectedTextRange") count the value's UTF-16 units whatever the application counts.
class AtspiAccessibility : public Accessibility {
public:
    struct Options {
        // Whether the focused element may come from focus events; without them it is always searched.
        bool focusFromEvents = true;
    };

    AtspiAccessibility();
    explicit AtspiAccessibility(Options options);
    ~AtspiAccessibility() override;

    bool isProcessTrusted(bool prompt = false) override;
    AXElement application(pid_t pid) override;
    AXResult<pid_t> pid(const AXElement& element) override;
    AXResult<AXValue> copyAttributeValue(const AXElement& element, const QString& attribute) override;
    AXResult<int> attributeValueCount(const AXElement& element, const QString& attribute) override;
    AXResult<std::vector<AXElement>> copyAttributeValues(const AXElement& element, const QString& attribute,
                                                         int index, int maxValues) override;
    AXResult<bool> isAttributeSettable(const AXElement& element, const QString& attribute) override;
    AXError setAttributeValue(const AXElement& element, const QString& attribute,
                              const AXValue& value) override;
    AXResult<AXElement> elementAtPosition(const AXElement& application, float x, float y) override;
    bool readsAhead() const override { return true; }
    std::vector<AXResult<AXValue>> readAhead(const std::vector<AXRead>& reads) override;
    AXResult<std::shared_ptr<AXObserver>> createObserver(pid_t pid, AXObserver::Callback callback) override;

    // Window activation as the applications report it (the front application where the window
    // system does not tell): called on the main thread with the process and whether its window became
    // active. One handler; null removes it.
    using WindowActivationHandler = std::function<void(pid_t pid, bool active)>;
    static void setWindowActivationHandler(WindowActivationHandler handler);

private:
    Options options_;
};
