#include "AtspiReadCache.h"

namespace {

AXResult<AXValue> success(AXValue value) {
    return {AXError::success, std::move(value)};
}

AXResult<AXValue> elementOrNone(const AXElement& element) {
    if (element.isNull())
        return {AXError::noValue, {}};
    return success(AXValue(element));
}

} // namespace

AtspiReadCache::Entry& AtspiReadCache::entryLocked(const AXElement& element) {
    auto it = entries_.find(element.hash());
    if (it != entries_.end() && it->path == element.path() && it->busName == element.busName())
        return *it;
    if (entries_.size() > elementLimit)
        entries_.clear();
    Entry& entry = entries_[element.hash()];
    entry = Entry{};
    entry.busName = element.busName();
    entry.path = element.path();
    return entry;
}

const AtspiReadCache::Entry* AtspiReadCache::findLocked(const AXElement& element) const {
    auto it = entries_.constFind(element.hash());
    if (it == entries_.constEnd() || it->path != element.path() || it->busName != element.busName())
        return nullptr;
    return &*it;
}

std::optional<AXResult<AXValue>> AtspiReadCache::answer(const AXElement& element, const QString& attribute,
                                                        Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const Entry* e = findLocked(element);
    if (!e)
        return std::nullopt;
    const Bus bus = buses_.value(e->busName);

    if (!e->axRole.isEmpty()) {
        if (attribute == QLatin1String("AXRole"))
            return success(AXValue(e->axRole));
        if (attribute == QLatin1String("AXSubrole")) {
            if (e->axSubrole.isEmpty())
                return AXResult<AXValue>{AXError::noValue, {}};
            return success(AXValue(e->axSubrole));
        }
    }
    if (attribute == QLatin1String("AXURL")) {
        if (e->documentKnown && !e->isDocument)
            return AXResult<AXValue>{AXError::attributeUnsupported, {}};
        if (e->documentURI && fresh(e->documentAt, now, ages_.document))
            return *e->documentURI;
        return std::nullopt;
    }
    if (attribute == QLatin1String("AXRoleDescription") && e->roleDescription)
        return success(AXValue(*e->roleDescription));
    if (attribute == QLatin1String("AXParent") && e->parent)
        return elementOrNone(*e->parent);
    if (attribute == QLatin1String("AXWindow") && e->window)
        return elementOrNone(*e->window);
    if (attribute == QLatin1String("AXValue")) {
        if (e->text && !bus.textsUntold && e->textStamp.generation == bus.text &&
            fresh(e->textStamp.at, now, ages_.text))
            return success(AXValue(*e->text));
        return std::nullopt;
    }
    if (attribute == QLatin1String("AXPosition") || attribute == QLatin1String("AXSize")) {
        if (!e->extents || e->extentsStamp.generation != bus.bounds || e->extentsScreen != screen_ ||
            !fresh(e->extentsStamp.at, now, watchingWindows_ ? ages_.watchedExtents : ages_.extents))
            return std::nullopt;
        if (attribute == QLatin1String("AXPosition"))
            return success(AXValue(e->extents->topLeft()));
        return success(AXValue(e->extents->size()));
    }
    if (attribute == QLatin1String("AXPlaceholderValue") || attribute == QLatin1String("AXDOMIdentifier")) {
        if (!fresh(e->attributesAt, now, ages_.attributes))
            return std::nullopt;
        return attribute == QLatin1String("AXPlaceholderValue") ? e->placeholder : e->domIdentifier;
    }
    if (attribute == QLatin1String("AXMinimized")) {
        if (e->minimized && e->minimizedStamp.generation == bus.windows &&
            fresh(e->minimizedStamp.at, now, ages_.windowState))
            return success(AXValue(*e->minimized));
        return std::nullopt;
    }
    if (attribute == QLatin1String("AXFocusedWindow")) {
        if (e->activeWindow && e->activeWindowStamp.generation == bus.windows &&
            fresh(e->activeWindowStamp.at, now, ages_.activeWindow))
            return elementOrNone(*e->activeWindow);
        return std::nullopt;
    }
    return std::nullopt;
}

