#include "SecureRandom.h"

#include <sys/random.h>

#include <cerrno>

namespace SecureRandom {

std::optional<QByteArray> bytes(qsizetype count) {
    QByteArray out(count, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < count) {
        const ssize_t n = getrandom(out.data() + filled, static_cast<size_t>(count - filled), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        filled += n;
    }
    return out;
}

} // namespace SecureRandom
