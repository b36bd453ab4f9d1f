#include "cli/terminal_text.h"

#include "core/errors.h"

namespace {

// The length of the valid UTF-8 character at `text[i]` that is no control
// character, or 0. ASCII controls and DEL are handled by the caller.
std::size_t printableCharLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) {
        return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
    };
    const auto continuation = [&](std::size_t k) { return (byte(k) & 0xC0u) == 0x80u; };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF && continuation(1))
        return lead == 0xC2 && byte(1) <= 0x9F ? 0 : 2; // C1 controls are U+0080..U+009F
    if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
        const bool overlong = lead == 0xE0 && byte(1) < 0xA0;
        const bool surrogate = lead == 0xED && byte(1) >= 0xA0;
        return overlong || surrogate ? 0 : 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
        const bool overlong = lead == 0xF0 && byte(1) < 0x90;
        const bool beyond = lead == 0xF4 && byte(1) >= 0x90;
        return overlong || beyond ? 0 : 4;
    }
    return 0;
}

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

} // namespace

std::string TerminalText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = isControl(c) ? 0 : printableCharLength(text, i);
        if (n == 0) {
            // One byte at a time: the bytes after a broken one may start a
            // valid character of their own.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string ShortInput(std::string_view input) {
    if (input.size() <= kShownInputMax)
        return std::string(input);
    // The cut goes before a character that it would split.
    const std::size_t limit = kShownInputMax;
    std::size_t start = limit;
    while (start > 0 && limit - start < 3 &&
           (static_cast<unsigned char>(input[start]) & 0xC0u) == 0x80u)
        --start;
    const std::size_t n = printableCharLength(input, start);
    const std::size_t cut = n > 0 && start + n > limit ? start : limit;
    return std::string(input.substr(0, cut)) + "...";
}

std::string ErrorPlace(const AppError& error) {
    std::string_view subject = error.subject();
    // The working folder's files are named as the user knows them.
    if (subject.starts_with("./") && subject.size() > 2)
        subject.remove_prefix(2);
    std::string place(subject);
    if (error.line() != 0)
        place += ", line " + std::to_string(error.line());
    return place.empty() ? place : place + ": ";
}

std::string TerminalMessage(const AppError& error) {
    std::string shown = error.message();
    if (error.quoteSize() > kShownInputMax) {
        const std::string_view input =
            std::string_view(error.message()).substr(error.quoteBegin(), error.quoteSize());
        shown = shown.substr(0, error.quoteBegin()) + ShortInput(input) +
                shown.substr(error.quoteBegin() + error.quoteSize());
    }
    return TerminalText(ErrorPlace(error) + DisplayText(shown, error.note()));
}
