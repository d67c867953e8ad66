#pragma once

#include <QString>

// The accessibility page below Settings. What the settings page reads of it: a one-word summary of
// the application's own accessibility choices, and the notice posted whenever the summary may
// have changed.
class AccessibilityPanelView {
public:
    static inline const QString summaryDidChange = QStringLiteral("VelmorAccessibilityPanelSummaryDidChange");

    // "System" while the motion and contrast overrides follow the system, the text size is the
    // default and announcements are on; "Custom" otherwise. Read afresh from the preferences.
    static QString currentSummary();
};
