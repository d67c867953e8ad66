#include "AtspiReadAhead.h"

QString AtspiReadAhead::key(const AXElement& element, const QString& attribute) {
    return element.busName() + QLatin1Char('\n') + element.path() + QLatin1Char('\n') + attribute;
}

bool AtspiReadAhead::isText(const QString& attribute) {
    return attribute == QLatin1String("AXValue") || attribute == QLatin1String("AXTitle") ||
           attribute == QLatin1String("AXDescription") || attribute == QLatin1String("AXIdentifier");
}

bool AtspiReadAhead::usableLocked(const QString& bus, const QString& attribute, const Entry& entry,
                                  Clock::time_point now) const {
    if (now < entry.at || now - entry.at >= age)
        return false;
    return !isText(attribute) || entry.textGeneration == textGenerations_.value(bus);
}

void AtspiReadAhead::keep(const AXElement& element, const QString& attribute, AXResult<AXValue> answer,
                          Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= limit)
        entries_.clear();
    if (now - sweptAt_ >= age) { // what nobody came for is not kept past its age
        sweptAt_ = now;
        for (auto it = entries_.begin(); it != entries_.end();)
            it = now - it->at >= age ? entries_.erase(it) : std::next(it);
    }
    entries_.insert(key(element, attribute),
                    Entry{std::move(answer), now, textGenerations_.value(element.busName())});
}

std::optional<AXResult<AXValue>> AtspiReadAhead::take(const AXElement& element, const QString& attribute,
                                                      Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (entries_.isEmpty())
        return std::nullopt;
    auto it = entries_.find(key(element, attribute));
    if (it == entries_.end())
        return std::nullopt;
    Entry entry = std::move(it.value());
    entries_.erase(it);
    if (!usableLocked(element.busName(), attribute, entry, now))
        return std::nullopt;
    return std::move(entry.answer);
}

bool AtspiReadAhead::holds(const AXElement& element, const QString& attribute, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(key(element, attribute));
    return it != entries_.cend() && usableLocked(element.busName(), attribute, it.value(), now);
}

void AtspiReadAhead::textChanged(const QString& bus) {
    std::lock_guard lock(mutex_);
    ++textGenerations_[bus];
}

void AtspiReadAhead::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}
