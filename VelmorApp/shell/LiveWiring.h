#pragma once

#include "AppDelegate.h"
#include "capture/AXCapture.h"
#include "ui/menubar/PopoverContentView.h"
#include "ui/panels/SettingsPanelView.h"
#include "ui/mainwindow/MainWindowController.h"

// The production set of the delegate's collaborators and factories: AppDelegate::Dependencies::live()
// calls one function per area, in the order below. A window or widget of ui/ is made here, in its
// area's function, and nowhere else below the delegate.
namespace LiveWiring {

// The account client: loading it, the session checks and the start-up session decision.
void wireAccount(AppDelegate::Dependencies& d);
// The encrypted store's open and its key's read outcome.
void wireStore(AppDelegate::Dependencies& d);
// The launch steps (appearance, updater, bridges, native hosts, analytics, crash reporter, hand-offs)
// and the end of the event loop.
void wireLaunch(AppDelegate::Dependencies& d);
// The bus name, the desktop's requests and the URL handler.
void wireDesktop(AppDelegate::Dependencies& d);
// User notifications and the funnel's first-time marks.
void wireNotifications(AppDelegate::Dependencies& d);
// The capture engine, its trust check, its pause and the wait for its prompts at the quit.
void wireCapture(AppDelegate::Dependencies& d);
// The daily analysis, the scoring backfill and the recap notifications.
void wireSchedulers(AppDelegate::Dependencies& d);
// The milestone checks on today's tiles.
void wireMilestones(AppDelegate::Dependencies& d);

// The windows and widgets (ui/), one area each.
// The status item and its popover (ui/menubar/): makePopover.
void wirePopover(AppDelegate::Dependencies& d);
// What the popover's content reads of the application: the signed-in user and, after a banner tap
// with accessibility on, the browser launchers' override (ui/onboarding/).
PopoverContentView::Dependencies popoverContentDependencies();
// The prompt widget's glyph beside the prompt field (ui/glyph/): makePromptWidget, and its switch.
void wireGlyph(AppDelegate::Dependencies& d);
// The rewrite mentor and its panel (mentor/, ui/mentor/): makeMentor.
void wireMentor(AppDelegate::Dependencies& d);
// The main window and its sections (ui/mainwindow/, ui/reports/, ui/lab/, ui/sharing/): mainWindow.
void wireMainWindow(AppDelegate::Dependencies& d);
// The main window's controller with every section page this build has.
std::unique_ptr<MainWindowController> makeMainWindowController();
// The onboarding and sign-in window (ui/onboarding/): makeOnboardingWindow.
void wireOnboarding(AppDelegate::Dependencies& d);
// The legal check and the acceptance window of changed terms (ui/panels/): makeLegalAcceptanceWindow.
void wireLegal(AppDelegate::Dependencies& d);
// The acknowledgements window (ui/panels/), opened from the menu: openAcknowledgements.
void wireAcknowledgements(AppDelegate::Dependencies& d);
// What the Settings page (ui/panels/) uses of the application: the shared updater, the workspace's
// opener, the account client, the store and the quit request.
SettingsPanelView::Services settingsPageServices();

// The capture engine's environment in this build: every real prompt it stores is handed to instant
// scoring (InstantScorer::scoreAndPulse).
AXCapture::Environment captureEnvironment();

} // namespace LiveWiring
