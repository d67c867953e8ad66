#pragma once

#include "AXElement.h"
#include "AXValue.h"
#include "Accessibility.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>
#include <optional>

// Answers read ahead of the reads that will ask for them (a walk's next nodes, asked for together):
// each answers the next read of its attribute of its element, once, while it is young; a text
// event of its application drops its texts. An answer nobody asked for in time is forgotten.
// Any thread.
class AtspiReadAhead {
public:
    using Clock = std::chrono::steady_clock;

    // As long as a walk that asked for it may take to come to it.
    static constexpr std::chrono::milliseconds age{500};
    static constexpr int limit = 20000; // all forgotten past this many

    void keep(const AXElement& element, const QString& attribute, AXResult<AXValue> answer,
              Clock::time_point now);
    // The kept answer, taken: a second read asks the application again.
    std::optional<AXResult<AXValue>> take(const AXElement& element, const QString& attribute,
                                          Clock::time_point now);
    // Whether one is kept, without taking it.
    bool holds(const AXElement& element, const QString& attribute, Clock::time_point now);

    // The application's texts may have changed.
    void textChanged(const QString& bus);
    void clear();

private:
    struct Entry {
        AXResult<AXValue> answer;
        Clock::time_point at;
        quint64 textGeneration = 0;
    };
    static QString key(const AXElement& element, const QString& attribute);
    static bool isText(const QString& attribute);
    bool usableLocked(const QString& bus, const QString& attribute, const Entry& entry,
                      Clock::time_point now) const;

    std::mutex mutex_;
    QHash<QString, Entry> entries_;
    Clock::time_point sweptAt_;
    QHash<QString, quint64> textGenerations_; // by bus
};
