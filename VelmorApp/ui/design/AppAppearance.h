#pragma once

#include "ui/design/BrandColor.h"

#include <optional>

class QWidget;

// Brand colours given to a widget's layer, or its text, as a light/dark pair are remembered and
// resolved again whenever the application's appearance changes, in the widget's own effective
// appearance. Palette colours do not re-resolve on their own, so text colours go through here too.
void setAdaptiveColors(QWidget* widget, std::optional<BrandColor> background,
                       std::optional<BrandColor> border);
void setAdaptiveTextColor(QWidget* widget, const BrandColor& color);

namespace AppAppearance {

// Subscribes once to the desktop's appearance notice: each change sets the application palette
// (Fusion, from the tokens, so stock widgets follow) and queues a reapply of every registered
// widget. Called once at launch; later calls do nothing.
void startObserving();

// The appearance a widget resolves its colours in: the nearest fixed one among itself and its
// ancestors, else the application's.
EffectiveAppearance effectiveAppearance(const QWidget* widget);
// The application's appearance, as the desktop reports it.
EffectiveAppearance applicationAppearance();
// Fixes a window's or view's appearance (none: follow the application again). Its registered
// widgets resolve anew at the next registration or application-wide change.
void setFixedAppearance(QWidget* widget, std::optional<EffectiveAppearance> appearance);

// Whether startObserving has run.
bool isObserving();

// Resolves every registered widget's colours again now (what the queued reapply runs).
void reapplyAll();
// How many reapply passes have run; for tests and the benchmark.
int reapplyPassCount();
// How many live widgets are registered.
int registeredCount();

} // namespace AppAppearance
