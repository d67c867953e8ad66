#pragma once

#include <QThreadPool>

#include <future>
#include <memory>
#include <type_traits>

// Lets a one-shot command-line runner wait for work that runs on the worker pool. The work must
// never need the main thread: the caller's thread is blocked until it finishes, without time limit.
// The work's exception is rethrown to the caller.
namespace BlockingTask {

template <typename F> auto run(F&& operation) -> std::invoke_result_t<F&> {
    using T = std::invoke_result_t<F&>;
    auto task = std::make_shared<std::packaged_task<T()>>(std::forward<F>(operation));
    std::future<T> result = task->get_future();
    QThreadPool::globalInstance()->start([task] { (*task)(); });
    return result.get();
}

} // namespace BlockingTask
