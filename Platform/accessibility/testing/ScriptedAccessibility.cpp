#include "ScriptedAccessibility.h"

#include "Platform/foundation/MainThread.h"

class ScriptedAccessibility::Observer : public AXObserver, public std::enable_shared_from_this<Observer> {
public:
    Observer(pid_t pid, Callback callback) : pid_(pid), callback_(std::move(callback)) {}
    pid_t pid() const override { return pid_; }
    AXError addNotification(const AXElement& element, const QString& notification) override {
        if (element.isNull() || element.pid() != pid_)
            return AXError::invalidUIElement;
        if (notification != QLatin1String("AXValueChanged") &&
            notification != QLatin1String("AXWindowMoved") &&
            notification != QLatin1String("AXWindowResized"))
            return AXError::notificationUnsupported;
        std::lock_guard lock(mutex_);
        for (const auto& r : registrations_)
            if (r.first == element && r.second == notification)
                return AXError::notificationAlreadyRegistered;
        registrations_.push_back({element, notification});
        return AXError::success;
    }
    AXError removeNotification(const AXElement& element, const QString& notification) override {
        std::lock_guard lock(mutex_);
        for (auto it = registrations_.begin(); it != registrations_.end(); ++it)
            if (it->first == element && it->second == notification) {
                registrations_.erase(it);
                return AXError::success;
            }
        return AXError::notificationNotRegistered;
    }
    bool isRegistered(const AXElement& element, const QString& notification) {
        std::lock_guard lock(mutex_);
        for (const auto& r : registrations_)
            if (r.first == element && r.second == notification)
                return true;
        return false;
    }
    void deliver(const AXElement& element, const QString& notification) {
        std::weak_ptr<Observer> weak = weak_from_this();
        runOnMain([weak, element, notification] {
            if (auto self = weak.lock(); self && self->isRegistered(element, notification))
                self->callback_(element, notification);
        });
    }

private:
    pid_t pid_;
    Callback callback_;
    std::mutex mutex_;
    std::vector<std::pair<AXElement, QString>> registrations_;
};

ScriptedAccessibility::Node* ScriptedAccessibility::find(const AXElement& element) {
    auto it = nodes_.find(element.hash());
    if (it == nodes_.end() || it->second.element != element)
        return nullptr;
    return &it->second;
}

void ScriptedAccessibility::log(const QString& operation, const AXElement& element,
                                const QString& attribute) {
    calls_.push_back({operation, element, attribute});
}

bool ScriptedAccessibility::isProcessTrusted(bool prompt) {
    std::lock_guard lock(mutex_);
    if (prompt)
        prompted_ = true;
    return trusted_;
}

AXElement ScriptedAccessibility::application(pid_t pid) {
    std::lock_guard lock(mutex_);
    log(QStringLiteral("application"), {});
    auto it = applications_.find(pid);
    if (it != applications_.end())
        return it->second;
    return AXElement(QString(), QString(), pid);
}

AXResult<pid_t> ScriptedAccessibility::pid(const AXElement& element) {
    if (element.isNull() || element.pid() <= 0)
        return {AXError::invalidUIElement, 0};
    return {AXError::success, element.pid()};
}

AXResult<AXValue> ScriptedAccessibility::copyAttributeValue(const AXElement& element,
                                                            const QString& attribute) {
    std::lock_guard lock(mutex_);
    log(QStringLiteral("read"), element, attribute);
    if (!trusted_)
        return {AXError::apiDisabled, {}};
    Node* node = find(element);
    if (!node || node->removed)
        return {AXError::invalidUIElement, {}};
    if (auto e = node->errors.find(attribute); e != node->errors.end())
        return {e->second, {}};
    auto v = node->values.find(attribute);
    if (v == node->values.end())
        return {AXError::attributeUnsupported, {}};
    if (v->second.isNone())
        return {AXError::noValue, {}};
    return {AXError::success, v->second};
}

