#pragma once

#include <string>

#include "arg_reader.h"
#include "outcome.h"

namespace tamarel {

// The stored form of a password: "pbkdf2-sha256$ITERATIONS$SALT$KEY", the
// salt and key in base64. Salted and slow, so that a copied settings file
// does not give the password away by a table lookup.
std::string hash_password_text(const std::string& password);

struct PasswordCheck {
    bool valid = false;
    // A stored value of an older, weaker form that the password matched: the
    // page stores this instead, so that the old form is accepted only once.
    std::string upgraded;
};

// Checks `password` against a stored value: the salted form above, or the
// bare upper-case SHA-256 digest that earlier versions kept.
PasswordCheck check_password_text(const std::string& password, const std::string& stored);

struct HashPasswordArgs {
    std::string password;

    static HashPasswordArgs read(ArgReader& reader);
};

struct CheckPasswordArgs {
    std::string password;
    std::string stored;

    static CheckPasswordArgs read(ArgReader& reader);
};

// Answers the stored form of the password.
Outcome hash_password(const HashPasswordArgs& args);

// Answers {"valid": bool, "upgraded": text or null}.
Outcome check_password(const CheckPasswordArgs& args);

}  // namespace tamarel
