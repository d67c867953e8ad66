#pragma once

#include <QString>

#include <exception>

// What a failure says of itself, for logs and messages: the exception's what(), or "unknown error"
// for anything thrown that is not a std::exception.
QString errorText(const std::exception_ptr& failure);
