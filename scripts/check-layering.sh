#!/usr/bin/env bash
# Holds the floors of the tree. Every folder of Platform/ and VelmorApp/ (each area of VelmorApp/ui/)
# stands on one floor of the table below and includes only folders of lower floors, and a folder of
# its own floor only where the table lets it. An include against the table fails naming its file and
# line; so does a folder that the table does not name, and a folder the table names that is gone.
# Only ui/ and the shell see Qt Widgets: below them <QtWidgets/...> fails too.
# Usage: check-layering.sh [root]   (root: a folder holding Platform/ and VelmorApp/; the checkout's own
#                                    by default)
#        check-layering.sh --floors  (prints the table: "N folder..." for each floor, lowest first, and
#                                    "N a>b" where a may include b on its own floor N)
set -uo pipefail

# The floors, lowest first. A line that starts in the first column opens a floor and names its
# folders; an indented line names more folders of the same floor or, as "a > b c", lets a include b
# and c of its own floor (where they include each other in a circle). Folders are named as includes
# name them: "Platform/foundation", "core", "ui/design".
read -r -d '' floors <<'TABLE'
# Platform: our layers over the desktop, knowing nothing of the application. The foundation stands
# under every facility; the X11 and accessibility facilities share the display connection, the key
# table and the screen geometry, and include each other.
Platform/foundation
Platform/accessibility Platform/hotkeys Platform/input Platform/windowing Platform/workspace
  Platform/appearance Platform/http Platform/imaging Platform/keychain Platform/languagemodel
  Platform/notifications Platform/singleinstance Platform/tagging
  Platform/accessibility > Platform/input Platform/workspace
  Platform/hotkeys > Platform/input
  Platform/input > Platform/accessibility Platform/hotkeys
  Platform/windowing > Platform/input
  Platform/workspace > Platform/accessibility Platform/windowing
Platform/analytics Platform/presence Platform/signin Platform/tray Platform/updater
# The application: what every subsystem uses, telemetry, the store and the service clients, then each
# subsystem's logic, no widgets.
core resources       # what every subsystem uses; the compiled-in images and legal texts
telemetry
store
services             # the service clients
transcript           # the transcript readers, capture's health, watchdog and pause, the sends
capture analysis lab
mentor recaps        # the mentor writes back through capture; the recaps read the day's patterns
sharing              # shares of days, weeks and milestones, and their context lines
# Windows and widgets: the brand tokens and controls under every area; the areas of the main window,
# the popover, its shares and the reports include each other.
ui/design
ui/glyph
ui/mainwindow ui/mentor ui/menubar ui/reports ui/sharing
  ui/mainwindow > ui/reports
  ui/mentor > ui/mainwindow ui/reports
  ui/menubar > ui/mainwindow ui/mentor ui/reports ui/sharing
  ui/reports > ui/mainwindow ui/sharing
  ui/sharing > ui/mainwindow ui/menubar ui/reports
ui/lab ui/onboarding
ui/panels
# What starts, runs and stops the program; nothing includes it.
shell
TABLE

