#include "SerialQueue.h"

#include <cstdio>
#include <cstdlib>

namespace {
thread_local const SerialQueue* currentQueue = nullptr;
}

SerialQueue::SerialQueue(QString label) : label_(std::move(label)) {
    worker_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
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
        std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
    }
    wake_.notify_one();
}

void SerialQueue::checkNotCurrent() const {
    if (!isCurrent())
        return;
    std::fprintf(stderr, "SerialQueue \"%s\": sync called from its own queue (deadlock)\n",
                 label_.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

void SerialQueue::run() {
    currentQueue = this;
    for (;;) {
        std::function<void()> block;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !blocks_.empty(); });
            if (blocks_.empty())
                return; // stopping and drained
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        try {
            block();
        } catch (...) {
            // An async block's exception has no one to go to; sync blocks carry theirs in the future.
        }
    }
}
