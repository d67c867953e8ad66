#pragma once

#include <QByteArray>

#include <optional>

namespace SecureRandom {

// `count` bytes from the kernel's cryptographically secure generator; none when it fails.
std::optional<QByteArray> bytes(qsizetype count);

} // namespace SecureRandom
