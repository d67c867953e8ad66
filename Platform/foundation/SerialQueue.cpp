#include "SerialQueue.h"

#include <cstdio>
#include <cstdlib>

namespace {
thread_local const SerialQueue* currentQueue = nullptr;
}

SerialQueue::SerialQueue(QString label) : label_(std::move(label)) {
    worker_ = std::thread([this, state = state_] { run(this, state); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    if (worker_.joinable()) {
        if (worker_.get_id() == std::this_thread::get_id())
            worker_.detach(); // destroyed from its own block: nothing left to wait for
        else
            worker_.join();
    }
}

bool SerialQueue::isCurrent() const { return currentQueue == this; }

void SerialQueue::async(std::function<void()> block) { enqueue(std::move(block)); }

void SerialQueue::enqueue(std::function<void()> block) {
    {
        std::lock_guard lock(state_->mutex);
        state_->blocks.push_back(std::move(block));
    }
    state_->wake.notify_one();
}

void SerialQueue::checkNotCurrent() const {
    if (!isCurrent())
        return;
    std::fprintf(stderr, "SerialQueue \"%s\": sync called from its own queue (deadlock)\n",
                 label_.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

// Touches only `state`: the queue object may be gone once a block has destroyed it.
void SerialQueue::run(const SerialQueue* queue, const std::shared_ptr<State>& state) {
    currentQueue = queue;
    for (;;) {
        std::function<void()> block;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->blocks.empty(); });
            if (state->blocks.empty())
                return; // stopping and drained
            block = std::move(state->blocks.front());
            state->blocks.pop_front();
        }
        try {
            block();
        } catch (...) {
            // An async block's exception has no one to go to; sync blocks carry theirs in the future.
        }
    }
}
