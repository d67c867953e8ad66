#pragma once

#include <chrono>
#include <string>
#include <vector>

// The browser waits for the reply, so nothing the host asks may hold it longer than a bound. Between
// arm() and disarm() a timer runs; when it fires, wherever the host is blocked (a resolver, a connect,
// a bus that never speaks), the prepared reply is written and the process ends with status 0.
namespace AnswerDeadline {

// `writes` are written to standard output in order, each as one write: the frame writeFrame would
// have written. Call once.
void arm(std::chrono::milliseconds bound, std::vector<std::string> writes);

// Stops the timer. Once it returns the prepared reply is never written, so the caller's is the only
// one.
void disarm();

} // namespace AnswerDeadline