AXResult<int> ScriptedAccessibility::attributeValueCount(const AXElement& element, const QString& attribute) {
    const auto value = copyAttributeValue(element, attribute);
    std::lock_guard lock(mutex_);
    calls_.back().operation = QStringLiteral("count");
    if (!value.ok())
        return {value.error, 0};
    const auto list = value.value.list();
    if (!list)
        return {AXError::illegalArgument, 0};
    return {AXError::success, int(list->size())};
}

AXResult<std::vector<AXElement>> ScriptedAccessibility::copyAttributeValues(const AXElement& element,
                                                                            const QString& attribute,
                                                                            int index, int maxValues) {
    const auto value = copyAttributeValue(element, attribute);
    std::lock_guard lock(mutex_);
    calls_.back().operation = QStringLiteral("values");
    if (!value.ok())
        return {value.error, {}};
    const auto list = value.value.list();
    if (!list || index < 0 || maxValues < 0)
        return {AXError::illegalArgument, {}};
    std::vector<AXElement> out;
    for (int i = index; i < int(list->size()) && int(out.size()) < maxValues; ++i)
        out.push_back((*list)[i]);
    return {AXError::success, out};
}

AXResult<bool> ScriptedAccessibility::isAttributeSettable(const AXElement& element,
                                                          const QString& attribute) {
    std::lock_guard lock(mutex_);
    log(QStringLiteral("settable"), element, attribute);
    if (!trusted_)
        return {AXError::apiDisabled, false};
    Node* node = find(element);
    if (!node || node->removed)
        return {AXError::invalidUIElement, false};
    auto it = node->settable.find(attribute);
    return {AXError::success, it != node->settable.end() && it->second};
}

AXError ScriptedAccessibility::setAttributeValue(const AXElement& element, const QString& attribute,
                                                 const AXValue& value) {
    std::lock_guard lock(mutex_);
    log(QStringLiteral("write"), element, attribute);
    if (!trusted_)
        return AXError::apiDisabled;
    Node* node = find(element);
    if (!node || node->removed)
        return AXError::invalidUIElement;
    auto result = node->writeResults.find(attribute);
    const AXError error = result == node->writeResults.end() ? AXError::success : result->second;
    if (error == AXError::success && !node->deferredWrites.count(attribute))
        node->values[attribute] = value;
    return error;
}

AXResult<AXElement> ScriptedAccessibility::elementAtPosition(const AXElement& application, float x, float y) {
    std::function<AXResult<AXElement>(float, float)> hit;
    {
        std::lock_guard lock(mutex_);
        log(QStringLiteral("hit"), application);
        if (!trusted_)
            return {AXError::apiDisabled, {}};
        auto it = hits_.find(application.hash());
        if (it == hits_.end())
            return {AXError::noValue, {}};
        hit = it->second;
    }
    return hit(x, y);
}

AXResult<std::shared_ptr<AXObserver>> ScriptedAccessibility::createObserver(pid_t pid,
                                                                            AXObserver::Callback callback) {
    std::lock_guard lock(mutex_);
    log(QStringLiteral("observer"), {});
    if (!trusted_)
        return {AXError::apiDisabled, nullptr};
    auto observer = std::make_shared<Observer>(pid, std::move(callback));
    observers_.push_back(observer);
    return {AXError::success, observer};
}

void ScriptedAccessibility::setTrusted(bool trusted) {
    std::lock_guard lock(mutex_);
    trusted_ = trusted;
}

bool ScriptedAccessibility::promptedForTrust() const {
    std::lock_guard lock(mutex_);
    return prompted_;
}

AXElement ScriptedAccessibility::addApplication(pid_t pid) {
    std::lock_guard lock(mutex_);
    const QString bus = QStringLiteral(":scripted.%1").arg(pid);
    AXElement app(bus, QStringLiteral("/org/a11y/atspi/accessible/root"), pid);
    Node node;
    node.element = app;
    node.values[QStringLiteral("AXRole")] = QStringLiteral("AXApplication");
    nodes_[app.hash()] = node;
    applications_[pid] = app;
    return app;
}

