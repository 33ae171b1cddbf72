#pragma once

#include <string>

#include "arg_reader.h"
#include "outcome.h"

namespace tamarel {

struct Sha256Args {
    std::string str_to_hash;

    static Sha256Args read(ArgReader& reader);
};

// The SHA-256 digest of the text's UTF-8 bytes as 64 upper-case hexadecimal digits.
std::string sha256_hex(const std::string& text);

Outcome get_sha256_hash(const Sha256Args& args);

}  // namespace tamarel
