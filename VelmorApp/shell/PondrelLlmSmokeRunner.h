#pragma once

#include <QStringList>
#include <cstdio>

class PondrelLlmClient;

// "--pondrel-llm-smoke [text] [--rewrite]": scores one prompt on the live scoring service (and,
// with "--rewrite", rewrites it) and prints the answers as pretty-printed JSON with sorted keys:
// {"score": {"content": ...}, "rewrite": {"rewritten": ..., "whyThisLens": ...}}. Exit status 0;
// 1 with "pondrel llm smoke failed: ..." on standard error when a call fails; 2 without the switch.
namespace PondrelLlmSmokeRunner {

inline constexpr const char* defaultText =
    "Draft a concise project status update without private identifiers.";

int run(const QStringList& arguments);
// The same with a given client and streams. Call on the main thread: the calls run on a worker
// while this thread turns its event loop.
int runWith(const QStringList& arguments, const PondrelLlmClient& client, std::FILE* out, std::FILE* err);

} // namespace PondrelLlmSmokeRunner
