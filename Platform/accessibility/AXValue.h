#pragma once

#include "AXElement.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>
#include <vector>

// A text range in UTF-16 units: where it starts and how long it is.
struct AXTextRange {
    qint64 location = 0;
    qint64 length = 0;
    friend bool operator==(const AXTextRange&, const AXTextRange&) = default;
};

// The value of an accessibility attribute: one of a few kinds. Points and sizes are in
// accessibility coordinates (points, origin at the top-left of the primary screen, y down).
class AXValue {
public:
    enum class Kind { none, element, list, text, url, boolean, number, point, size, range };

    AXValue() = default;
    AXValue(AXElement element) : value_(std::move(element)) {}
    AXValue(std::vector<AXElement> list) : value_(std::move(list)) {}
    AXValue(QString text) : value_(std::move(text)) {}
    AXValue(const char* text) : value_(QString::fromUtf8(text)) {}
    AXValue(QUrl url) : value_(std::move(url)) {}
    AXValue(bool flag) : value_(flag) {}
    AXValue(double number) : value_(number) {}
    AXValue(int number) : value_(double(number)) {}
    AXValue(QPointF point) : value_(point) {}
    AXValue(QSizeF size) : value_(size) {}
    AXValue(AXTextRange range) : value_(range) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNone() const { return kind() == Kind::none; }

    std::optional<AXElement> element() const { return get<AXElement>(); }
    std::optional<std::vector<AXElement>> list() const { return get<std::vector<AXElement>>(); }
    std::optional<QString> text() const { return get<QString>(); }
    std::optional<QUrl> url() const { return get<QUrl>(); }
    std::optional<bool> boolean() const { return get<bool>(); }
    std::optional<double> number() const { return get<double>(); }
    std::optional<QPointF> point() const { return get<QPointF>(); }
    std::optional<QSizeF> size() const { return get<QSizeF>(); }
    std::optional<AXTextRange> range() const { return get<AXTextRange>(); }

    friend bool operator==(const AXValue&, const AXValue&) = default;

private:
    template <typename T> std::optional<T> get() const {
        if (const T* v = std::get_if<T>(&value_))
            return *v;
        return std::nullopt;
    }
    // Order matches Kind.
    std::variant<std::monostate, AXElement, std::vector<AXElement>, QString, QUrl, bool, double, QPointF,
                 QSizeF, AXTextRange>
        value_;
};

const char* toString(AXValue::Kind kind);
