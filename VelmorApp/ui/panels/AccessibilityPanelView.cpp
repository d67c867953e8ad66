#include "AccessibilityPanelView.h"

#include "core/Config.h"

QString AccessibilityPanelView::currentSummary() {
    const Config& config = Config::shared();
    const bool custom = config.reduceMotionOverride() != Config::A11yOverride::system ||
                        config.increaseContrastOverride() != Config::A11yOverride::system ||
                        config.textScaleOverride() != Config::TextScaleOverride::default_ ||
                        !config.accessibilityAnnouncementsEnabled();
    return custom ? QStringLiteral("Custom") : QStringLiteral("System");
}