# The table as --floors prints it, from the table's text on standard input.
read -r -d '' parse_table <<'AWK'
{ sub(/#.*/, "") }
/^[ \t]*$/ { next }
/^[^ \t]/ { floors++ }
index($0, ">") {
    split($0, side, ">")
    if (split(side[1], from, " ") != 1) { print "bad " $0; next }
    n = split(side[2], to, " ")
    for (i = 1; i <= n; i++) pairs[floors] = pairs[floors] "\n" floors " " from[1] ">" to[i]
    next
}
{ for (i = 1; i <= NF; i++) names[floors] = names[floors] " " $i }
END { for (f = 1; f <= floors; f++) print f names[f] pairs[f] }
AWK

if [[ ${1:-} == --floors ]]; then
  awk "$parse_table" <<<"$floors"
  exit 0
fi

root=${1:-"$(dirname "${BASH_SOURCE[0]}")/.."}
cd "$root" || exit 2
shopt -s nullglob

tree_folders() {
  local dir
  for dir in Platform/*/ VelmorApp/*/ VelmorApp/ui/*/; do
    dir=${dir%/}
    [[ $dir == VelmorApp/ui ]] || echo "${dir#VelmorApp/}"
  done
}

includes() { # file:line:text of every include that names a folder
  find Platform VelmorApp -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \
    -o -name '*.cxx' \) -print0 | sort -z |
    xargs -0 grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]*/' /dev/null
}

# Reads the parsed table, the folders in the tree and the includes, one after the other.
read -r -d '' check <<'AWK'
function fail(message) { print "layering: " message; failed = 1 }
function shown(name) { return name ~ /^Platform\// ? name "/" : "VelmorApp/" name "/" }
# The folder a path below the root stands in ("core", "ui/design", "Platform/foundation"); empty for
# a file outside every folder.
function folder_of(path,    part, n) {
    n = split(path, part, "/")
    if (part[1] == "Platform") return n >= 3 ? "Platform/" part[2] : ""
    if (part[1] != "VelmorApp") return ""
    if (part[2] == "ui") return n >= 4 ? "ui/" part[3] : ""
    return n >= 3 ? part[2] : ""
}
# The folder an include names, as the build's include folders (the root, VelmorApp/) resolve it.
function named(path) {
    return path ~ /^(Platform|VelmorApp)\// ? folder_of(path) : folder_of("VelmorApp/" path)
}
function normalize(path,    part, n, i, out, kept) {
    n = split(path, part, "/")
    kept = 0
    for (i = 1; i <= n; i++) {
        if (part[i] == "." || part[i] == "") continue
        if (part[i] == ".." && kept > 0) { kept--; continue }
        out[++kept] = part[i]
    }
    path = out[1]
    for (i = 2; i <= kept; i++) path = path "/" out[i]
    return path
}
FILENAME != current { current = FILENAME; part = FILENAME == ARGV[1] ? 1 : FILENAME == ARGV[2] ? 2 : 3 }
part == 1 && $1 == "bad" { $1 = ""; fail("the table line \"" substr($0, 2) "\" lets more than one folder include"); next }
part == 1 && index($2, ">") {
    split($2, pair, ">")
    allowed[pair[1], pair[2]] = 1
    pairs[++pair_count] = $1 " " pair[1] " " pair[2]
    next
}
part == 1 {
    for (i = 2; i <= NF; i++) {
        if ($i in floor) fail("the table names " $i " twice")
        floor[$i] = $1
        listed[++listed_count] = $i
    }
    next
}
part == 2 {
    present[$0] = 1
    if (!($0 in floor)) fail(shown($0) ": a folder the table does not name: give it its floor in scripts/check-layering.sh")
    next
}
{
    colon = index($0, ":"); file = substr($0, 1, colon - 1); rest = substr($0, colon + 1)
    colon = index(rest, ":"); line = substr(rest, 1, colon - 1); text = substr(rest, colon + 1)
    if (!match(text, /["<][^">]*[">]/)) next
    quoted = substr(text, RSTART, 1) == "\""
    path = substr(text, RSTART + 1, RLENGTH - 2)
    where = file ":" line ": #include " substr(text, RSTART, RLENGTH)
    from = folder_of(file)
    if (!quoted && path ~ /^QtWidgets\// && from !~ /^ui\// && from != "shell") {
        fail(where ": only VelmorApp/ui/ and VelmorApp/shell/ see Qt Widgets")
        next
    }
    to = named(path)
    if (!(to in floor)) {
        if (!quoted) next # a system header
        # A quoted include is looked up beside its file first ("testing/X.h", "../x/X.h").
        beside = file
        sub(/[^\/]*$/, "", beside)
        beside = normalize(beside path)
        if (system("test -f '" beside "'") == 0) to = folder_of(beside)
        if (!(to in floor)) {
            split(path, head, "/")
            fail(where ": " head[1] "/ is no folder of the table")
            next
        }
    }
    if (from == "") { fail(where ": " file " stands in no folder of the table"); next }
    if (!(from in floor) || from == to) next
    if (floor[to] > floor[from])
        fail(where ": " shown(from) " (floor " floor[from] ") stands below " shown(to) " (floor " floor[to] ")")
    else if (floor[to] == floor[from] && !((from, to) in allowed))
        fail(where ": " shown(from) " and " shown(to) " share floor " floor[from] \
             ", and the table does not let " shown(from) " include " shown(to))
}
END {
    for (i = 1; i <= listed_count; i++)
        if (!(listed[i] in present)) fail("the table names " listed[i] ", which is not in the tree")
    for (i = 1; i <= pair_count; i++) {
        split(pairs[i], p, " ")
        if (floor[p[2]] != p[1] || floor[p[3]] != p[1])
            fail("the table lets " p[2] " include " p[3] ", which are not both on its floor " p[1])
    }
    exit failed
}
AWK

awk "$check" <(awk "$parse_table" <<<"$floors") <(tree_folders) <(includes)
