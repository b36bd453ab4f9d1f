#pragma once

#include <functional>
#include <string>

#include "core/errors.h"

// The message of the AppError that `f` throws, or "(no error)".
inline std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.message();
    }
    return "(no error)";
}
