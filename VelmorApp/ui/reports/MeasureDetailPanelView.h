#pragma once

#include <QString>
#include <QWidget>

// The popover's page that explains one measure. For now only its name table is here; the panel
// itself (labels, readout, example card) comes with the popover's measure pages.
class MeasureDetailPanelView : public QWidget {
    Q_OBJECT
public:
    // A measure key's display name ("quantitative" -> "Strategic quantitative reasoning"); any other
    // text is returned unchanged. The one such table: the recap texts use the same.
    static QString displayName(const QString& key);
};
