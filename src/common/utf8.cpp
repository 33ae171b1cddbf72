#include "utf8.h"

#include <cstddef>

namespace tamarel {

namespace {

// Length of the well-formed UTF-8 sequence starting at `i`, or the length of
// its maximal ill-formed subpart as a negative number.
int sequence_length(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    int length;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return -1;
    }
    for (int k = 1; k < length; ++k) {
        if (i + k >= s.size()) return -k;
        unsigned char b = byte(i + k);
        bool ok = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!ok) return -k;
    }
    return length;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        int length = sequence_length(text, i);
        if (length < 0) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

std::string to_valid_utf8(std::string_view text) {
    std::string out;
    std::size_t copied = 0;  // text[0, copied) is already in `out`
    std::size_t i = 0;
    while (i < text.size()) {
        int length = sequence_length(text, i);
        if (length > 0) {
            i += static_cast<std::size_t>(length);
            continue;
        }
        out.append(text.substr(copied, i - copied));
        out.append("\xEF\xBF\xBD");
        i += static_cast<std::size_t>(-length);
        copied = i;
    }
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

}  // namespace tamarel
