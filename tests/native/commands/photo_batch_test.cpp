/*
 * Checks the functions that serve a batch of photos: listing them from folders, making a thumbnail
 * with date and hash, and telling which were imported already. Files are made in temporary folders
 * with known pixels, EXIF data and modification times, so that answers can be compared exactly as
 * JSON. A small EXIF writer supplies the orientation and date, and the fixture points TMPDIR and
 * TZ at values of its own. The import test ties the parts together: the hash foretold from a
 * source photo must be that of the file the import writes.
 */
#include "photo_batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "picture_codec.h"
#include "picture_import.h"
#include "sha256_hash.h"
#include "test_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

// 2025-03-02 08:15:00 UTC, given to files whose date the test reads back.
constexpr time_t kFileTime = 1740903300;
// The same moment as kFileTime, written without a zone; the two agree because the fixture sets TZ
// to UTC.
constexpr const char* kFileTimeIso = "2025-03-02T08:15:00";

// Low byte first: 0x0112 is stored as 12 01.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, so 38 is stored as 26 00 00 00.
void put32(Bytes& b, unsigned v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// An APP1 payload, little-endian, as a phone writes it: IFD0 with the
// orientation and a pointer to the EXIF directory holding DateTimeOriginal.
Bytes exif_with_date(int orientation, const std::string& date) {
    Bytes b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
    // Offsets count from the "II" mark, six bytes into the payload, not from its start.
    put32(b, 8);
    put16(b, 2);  // IFD0 at 8: 2 entries, 30 bytes
    // A directory entry is 12 bytes: tag, type, count and a four-byte value. The orientation is a
    // 16-bit value, so it fills the first two bytes and a zero pads the rest.
    put16(b, 0x0112), put16(b, 3), put32(b, 1), put16(b, orientation), put16(b, 0);
    put16(b, 0x8769), put16(b, 4), put32(b, 1), put32(b, 38);
    put32(b, 0);
    put16(b, 1);  // EXIF directory at 38: 1 entry, its text at 56
    // Twenty bytes of text do not fit in the four-byte value field, so the entry holds their
    // offset. The directory takes 2 + 12 + 4 = 18 bytes from 38, which puts the text at 56.
    put16(b, 0x9003), put16(b, 2), put32(b, 20), put32(b, 56);
    put32(b, 0);
    for (char c : date) b.push_back(static_cast<std::uint8_t>(c));
    // The date is expected to have 19 characters; the resize adds its closing zero byte, and would
    // cut a longer text.
    b.resize(6 + 56 + 20, 0);
    return b;
}

void set_file_time(const std::string& path, time_t when) {
    // The first entry is the access time, the second the modification time.
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string file_hash(const std::string& path) {
    const Bytes bytes = read_bytes(path);
    return sha256_hex(std::string(bytes.begin(), bytes.end()));
}

class PhotoBatchTest : public ::testing::Test {
  protected:
    // Thumbnails go to tmp and photos to folder, so what the code writes never lands in the tree
    // being listed. tmp must be declared before tmpdir, which takes its path.
    TempDir tmp;
    TempDir folder;
    ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};
    ScopedEnv tz{"TZ", "UTC"};

    // The members have set TZ by now; tzset makes the C library take it up before a date is
    // formatted.
    void SetUp() override { ::tzset(); }
    void TearDown() override { ::tzset(); }

    std::string make_dirs(const std::string& relative) {
        fs::create_directories(folder.path() / relative);
        return folder / relative;
    }
};

TEST_F(PhotoBatchTest, ListsThePhotosOfATreeSortedWithoutLinksHiddenEntriesOrRepeats) {
    // Lies outside the listed tree, so its photos could appear only if a link were followed.
    TempDir outside;
    write_bytes(outside / "elsewhere.jpg", {1});
    fs::create_directories(outside.path() / "more");
    write_bytes(outside / "more/far.jpg", {1});

    make_dirs("DCIM/100ANDRO");
    make_dirs("DCIM/.thumbnails");
    const std::vector<std::pair<std::string, std::size_t>> files = {
        {"b.JPG", 3},
        {"a.jpeg", 1},
        {"c.Png", 2},
        {"notes.txt", 4},
        {"noext", 4},
        {"DCIM/100ANDRO/IMG_1.jpg", 5},
        {"DCIM/.thumbnails/t.jpg", 6},
        {".hidden.jpg", 7},
    };
    for (const auto& [name, size] : files) {
        // The contents are only zeros, so the listing has to go by names; the differing sizes show
        // that each file is matched with its own.
        write_bytes(folder / name, Bytes(size, 0));
        set_file_time(folder / name, kFileTime);
    }
    fs::create_symlink(outside / "elsewhere.jpg", folder / "link.jpg");
    fs::create_symlink(outside / "more", folder / "linked-folder");
    make_dirs("photo.jpg");  // a folder whose name looks like a photo is walked, not listed

    // The folder and one of its photos again: listed once.
    Outcome listed = list_photos({{folder.path().string(), folder / "a.jpeg"}, kMaxListedPhotos});
    ASSERT_TRUE(listed.ok()) << listed.error();
    // Order is by character code, with capitals before small letters, so "DCIM" comes ahead of
    // "a.jpeg".
    const Json expected = {
        {{"path", folder / "DCIM/100ANDRO/IMG_1.jpg"}, {"size", 5}, {"modified", kFileTimeIso}},
        {{"path", folder / "a.jpeg"}, {"size", 1}, {"modified", kFileTimeIso}},
        {{"path", folder / "b.JPG"}, {"size", 3}, {"modified", kFileTimeIso}},
        {{"path", folder / "c.Png"}, {"size", 2}, {"modified", kFileTimeIso}},
    };
    EXPECT_EQ(listed.value()["photos"], expected);
    // Counts notes.txt and noext. Links, hidden entries and the photo given twice are left out
    // without being counted.
    EXPECT_EQ(listed.value()["ignored"], 2);
    EXPECT_EQ(listed.value()["truncated"], false);
    EXPECT_EQ(listed.value()["problems"], Json::array());
}

TEST_F(PhotoBatchTest, AnswersOnlyTheFirstPhotosPastTheBoundAndNamesWhatCannotBeRead) {
    // Created out of order, so that the sorted answer cannot come from the order of creation.
    for (const char* name : {"e.jpg", "a.jpg", "d.jpg", "c.jpg", "b.jpg"})
        write_bytes(folder / name, {0});
    struct Case {
        const char* name;
        std::size_t limit;
        std::vector<std::string> expected;
        bool truncated;
    };
    // Five photos with a limit of five are not truncated; only a photo left out sets the flag.
    const Case cases[] = {
        {"under the bound", 5, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}, false},
        {"past the bound", 3, {"a.jpg", "b.jpg", "c.jpg"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome listed = list_photos({{folder.path().string(), folder / "missing"}, c.limit});
        ASSERT_TRUE(listed.ok()) << listed.error();
        std::vector<std::string> names;
        for (const Json& photo : listed.value()["photos"])
            names.push_back(fs::path(photo["path"].get<std::string>()).filename().string());
        EXPECT_EQ(names, c.expected);
        EXPECT_EQ(listed.value()["truncated"], c.truncated);
        // An array holding one object. A path that is missing is reported here while the photos of
        // the other path are still listed.
        const Json problems = {{{"path", folder / "missing"}, {"problem", "Fichier introuvable"}}};
        EXPECT_EQ(listed.value()["problems"], problems);
    }
}

TEST_F(PhotoBatchTest, MakesAnUprightThumbnailWithTheDateOfThePhoto) {
    const Picture stored = quarters_picture({1600, 1200});
    // Orientation 6 asks for a quarter turn clockwise: the stored bottom left, blue, comes to the
    // top left, and 1600 by 1200 becomes 1200 by 1600.
    write_bytes(folder / "exif.jpg", jpeg_file(stored, exif_with_date(6, "2025:10:14 09:30:00")));
    write_bytes(folder / "plain.JPG", jpeg_file(stored));
    write_bytes(folder / "unset-clock.jpg",
                jpeg_file(stored, exif_with_date(1, "0000:00:00 00:00:00")));
    Picture with_alpha = Picture::blank({400, 300}, 4);
    for (std::size_t i = 0; i < with_alpha.pixels.size(); i += 4)
        with_alpha.pixels[i + 3] = 0;  // all transparent: shown on white
    write_bytes(folder / "drawing.png", png_file(with_alpha));
    // Done after the writing, which would itself change the modification time.
    for (const char* name : {"exif.jpg", "plain.JPG", "unset-clock.jpg", "drawing.png"})
        set_file_time(folder / name, kFileTime);

    using Q = Quarter;
    struct Case {
        const char* name;
        Size upright;
        Size thumbnail;
        std::vector<Quarter> quarters;
        const char* date;
        const char* source;
    };
    // The longer side of each thumbnail is 320: 1600 by 1200 is divided by 5 to give 320 by 240.
    // Quarters read top left, top right, bottom left, bottom right.
    const Case cases[] = {
        {"exif.jpg",
         {1200, 1600},
         {240, 320},
         {Q::blue, Q::red, Q::white, Q::green},
         "2025-10-14T09:30:00",
         "exif"},
        {"plain.JPG",
         {1600, 1200},
         {320, 240},
         {Q::red, Q::green, Q::blue, Q::white},
         kFileTimeIso,
         "file"},
        {"unset-clock.jpg",
         {1600, 1200},
         {320, 240},
         {Q::red, Q::green, Q::blue, Q::white},
         kFileTimeIso,
         "file"},
        {"drawing.png",
         {400, 300},
         {320, 240},
         {Q::white, Q::white, Q::white, Q::white},
         kFileTimeIso,
         "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        Outcome answer = photo_thumbnail({path});
        ASSERT_TRUE(answer.ok()) << answer.error();
        const Json& a = answer.value();
        // A photo that cannot be shown still gives a successful outcome with a "problem" key, so
        // ok() alone is not enough.
        ASSERT_FALSE(a.contains("problem")) << a.dump();
        EXPECT_EQ(a["path"], path);
        EXPECT_EQ(a["width"], c.upright.width);
        EXPECT_EQ(a["height"], c.upright.height);
        EXPECT_EQ(a["date"], c.date);
        EXPECT_EQ(a["dateSource"], c.source);
        // The hash is that of the photo's file as it stands on disk, not of the thumbnail.
        EXPECT_EQ(a["sha256"], file_hash(path));
        const std::string thumbnail = a["thumbnail"];
        EXPECT_EQ(fs::path(thumbnail).parent_path().parent_path(), tmp.path());
        EXPECT_TRUE(
            fs::path(thumbnail).parent_path().filename().string().starts_with("tamarel-thumbs-"));
        const Picture shown = decode_file(thumbnail);
        EXPECT_EQ(shown.size, c.thumbnail);
        EXPECT_EQ(shown.channels, 3);
        EXPECT_EQ(quarters_of(shown), c.quarters);
    }
}

TEST_F(PhotoBatchTest, NamesTheProblemOfEachFileThatCannotBeShown) {
    const Bytes jpeg = jpeg_file(quarters_picture({640, 480}));
    write_bytes(folder / "letter.jpg", Bytes{'B', 'o', 'n', 'j', 'o', 'u', 'r'});
    // The first half keeps the JPEG's opening bytes, so the file is recognised as a picture and
    // fails only when decoded. That is why its text differs from that of letter.jpg.
    write_bytes(folder / "truncated.jpg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
    write_bytes(folder / "png-inside.jpg", png_file(quarters_picture({64, 48})));
    struct Case {
        const char* name;
        const char* problem;
    };
    const Case cases[] = {
        {"letter.jpg", kNotJpegOrPngText},
        {"truncated.jpg", kUnreadablePictureText},
        {"png-inside.jpg", "Le contenu de ce fichier ne correspond pas à son extension."},
        {"missing.jpg", "Fichier introuvable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome answer = photo_thumbnail({folder / c.name});
        ASSERT_TRUE(answer.ok()) << answer.error();
        // Comparing the whole object also shows that no thumbnail, date or hash comes along with a
        // problem.
        const Json expected = {{"path", folder / c.name}, {"problem", c.problem}};
        EXPECT_EQ(answer.value(), expected);
    }
    // Nothing of a refused photo is left in the thumbnails' folder.
    for (const auto& entry : fs::directory_iterator(tmp.path()))
        EXPECT_TRUE(folder_entries(entry.path()).empty()) << entry.path();
}

TEST_F(PhotoBatchTest, AnImportedPhotoIsKnownByTheHashOfTheFileTheImportWrote) {
    const std::string pictures = make_dirs("data/pictures");
    const std::string data = folder / "data";
    const Picture stored = quarters_picture({1000, 700});
    write_bytes(folder / "turned.JPG", jpeg_file(stored, exif_with_date(6, "2025:10:14 09:30:00")));
    write_bytes(folder / "small.png", png_file(quarters_picture({300, 200})));
    write_bytes(folder / "never.jpg", jpeg_file(quarters_picture({500, 400})));

    // A data folder that does not exist yet gives an empty set of hashes, not an error.
    Outcome none = known_picture_hashes({folder / "no-data-yet"});
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_EQ(none.value(), (Json{{"hashes", Json::object()}}));

    Json expected = Json::object();
    for (const char* name : {"turned.JPG", "small.png"}) {
        SCOPED_TRACE(name);
        const std::string extension = *path_extension(name);
        const std::string dest = pictures + "/" + std::string(name) + "-copy." + extension;
        ASSERT_TRUE(copy_picture({folder / name, dest, true}).ok());
        Outcome seen = photo_thumbnail({folder / name});
        ASSERT_TRUE(seen.ok());
        // The thumbnail call sees only the source, yet must name the hash of the copy. The import
        // and this forecast therefore have to produce the same bytes; a change of coding in one
        // alone breaks the match.
        EXPECT_EQ(seen.value()["importSha256"], file_hash(dest));
        // Keys are hashes of the written files; values are paths relative to the data folder.
        expected[file_hash(dest)] = "pictures/" + fs::path(dest).filename().string();
    }
    // A photo copied as it is, without being reduced, is known by its own bytes.
    ASSERT_TRUE(copy_picture({folder / "never.jpg", pictures + "/raw.jpg", false}).ok());
    expected[file_hash(folder / "never.jpg")] = "pictures/raw.jpg";
    // This name is absent from the expected answer: an unfinished copy must not count as a known
    // picture.
    write_bytes(pictures + "/.tamarel-0123456789abcdef.part", {1, 2, 3});

    Outcome known = known_picture_hashes({data});
    ASSERT_TRUE(known.ok()) << known.error();
    EXPECT_EQ(known.value()["hashes"], expected);

    // A file rewritten under the same name is read again, not taken from memory.
    write_bytes(pictures + "/raw.jpg", {9, 9, 9});
    // With the new size, a modification time in the past sets the file apart from the one read
    // before, even if both writes fall within the same clock tick.
    set_file_time(pictures + "/raw.jpg", kFileTime);
    // No file in the pictures folder has these bytes any more, so their hash must disappear from
    // the answer.
    expected.erase(file_hash(folder / "never.jpg"));
    expected[file_hash(pictures + "/raw.jpg")] = "pictures/raw.jpg";
    Outcome again = known_picture_hashes({data});
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again.value()["hashes"], expected);
}

TEST(PhotoDates, ExifDatesBecomeIsoTextAndUnsetClocksNone) {
    struct Case {
        const char* exif;
        std::optional<std::string> iso;
    };
    // The refused texts are a clock never set, blanks, a thirteenth month, dashes in place of
    // colons, and a date without its time.
    const Case cases[] = {
        {"2025:10:14 09:30:00", "2025-10-14T09:30:00"},
        {"2026:03:01 17:05:59", "2026-03-01T17:05:59"},
        {"0000:00:00 00:00:00", std::nullopt},
        {"                   ", std::nullopt},
        {"2025:13:14 09:30:00", std::nullopt},
        {"2025-10-14 09:30:00", std::nullopt},
        {"2025:10:14", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exif);
        EXPECT_EQ(exif_date_to_iso(c.exif), c.iso);
    }
}

}  // namespace
}  // namespace tamarel
