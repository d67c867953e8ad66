#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

// A named serial queue: one worker thread runs the blocks in the order they were queued.
// `sync` waits for its block and hands back its value or rethrows its exception. Calling `sync`
// from a block already running on the same queue would deadlock, so it aborts instead.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    // Drains what is queued, then joins the worker. Destroyed from one of its own blocks, it lets the
    // worker drain the rest on its own: the worker's state outlives the queue object.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return label_; }
    bool isCurrent() const; // true inside a block of this queue

    void async(std::function<void()> block);

    template <typename F> auto sync(F&& block) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        checkNotCurrent();
        // The block owns the task so it outlives the moment the caller sees the result.
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(block));
        std::future<R> result = task->get_future();
        enqueue([task] { (*task)(); });
        return result.get();
    }

private:
    void enqueue(std::function<void()> block);
    void checkNotCurrent() const;
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> blocks;
        bool stopping = false;
    };
    static void run(const SerialQueue* queue, const std::shared_ptr<State>& state);

    QString label_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread worker_;
};