AXElement ScriptedAccessibility::addElement(const AXElement& parent, const QString& role) {
    std::lock_guard lock(mutex_);
    Node* parentNode = find(parent);
    const AXElement element(parent.busName(), QStringLiteral("/element/%1").arg(nextId_++), parent.pid());
    Node node;
    node.element = element;
    node.values[QStringLiteral("AXRole")] = role;
    node.values[QStringLiteral("AXParent")] = parent;
    nodes_[element.hash()] = node;
    if (parentNode) {
        auto children =
            parentNode->values[QStringLiteral("AXChildren")].list().value_or(std::vector<AXElement>{});
        children.push_back(element);
        parentNode->values[QStringLiteral("AXChildren")] = children;
    }
    return element;
}

void ScriptedAccessibility::setAttribute(const AXElement& element, const QString& attribute, AXValue value) {
    std::lock_guard lock(mutex_);
    if (Node* node = find(element)) {
        node->errors.erase(attribute);
        node->values[attribute] = std::move(value);
    }
}

void ScriptedAccessibility::setError(const AXElement& element, const QString& attribute, AXError error) {
    std::lock_guard lock(mutex_);
    if (Node* node = find(element))
        node->errors[attribute] = error;
}

void ScriptedAccessibility::setSettable(const AXElement& element, const QString& attribute, bool settable) {
    std::lock_guard lock(mutex_);
    if (Node* node = find(element))
        node->settable[attribute] = settable;
}

void ScriptedAccessibility::setWriteResult(const AXElement& element, const QString& attribute,
                                           AXError result) {
    std::lock_guard lock(mutex_);
    if (Node* node = find(element))
        node->writeResults[attribute] = result;
}

void ScriptedAccessibility::setWriteDeferred(const AXElement& element, const QString& attribute) {
    std::lock_guard lock(mutex_);
    if (Node* node = find(element))
        node->deferredWrites.insert(attribute);
}

void ScriptedAccessibility::setFocusedElement(const AXElement& application, const AXElement& element) {
    setAttribute(application, QStringLiteral("AXFocusedUIElement"), element);
}

void ScriptedAccessibility::setHitTest(const AXElement& application,
                                       std::function<AXResult<AXElement>(float, float)> hit) {
    std::lock_guard lock(mutex_);
    hits_[application.hash()] = std::move(hit);
}

void ScriptedAccessibility::removeElement(const AXElement& element) {
    std::lock_guard lock(mutex_);
    std::vector<AXElement> pending{element};
    while (!pending.empty()) {
        const AXElement e = pending.back();
        pending.pop_back();
        Node* node = find(e);
        if (!node || node->removed)
            continue;
        node->removed = true;
        if (auto children = node->values[QStringLiteral("AXChildren")].list())
            pending.insert(pending.end(), children->begin(), children->end());
    }
}

void ScriptedAccessibility::postNotification(const AXElement& element, const QString& notification) {
    std::vector<std::shared_ptr<Observer>> observers;
    AXElement application;
    {
        std::lock_guard lock(mutex_);
        for (auto it = observers_.begin(); it != observers_.end();) {
            if (auto o = it->lock()) {
                if (o->pid() == element.pid())
                    observers.push_back(o);
                ++it;
            } else {
                it = observers_.erase(it);
            }
        }
        if (auto app = applications_.find(element.pid()); app != applications_.end())
            application = app->second;
    }
    for (auto& o : observers) {
        if (o->isRegistered(element, notification))
            o->deliver(element, notification);
        else if (notification != QLatin1String("AXValueChanged") && !application.isNull() &&
                 o->isRegistered(application, notification))
            o->deliver(application, notification);
    }
}

std::vector<ScriptedAccessibility::Call> ScriptedAccessibility::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void ScriptedAccessibility::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}
