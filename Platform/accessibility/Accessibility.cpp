#include "Accessibility.h"

#include "AtspiAccessibility.h"

#include "Platform/foundation/BackendSlot.h"

namespace {

BackendSlot<Accessibility, AtspiAccessibility>& slot() {
    static BackendSlot<Accessibility, AtspiAccessibility> backend;
    return backend;
}

} // namespace

std::shared_ptr<Accessibility> Accessibility::current() {
    return slot().get();
}

void Accessibility::install(std::shared_ptr<Accessibility> backend) {
    slot().install(std::move(backend));
}

const char* toString(AXValue::Kind kind) {
    switch (kind) {
    case AXValue::Kind::none:
        return "none";
    case AXValue::Kind::element:
        return "element";
    case AXValue::Kind::list:
        return "list";
    case AXValue::Kind::text:
        return "text";
    case AXValue::Kind::url:
        return "URL";
    case AXValue::Kind::boolean:
        return "Boolean";
    case AXValue::Kind::number:
        return "number";
    case AXValue::Kind::point:
        return "point";
    case AXValue::Kind::size:
        return "size";
    case AXValue::Kind::range:
        return "range";
    }
    return "unknown";
}
