/*
 * Hashes a text argument with OpenSSL's one-shot EVP call and returns the digest as hexadecimal; a
 * failed digest leaves get_sha256_hash as an exception, not as a failed Outcome.
 */
#include "sha256_hash.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tamarel {

std::string sha256_hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x3A gives '3', then 'A'.
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

Outcome get_sha256_hash(const Sha256Args& args) {
    return Outcome::success(sha256_hex(args.str_to_hash));
}

Sha256Args Sha256Args::read(ArgReader& r) { return {r.text("strToHash")}; }

}  // namespace tamarel
