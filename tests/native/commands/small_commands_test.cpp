/*
 * Tests two commands that answer the page directly: the SHA-256 of a text and the names in a
 * picture folder. Each test calls the command with a list of arguments and checks the JSON value
 * it answers. An unreadable folder still counts as success, with an empty list and a line on
 * standard output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "pictures_list.h"
#include "sha256_hash.h"
#include "test_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

TEST(Sha256Hash, AnswersUpperCaseHexOfTheUtf8Bytes) {
    struct Case {
        std::string text;
        const char* digest;
    };
    // The last text is split before "cole" because a hex escape takes every hex digit that
    // follows, and "c" is one.
    const Case cases[] = {
        {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {"\xC3\xA9", "4A99557E4033C3539DE2EB65472017CAD5F9557F7A0625A09F1C3F6E2BA69C4C"},
        {"\xC3\x89l\xC3\xA8ve \xC3\xA0 l\xE2\x80\x99\xC3\xA9"
         "cole",
         "0E2130025874CE9D415FC4CB66F5791DD5E83AD74355FAA06A282C424A02B333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Outcome outcome = get_sha256_hash({c.text});
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(outcome.value(), c.digest);
    }
}

TEST(GetAllPictures, ListsEveryEntryByNameDirectoriesIncluded) {
    TempDir folder;
    write_bytes(folder / "a.jpg", {});
    write_bytes(folder / "b.png", {});
    fs::create_directory(folder.path() / "sub");
    Outcome outcome = get_all_pictures({folder.path().string()});
    ASSERT_TRUE(outcome.ok());
    std::vector<std::string> names = outcome.value().get<std::vector<std::string>>();
    // Directory listings have no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "b.png", "sub"}));
}

TEST(GetAllPictures, AnswersAnEmptyListForAFolderThatCannotBeRead) {
    ::testing::internal::CaptureStdout();
    Outcome outcome = get_all_pictures({"/nowhere/pictures"});
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value(), Json::array());
    EXPECT_EQ(out, "Error Fichier introuvable\n");
}

TEST(GetAllPictures, GivesNamesThatAreNotUtf8AsValidText) {
    TempDir folder;
    // A lone E9 byte is legal in a Linux file name but is not UTF-8. The answer must hold U+FFFD
    // (EF BF BD) instead, or dump() would throw.
    write_bytes(folder / "caf\xE9.jpg", {});
    Outcome outcome = get_all_pictures({folder.path().string()});
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value(), Json::array({"caf\xEF\xBF\xBD.jpg"}));
    EXPECT_NO_THROW(outcome.value().dump());
}

}  // namespace
}  // namespace tamarel
