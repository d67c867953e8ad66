#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// An ISO-8601 internet date-time formatter that always writes UTC with "Z".
class Iso8601Formatter {
public:
    explicit Iso8601Formatter(bool fractionalSeconds) : fractionalSeconds_(fractionalSeconds) {}

    // "2026-06-18T09:30:00.250Z" (with milliseconds) or "2026-06-18T09:30:00Z".
    QString string(const QDateTime& instant) const;
    // Accepts "Z" or a "+hh:mm" / "-hh:mm" offset. Fractional seconds are required when this
    // formatter writes them and refused when it does not, as the system formatter does.
    std::optional<QDateTime> date(const QString& text) const;

private:
    bool fractionalSeconds_;
};

namespace Iso8601 {
// The one formatter of stored instants: milliseconds, UTC, fixed width, so texts sort in time order.
const Iso8601Formatter& velmor();
// The default form: whole seconds, UTC.
const Iso8601Formatter& standard();
} // namespace Iso8601
