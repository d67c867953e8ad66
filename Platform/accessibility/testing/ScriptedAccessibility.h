#pragma once

#include "Platform/accessibility/Accessibility.h"

#include <QPointF>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

// An accessibility service a test scripts: a tree of elements per application with values (or
// error codes) per attribute, settable attributes and write results, trust, hit-test answers,
// notifications the test posts, and a log of every call.
class ScriptedAccessibility : public Accessibility {
public:
    struct Call {
        QString operation; // "read", "count", "values", "settable", "write", "hit", "application", "observer"
        AXElement element;
        QString attribute;
    };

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
    AXResult<std::shared_ptr<AXObserver>> createObserver(pid_t pid, AXObserver::Callback callback) override;

    // Scripting.
    void setTrusted(bool trusted);
    bool promptedForTrust() const;
    AXElement addApplication(pid_t pid);
    // A new child of `parent` (appended to its "AXChildren", with "AXParent", and "AXRole").
    AXElement addElement(const AXElement& parent, const QString& role);
    void setAttribute(const AXElement& element, const QString& attribute, AXValue value);
    void setError(const AXElement& element, const QString& attribute, AXError error);
    void setSettable(const AXElement& element, const QString& attribute, bool settable);
    // What a write answers (success stores the value).
    void setWriteResult(const AXElement& element, const QString& attribute, AXError result);
    // Writes of `attribute` answer success and store nothing: an application that applies them
    // later (the test sets the value) or never.
    void setWriteDeferred(const AXElement& element, const QString& attribute);
    // The application's "AXFocusedUIElement".
    void setFocusedElement(const AXElement& application, const AXElement& element);
    // Hit tests of an application answer `hit(x, y)`.
    void setHitTest(const AXElement& application, std::function<AXResult<AXElement>(float, float)> hit);
    // The element and everything below it answer invalidUIElement from now on.
    void removeElement(const AXElement& element);
    // Calls the observers of the element's process that registered `notification` for it (or, for
    // window notices, for its application), on the main thread.
    void postNotification(const AXElement& element, const QString& notification);

    std::vector<Call> calls() const;
    void clearCalls();

private:
    struct Node {
        AXElement element;
        std::map<QString, AXValue> values;
        std::map<QString, AXError> errors;
        std::map<QString, bool> settable;
        std::map<QString, AXError> writeResults;
        std::set<QString> deferredWrites;
        bool removed = false;
    };
    class Observer;

    Node* find(const AXElement& element);
    void log(const QString& operation, const AXElement& element, const QString& attribute = {});

    mutable std::mutex mutex_;
    bool trusted_ = true;
    bool prompted_ = false;
    int nextId_ = 1;
    std::map<std::uint64_t, Node> nodes_;
    std::map<pid_t, AXElement> applications_;
    std::map<std::uint64_t, std::function<AXResult<AXElement>(float, float)>> hits_;
    std::vector<std::weak_ptr<Observer>> observers_;
    std::vector<Call> calls_;
};
