#pragma once

class Database;
class UserDefaults;

// Points the post-scoring checks' hand-offs at the milestone checks on today's tiles and at the
// first-ten milestone (the funnel's keep their defaults). The launch calls it once; null arguments
// are the shared store and preferences.
void installPostScoringHandOffs(Database* store = nullptr, UserDefaults* defaults = nullptr);
