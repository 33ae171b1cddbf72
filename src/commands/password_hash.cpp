/*
 * Turns a password into a salted PBKDF2 text, and checks a password against such a text or a bare
 * SHA-256 digest. Hashing draws a fresh salt, so one password gives a different text each time.
 * Checking takes the iteration count, salt and key length from the stored text, not from the
 * constants here, then derives again and compares. A match on the digest form also produces a
 * salted text to replace it.
 */
#include "password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <vector>

#include "sha256_hash.h"

namespace tamarel {

namespace {

// Written as the first part and compared on checking: a changed value would make the salted texts
// already stored fail.
constexpr const char* kScheme = "pbkdf2-sha256";
// About a quarter of a second on a modest laptop: nothing for the teacher
// typing it once, a great deal for whoever tries a dictionary on a copy.
constexpr unsigned kIterations = 600000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;
// A settings file is outside input: its iteration count must not be able to
// keep the program busy for minutes.
constexpr unsigned long kMaxIterations = 10000000;

using Bytes = std::vector<unsigned char>;

// EVP_EncodeBlock also writes a closing NUL, hence the extra byte: 16 salt bytes need 4 * 6 + 1 =
// 25, and the resize to the returned 24 drops it.
std::string base64(const Bytes& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                            static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

std::optional<Bytes> from_base64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    Bytes bytes(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as bytes.
    std::size_t padding = static_cast<std::size_t>(std::count(text.end() - 2, text.end(), '='));
    // A 16-byte salt is 24 characters ending in "==": 18 bytes decoded, less 2, gives 16 again.
    bytes.resize(static_cast<std::size_t>(n) - padding);
    return bytes;
}

Bytes derive(const std::string& password, const Bytes& salt, unsigned long iterations,
             std::size_t length) {
    Bytes key(length);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(key.size()), key.data()) != 1)
        throw std::runtime_error("PBKDF2 is not available");
    return key;
}

// CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not tell how much of
// a guess matched.
bool same_bytes(const void* a, const void* b, std::size_t size) {
    return CRYPTO_memcmp(a, b, size) == 0;
}

// The salted form contains '$', which this test refuses, so a stored value cannot pass for both
// forms.
bool is_legacy_digest(const std::string& stored) {
    return stored.size() == 64 && std::all_of(stored.begin(), stored.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
           });
}

// Empty pieces are kept, so "a$$b" gives three parts and a missing field still counts as one.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

std::string hash_password_text(const std::string& password) {
    Bytes salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("no random bytes for a salt");
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + base64(salt) + "$" +
           base64(derive(password, salt, kIterations, kKeyBytes));
}

PasswordCheck check_password_text(const std::string& password, const std::string& stored) {
    PasswordCheck check;
    if (is_legacy_digest(stored)) {
        const std::string digest = sha256_hex(password);
        check.valid = same_bytes(digest.data(), stored.data(), digest.size());
        if (check.valid) check.upgraded = hash_password_text(password);
        return check;
    }
    const auto parts = split(stored, '$');
    if (parts.size() != 4 || parts[0] != kScheme) return check;
    unsigned long iterations = 0;
    const auto [end, error] =
        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    // from_chars stops at the first non-digit, so the end test refuses "600000x". The upper limit
    // also keeps the count within the int that derive() casts it to.
    if (error != std::errc() || end != parts[1].data() + parts[1].size() || iterations == 0 ||
        iterations > kMaxIterations)
        return check;
    const auto salt = from_base64(parts[2]);
    const auto key = from_base64(parts[3]);
    // An empty key must be refused: comparing zero bytes succeeds, so every password would match.
    if (!salt || !key || key->empty() || key->size() > 64) return check;
    const Bytes derived = derive(password, *salt, iterations, key->size());
    check.valid = same_bytes(derived.data(), key->data(), key->size());
    return check;
}

Outcome hash_password(const HashPasswordArgs& args) {
    return Outcome::success(hash_password_text(args.password));
}

Outcome check_password(const CheckPasswordArgs& args) {
    const PasswordCheck check = check_password_text(args.password, args.stored);
    return Outcome::success(
        Json{{"valid", check.valid},
             {"upgraded", check.upgraded.empty() ? Json(nullptr) : Json(check.upgraded)}});
}

HashPasswordArgs HashPasswordArgs::read(ArgReader& r) { return {r.text("password")}; }

CheckPasswordArgs CheckPasswordArgs::read(ArgReader& r) {
    return {r.text("password"), r.text("stored")};
}

}  // namespace tamarel
