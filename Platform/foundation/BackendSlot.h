#pragma once

#include <memory>
#include <mutex>

// The process-wide back end of a platform facility: `Default` (the Linux back end), made on first
// use, unless a test installed another. Installing null brings the default back.
template <typename Interface, typename Default> class BackendSlot {
public:
    std::shared_ptr<Interface> get() {
        std::lock_guard lock(mutex_);
        if (!current_)
            current_ = std::make_shared<Default>();
        return current_;
    }

    void install(std::shared_ptr<Interface> backend) {
        std::lock_guard lock(mutex_);
        current_ = std::move(backend);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Interface> current_;
};
