#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class AppError;

// The longest quoted input a message shows on the terminal, in bytes.
inline constexpr std::size_t kShownInputMax = 200;

// `text` as spotlane-cli writes it to a terminal: every byte that could
// drive the terminal or garble its line is shown as \xHH (two upper-case hex
// digits). Those are the control bytes 0x00 to 0x1F and 0x7F, the C1
// controls U+0080 to U+009F, and every byte that is no part of valid UTF-8
// (a stray continuation byte, a cut or overlong sequence, a surrogate, past
// U+10FFFF). All other text, UTF-8 letters included, passes unchanged.
std::string TerminalText(std::string_view text);

// A quoted input of more than kShownInputMax bytes cut to at most that many,
// never inside a UTF-8 character, followed by "...".
std::string ShortInput(std::string_view input);

// Where an error happened, as a message's opening: "month.csv, line 7: ",
// "spotlane.dat: ", or "" when the error does not say. A leading "./" of
// the file's name is left out.
std::string ErrorPlace(const AppError& error);

// An error's message as spotlane-cli shows it: where it happened
// (ErrorPlace), the message with the full-stop rule and a long quoted input
// cut short, then its note (the full-stop rule again; one that does not
// start in upper case goes on after a semicolon), all made safe by
// TerminalText.
std::string TerminalMessage(const AppError& error);
