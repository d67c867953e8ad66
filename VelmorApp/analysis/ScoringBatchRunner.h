#pragma once

#include <QList>
#include <exception>
#include <functional>

// The chunk loop of batch scoring, apart from what a chunk is sent to. Stateless.
namespace ScoringBatchRunner {

inline constexpr qsizetype chunkSize = 20;

// Sends `rows` to `attempt` in chunks of 20, in order, and returns the sum of what it stored.
// A chunk that fails with an input rejection is resent row by row, and a single row still
// rejected goes to `reject` while the run goes on. Any other failure ends the run and is passed on
// (rows stored by earlier chunks stay stored).
template <typename Row>
int run(const QList<Row>& rows, const std::function<int(const QList<Row>&)>& attempt,
        const std::function<bool(const std::exception_ptr&)>& isInputRejection,
        const std::function<void(const Row&, const std::exception_ptr&)>& reject) {
    int total = 0;
    for (qsizetype start = 0; start < rows.size(); start += chunkSize) {
        const QList<Row> chunk = rows.mid(start, chunkSize);
        std::exception_ptr failure;
        try {
            total += attempt(chunk);
            continue;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!isInputRejection(failure))
            std::rethrow_exception(failure);
        if (chunk.size() == 1) {
            reject(chunk.first(), failure);
            continue;
        }
        // One bad prompt must not keep the other nineteen unscored.
        for (const Row& row : chunk)
            total += run(QList<Row>{row}, attempt, isInputRejection, reject);
    }
    return total;
}

} // namespace ScoringBatchRunner
