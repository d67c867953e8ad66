// The settings page's support tools: the diagnostics report and the allowlist editor.
#include "SettingsPanelView.h"

#include "ui/panels/DiagnosticsReport.h"

#include "Platform/foundation/UserDefaults.h"
#include "Platform/input/Pasteboard.h"
#include "Platform/workspace/Workspace.h"
#include "core/Config.h"

bool SettingsPanelView::lineSafeForDiagnostics(const QString& line) {
    return DiagnosticsReport::lineSafe(line);
}

QStringList SettingsPanelView::filterLogLinesForDiagnostics(const QStringList& lines) {
    return DiagnosticsReport::filterLines(lines);
}

void SettingsPanelView::copyDiagnostics() {
    DiagnosticsReport::copy(pasteboard_,
                            DiagnosticsReport::gather(store_, config_, UserDefaults::standard(), signedIn()),
                            DiagnosticsReport::readLog());
}

void SettingsPanelView::editAllowlist() {
    const std::function<void()> reload = services_.reloadConfiguration ? services_.reloadConfiguration : [] {
        Config::shared().reloadFromDisk();
    };
    const std::function<bool(const QString&)> open =
        services_.openFile ? services_.openFile
                           : [](const QString& path) { return Workspace::current()->openFile(path); };
    DiagnosticsReport::editAllowlist(reload, open);
}
