#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The capture engine of other apps' prompt fields.
class AXCapture {
public:
    // The texts AI chat composers show while empty, lower-cased; such texts are never drafts.
    static const QStringList& knownPlaceholderTexts(); // in their stored order
    static const QSet<QString>& knownPlaceholders();
};
