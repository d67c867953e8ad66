#pragma once

// Only for the AT-SPI back end: it includes libatspi, which must come before any Qt header.
#include <atspi/atspi.h>

#include <QString>

#include <optional>
#include <vector>

// The texts of several elements asked all at once and then awaited, on libatspi's own connections
// to their applications: a node's text ("GetText" of org.a11y.atspi.Text), its name and its
// description (a "Get" of each property of org.a11y.atspi.Accessible), the calls libatspi makes for
// them one at a time. A wait of about one round trip for the lot, where libatspi would wait for each.
// Not "GetAll": Qt 6.4's bridge loses its bus connection over it (its application's elements are gone).
// Owner thread of libatspi only.
namespace AtspiTextReads {

struct Request {
    AtspiAccessible* element = nullptr;
    bool text = false;       // its text, whole
    bool properties = false; // its name and description
};

struct Answer {
    std::optional<QString> text;
    std::optional<QString> name;
    std::optional<QString> description;
    // The error of a call that was refused (D-Bus error name and message); a call not answered in
    // time leaves its part empty with no error.
    QString textError;
    QString propertiesError;
};

std::vector<Answer> read(const std::vector<Request>& requests, int timeoutMs);

} // namespace AtspiTextReads
