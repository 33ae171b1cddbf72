/*
 * Checks how a password becomes stored text and how a typed password is compared with it.
 * hash_password_text makes the salted form; check_password_text reads that form or the older bare
 * SHA-256 digest, and for a correct password with the older one also returns new text to store in
 * its place. The last test passes through the command versions, which wrap the same results as
 * JSON.
 */
#include "password_hash.h"

#include <gtest/gtest.h>

#include "sha256_hash.h"

namespace tamarel {
namespace {

TEST(PasswordHash, StoresASaltedSlowHashThatOnlyItsPasswordMatches) {
    const std::string stored = hash_password_text("Léa2026");
    // The stored text is four parts joined by dollar signs: scheme, round count, salt and key.
    // Finding the prefix at 0 means the text starts with it.
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$600000$", 0), 0u) << stored;
    EXPECT_EQ(stored.find(sha256_hex("Léa2026")), std::string::npos);
    // A salt of its own: the same password never gives the same text twice.
    EXPECT_NE(hash_password_text("Léa2026"), stored);

    EXPECT_TRUE(check_password_text("Léa2026", stored).valid);
    EXPECT_TRUE(check_password_text("Léa2026", stored).upgraded.empty());
    // Near misses: nothing typed, a lower-case first letter, a trailing space and a lost accent.
    for (const char* wrong : {"", "léa2026", "Léa2026 ", "Lea2026"}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(check_password_text(wrong, stored).valid);
    }
}

TEST(PasswordHash, AcceptsTheBareDigestOfEarlierVersionsOnceAndOffersItsReplacement) {
    const std::string legacy = sha256_hex("soleil");
    const PasswordCheck right = check_password_text("soleil", legacy);
    EXPECT_TRUE(right.valid);
    ASSERT_FALSE(right.upgraded.empty());
    // The replacement must accept the same password and ask for no further upgrade, or a new text
    // would be offered at each check.
    EXPECT_TRUE(check_password_text("soleil", right.upgraded).valid);
    EXPECT_TRUE(check_password_text("soleil", right.upgraded).upgraded.empty());

    const PasswordCheck wrong = check_password_text("lune", legacy);
    EXPECT_FALSE(wrong.valid);
    // A wrong password gets no replacement, since storing one would make it the valid password.
    EXPECT_TRUE(wrong.upgraded.empty());
}

TEST(PasswordHash, RefusesStoredValuesItCannotRead) {
    const std::string good = hash_password_text("x");
    // Cutting off the scheme and count leaves the real salt and key, to be joined to another count
    // below.
    const std::string salt_and_key = good.substr(std::string("pbkdf2-sha256$600000$").size());
    const char* cases[] = {
        "",
        "x",
        "pbkdf2-sha256",
        "pbkdf2-sha512$600000$AAAA$AAAA",
        "pbkdf2-sha256$0$AAAA$AAAA",
        "pbkdf2-sha256$-1$AAAA$AAAA",
        "pbkdf2-sha256$600000x$AAAA$AAAA",
        "pbkdf2-sha256$600000$$",
        "pbkdf2-sha256$600000$not base64!$AAAA",
        "pbkdf2-sha256$600000$AAAA$AAAA$AAAA",
        // A settings file is outside input: a count that would keep the
        // program busy for hours is refused rather than computed.
        "pbkdf2-sha256$99999999999$AAAA$AAAA",
        // The digest of earlier versions was always upper case.
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
    };
    for (const char* stored : cases) {
        SCOPED_TRACE(stored);
        EXPECT_FALSE(check_password_text("", stored).valid);
    }
    // The password is right and just the count differs. The key was derived with 600000 rounds, so
    // a claim of 1 must not pass.
    EXPECT_FALSE(check_password_text("x", "pbkdf2-sha256$1$" + salt_and_key).valid);
}

TEST(PasswordHash, CommandsAnswerTheStoredFormAndTheCheck) {
    Outcome hashed = hash_password({"abc"});
    ASSERT_TRUE(hashed.ok());
    Outcome checked = check_password({"abc", hashed.value().get<std::string>()});
    ASSERT_TRUE(checked.ok());
    // An empty upgraded text becomes null in the JSON answer, so the page can tell that there is
    // nothing to store.
    EXPECT_EQ(checked.value(), (Json{{"valid", true}, {"upgraded", nullptr}}));
    Outcome legacy = check_password({"abc", sha256_hex("abc")});
    ASSERT_TRUE(legacy.ok());
    EXPECT_TRUE(legacy.value()["upgraded"].is_string());
}

}  // namespace
}  // namespace tamarel
