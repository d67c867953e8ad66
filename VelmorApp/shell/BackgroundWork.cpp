#include "BackgroundWork.h"

namespace BackgroundWork {

std::atomic<int>& inFlightCount() {
    static std::atomic<int> count{0};
    return count;
}

void detach(std::function<void()> work) {
    inFlightCount().fetch_add(1);
    std::thread([work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // A failure of background work ends only that work.
        }
        inFlightCount().fetch_sub(1);
    }).detach();
}

} // namespace BackgroundWork
