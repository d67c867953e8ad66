#pragma once

#include <QMap>
#include <QString>
#include <ostream>

// Readable failure messages for the Qt values these tests compare.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QMap<QString, int>& map, std::ostream* os) {
    *os << '{';
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        *os << (it == map.cbegin() ? "" : ", ") << it.key().toStdString() << ": " << it.value();
    *os << '}';
}
