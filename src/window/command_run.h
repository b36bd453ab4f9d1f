#pragma once

#include <functional>
#include <optional>
#include <string>

// Marks a window's command as running for as long as it is in scope, so that
// a click that reaches the window while the command processes events is
// ignored instead of starting another inside it.
class CommandRun {
public:
    explicit CommandRun(bool& running) : running_(running) { running_ = true; }
    ~CommandRun() { running_ = false; }
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

private:
    bool& running_;
};

// Runs a rule or a command of a window. Returns the text to show the user
// when it failed (the full stop added); nothing when it succeeded or was
// cancelled by the window's closing, which needs no word.
std::optional<std::string> CommandFailure(const std::function<void()>& action);
