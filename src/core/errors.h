#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// The one failure type of the program. It carries the exact text the user is
// shown; the core never catches it, the front ends do at the top of a command.
class AppError : public std::runtime_error {
public:
    explicit AppError(const std::string& message)
        : std::runtime_error(message), message_(message) {}

    // A message that quotes the user's input, `before` + input + `after`; a
    // front end can tell where the input stands (to shorten a long one).
    static AppError quoting(std::string_view before, std::string_view input,
                            std::string_view after);

    // The whole message; what() stops at a zero byte that a CSV field can hold.
    const std::string& message() const { return message_; }
    // Where the quoted input stands in message(); size 0 when there is none.
    std::size_t quoteBegin() const { return quoteBegin_; }
    std::size_t quoteSize() const { return quoteSize_; }
    // True for a message made by quoting().
    bool quotesInput() const { return quoted_; }

    // Where the failure happened, for a front end that can say so beside the
    // message, which itself stays the same: the file or folder it is about
    // (empty: none), the line of the input (0: none), and a note of what was
    // kept (empty: none): a sentence of its own where it starts in upper
    // case, else the rest of the message's.
    const std::string& subject() const { return subject_; }
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    uint64_t line() const { return line_; }
    void setLine(uint64_t line) { line_ = line; }
    const std::string& note() const { return note_; }
    void setNote(std::string note) { note_ = std::move(note); }

private:
    std::string message_;
    std::size_t quoteBegin_ = 0;
    std::size_t quoteSize_ = 0;
    bool quoted_ = false;
    std::string subject_;
    uint64_t line_ = 0;
    std::string note_;
};

inline constexpr const char* kFloatDivideByZero = "Floating point division by zero";
inline constexpr const char* kFloatInvalid = "Invalid floating point operation";
inline constexpr const char* kFloatOverflow = "Floating point overflow";
inline constexpr const char* kReadBeyondEnd = "Read beyond end of file";
inline constexpr const char* kDiskFull = "Disk full";
// Another command (the window, a second spotlane-cli) is using the record
// file or the report; nothing was written.
inline constexpr const char* kFileInUse = "File is in use by another command";
// A compressed archive whose data fails a check (a CRC-32, a length, an
// invalid code), or whose container this import cannot read.
inline constexpr const char* kCompressedDataDamaged = "Compressed data is damaged";
// A compressed archive that ends before its data does (a cut download): what
// it gave up to there is as it was packed.
inline constexpr const char* kCompressedDataEndsEarly = "The compressed data ends early";
inline constexpr const char* kUnsupportedZip = "Unsupported zip archive";

// The user's text for an errno value reported by a file operation.
std::string FileErrorMessage(int err);

// Throws the message of FileErrorMessage(err).
[[noreturn]] void ThrowFileError(int err);

// As ThrowFileError, for a failed open of `path`, with `path` as the error's
// subject: a missing file whose folder does not exist either reads "Invalid
// filename" rather than "File not found", and has that folder as subject.
[[noreturn]] void ThrowOpenError(int err, const std::string& path);

// What a front end displays: the message, plus a full stop when its last
// character sorts after "." (so "Disk full" gets one, "... value'" does too,
// but a message ending in a digit or a full stop does not).
std::string DisplayText(const std::string& message);

// The message with the failure's note of what was kept: a note that starts in
// upper case is a sentence of its own, any other goes on in the message's
// ("Compressed data is damaged; nothing of it kept.").
std::string DisplayText(const std::string& message, const std::string& note);
