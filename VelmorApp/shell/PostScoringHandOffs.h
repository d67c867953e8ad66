#pragma once

class Database;
class UserDefaults;

// Points the post-scoring checks' first-ten hand-off at the first-ten milestone (the funnel's keep
// their defaults). The launch calls it once; null arguments are the shared store and preferences.
// The milestone checks on today's tiles wait for the day's tiles, which the main window builds.
void installPostScoringHandOffs(Database* store = nullptr, UserDefaults* defaults = nullptr);
