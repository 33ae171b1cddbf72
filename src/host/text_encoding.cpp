/*
 * Turns arbitrary bytes into well-formed UTF-8 in one pass from the front: sequence_length judges
 * what stands at the start of the remaining bytes, and replace_invalid_utf8 copies that many or
 * puts in a replacement.
 */
#include "text_encoding.h"

namespace tamarel {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t sequence_length(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto continuation = [&](std::size_t i) {
        return i < s.size() && (byte(i) & 0xC0) == 0x80;
    };
    // Reads the first byte unchecked, so `s` must not be empty; the caller's loop ensures it.
    unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        unsigned char second = byte(1);
        // Overlong forms and UTF-16 surrogates are not characters.
        if (lead == 0xE0 && second < 0xA0) return 0;
        // ED A0 80 would decode to U+D800, the first surrogate.
        if (lead == 0xED && second >= 0xA0) return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        unsigned char second = byte(1);
        if (lead == 0xF0 && second < 0x90) return 0;
        // F4 90 80 80 would be U+110000, one past the last code point.
        if (lead == 0xF4 && second >= 0x90) return 0;
        return 4;
    }
    return 0;
}

}  // namespace

std::string replace_invalid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t n = sequence_length(bytes);
        if (n == 0) {
            out += kReplacement;
            // Skipping a single byte lets the next ones be judged afresh: E2 82 41 gives two
            // replacements, then "A".
            n = 1;
        } else {
            out.append(bytes.substr(0, n));
        }
        bytes.remove_prefix(n);
    }
    return out;
}

}  // namespace tamarel
