#pragma once

#include <QString>

namespace RewritePrompts {

// A rewritten draft and the explanation shown with it.
struct RewriteResult {
    QString rewritten;
    QString whyThisLens;
};

} // namespace RewritePrompts
