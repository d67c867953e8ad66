#pragma once

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The program's one entry: a diagnostic switch runs its one-shot runner, otherwise the menu-bar
// application starts.
namespace VelmorEntry {

struct DiagnosticSwitch {
    const char* name;
    // Gets every argument, the program path included; answers the process's exit status.
    std::function<int(const QStringList& arguments)> run;
};

// The switches in the order that decides which one wins.
const std::vector<DiagnosticSwitch>& switches();

// The index in switches() of the first switch that is present: an argument exactly equal to it
// (the program path counts like any other argument). None when no switch is present.
std::optional<std::size_t> selectSwitch(const QStringList& arguments);

int main(int argc, char** argv);

} // namespace VelmorEntry
