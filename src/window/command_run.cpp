#include "window/command_run.h"

#include <exception>

#include "core/errors.h"
#include "core/progress.h"

std::optional<std::string> CommandFailure(const std::function<void()>& action) {
    try {
        action();
        return std::nullopt;
    } catch (const CommandCancelled&) {
        return std::nullopt;
    } catch (const AppError& e) {
        return DisplayText(e.message(), e.note());
    } catch (const std::exception& e) {
        // Not the program's own failure (out of memory, say); shown all the same.
        return DisplayText(e.what());
    }
}