void AtspiReadCache::noteRole(const AXElement& element, const QString& axRole, const QString& axSubrole) {
    std::lock_guard lock(mutex_);
    Entry& e = entryLocked(element);
    e.axRole = axRole;
    e.axSubrole = axSubrole;
}

void AtspiReadCache::noteDocument(const AXElement& element, bool isDocument) {
    std::lock_guard lock(mutex_);
    Entry& e = entryLocked(element);
    e.documentKnown = true;
    e.isDocument = isDocument;
}

void AtspiReadCache::noteRoleDescription(const AXElement& element, const QString& text) {
    std::lock_guard lock(mutex_);
    entryLocked(element).roleDescription = text;
}

void AtspiReadCache::noteParent(const AXElement& element, const AXElement& parent) {
    std::lock_guard lock(mutex_);
    entryLocked(element).parent = parent;
}

void AtspiReadCache::noteWindow(const AXElement& element, const AXElement& window) {
    std::lock_guard lock(mutex_);
    entryLocked(element).window = window;
}

void AtspiReadCache::noteText(const AXElement& element, const QString& text, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Entry& e = entryLocked(element);
    Bus& bus = buses_[e.busName];
    // Kept text that no event touched, read again because it grew old: a difference means the
    // application changes texts without saying so.
    if (e.text && e.textStamp.generation == bus.text && *e.text != text)
        bus.textsUntold = true;
    e.text = text;
    e.textStamp = {now, bus.text};
}

void AtspiReadCache::noteExtents(const AXElement& element, const QRectF& extents, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Entry& e = entryLocked(element);
    Bus& bus = buses_[e.busName];
    // Something of this application moved without an event: what else was kept may have moved too.
    if (e.extents && *e.extents != extents)
        ++bus.bounds;
    e.extents = extents;
    e.extentsStamp = {now, bus.bounds};
    e.extentsScreen = screen_;
}

void AtspiReadCache::noteDocumentURI(const AXElement& element, const AXResult<AXValue>& uri,
                                     Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Entry& e = entryLocked(element);
    e.documentURI = uri;
    e.documentAt = now;
}

void AtspiReadCache::noteAttributes(const AXElement& element, const AXResult<AXValue>& placeholder,
                                    const AXResult<AXValue>& domIdentifier, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Entry& e = entryLocked(element);
    e.placeholder = placeholder;
    e.domIdentifier = domIdentifier;
    e.attributesAt = now;
}

void AtspiReadCache::noteMinimized(const AXElement& window, bool minimized, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Entry& e = entryLocked(window);
    e.minimized = minimized;
    e.minimizedStamp = {now, buses_[e.busName].windows};
}

void AtspiReadCache::noteActiveWindow(const AXElement& application, const AXElement& window,
                                      Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Entry& e = entryLocked(application);
    e.activeWindow = window;
    e.activeWindowStamp = {now, buses_[e.busName].windows};
}

std::optional<AXElement> AtspiReadCache::lastActiveWindow(const AXElement& application) {
    std::lock_guard lock(mutex_);
    const Entry* e = findLocked(application);
    if (!e || !e->activeWindow || e->activeWindow->isNull())
        return std::nullopt;
    return e->activeWindow;
}

void AtspiReadCache::textChanged(const QString& bus) {
    std::lock_guard lock(mutex_);
    ++buses_[bus].text;
}

void AtspiReadCache::boundsChanged(const QString& bus) {
    std::lock_guard lock(mutex_);
    ++buses_[bus].bounds;
}

void AtspiReadCache::windowChanged(const QString& bus) {
    std::lock_guard lock(mutex_);
    ++buses_[bus].windows;
}

void AtspiReadCache::watchWindows(bool watching) {
    std::lock_guard lock(mutex_);
    watchingWindows_ = watching;
    ++screen_; // kept while unwatched: not as long once watched
}

void AtspiReadCache::windowsMoved() {
    std::lock_guard lock(mutex_);
    ++screen_;
}

bool AtspiReadCache::keepsTexts(const QString& bus) {
    std::lock_guard lock(mutex_);
    return !buses_.value(bus).textsUntold;
}

void AtspiReadCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    buses_.clear();
}
