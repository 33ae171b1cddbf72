/*
 * Checks print_picture, which prepares a picture for a box on the printed page and answers with
 * the path to show. A picture that fits gives back its own path; a larger one is reduced into a
 * folder under TMPDIR, and that file is reused while the source and the box stay the same. The
 * fixture redirects TMPDIR to a folder of its own, so the tests can look at what was made, and
 * change or remove it between calls.
 */
#include "print_pictures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "picture_codec.h"
#include "picture_import.h"
#include "test_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

// A box as the print window asks for.
constexpr int kBoxWidth = 372;
constexpr int kBoxHeight = 532;

class PrintPicturesTest : public ::testing::Test {
  protected:
    // Declared before tmpdir, which needs its path when it is built.
    TempDir tmp;
    TempDir folder;
    ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};

    // The default box is the one of the print window; a test passes other sizes only to ask for a
    // second version of the same picture.
    Outcome print(const std::string& path, int width = kBoxWidth, int height = kBoxHeight) {
        return print_picture(PrintPictureArgs{path, width, height});
    }
};

// Sets both the access and the modification time. ASSERT needs a function returning void, and a
// failure here leaves this helper only, not the test that called it.
void set_file_time(const std::string& path, time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(PrintPicturesTest, ReducesToTheBoxUprightInItsOwnFormatInTheProcessFolder) {
    using Q = Quarter;
    struct Case {
        const char* name;
        Bytes file;
        const char* extension;
        Size expected;
        std::vector<Quarter> quarters;
        int channels;
    };
    Picture with_alpha = Picture::blank({800, 600}, 4);
    // Only the fourth byte of each pixel is set, which makes the whole picture half transparent.
    for (std::size_t i = 0; i < with_alpha.pixels.size(); i += 4) with_alpha.pixels[i + 3] = 128;
    const std::vector<Quarter> upright{Q::red, Q::green, Q::blue, Q::white};
    // The smaller of the two scales wins. 827 x 620 is scaled by 372 / 827 to 372 x 279, while 300
    // x 900 is scaled by 532 / 900 to 177 x 532. The sideways 800 x 600 is fitted as 600 x 800,
    // which gives 372 x 496.
    const Case cases[] = {
        {"landscape, bound by the width",
         jpeg_file(quarters_picture({827, 620})),
         "jpg",
         {372, 279},
         upright,
         3},
        {"tall, bound by the height",
         jpeg_file(quarters_picture({300, 900})),
         "jpg",
         {177, 532},
         upright,
         3},
        // Stored sideways: the box holds the picture as it is seen.
        {"turned by its EXIF orientation",
         jpeg_file(quarters_picture({800, 600}), exif_app1(6)),
         "jpg",
         {372, 496},
         {Q::blue, Q::red, Q::white, Q::green},
         3},
        {"PNG keeps its transparency", png_file(with_alpha), "png", {372, 279}, {}, 4},
        // The content decides, not the name the file was given.
        {"PNG named .jpg", png_file(quarters_picture({800, 600})), "jpg", {372, 279}, upright, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extension says nothing about the format, so the format of the result can only come
        // from the content.
        const std::string source = folder / ("p" + std::to_string(n++) + ".source");
        write_bytes(source, c.file);
        Outcome outcome = print(source);
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        const std::string made = outcome.value().get<std::string>();
        const fs::path made_path(made);
        // The result must lie exactly one level below TMPDIR, inside the folder with the prefix
        // checked next.
        EXPECT_EQ(made_path.parent_path().parent_path(), tmp.path());
        EXPECT_TRUE(made_path.parent_path().filename().string().starts_with("tamarel-print-"));
        const bool png = c.file[0] == 0x89;
        EXPECT_EQ(made_path.extension(), png ? ".png" : ".jpg");
        const Picture out = decode_file(made);
        EXPECT_EQ(out.size, c.expected);
        EXPECT_EQ(out.channels, c.channels);
        if (!c.quarters.empty()) {
            EXPECT_EQ(quarters_of(out), c.quarters);
        }
        if (c.channels == 4) {
            EXPECT_NEAR(out.pixels[3], 128, 1);
        }
    }
}

// Each picture touches the box on one side, 372 wide or 532 high, so the bounds themselves still
// count as fitting. Nothing is made, not even the folder for the results.
TEST_F(PrintPicturesTest, APictureThatFitsIsShownAsItIs) {
    write_bytes(folder / "small.jpg", jpeg_file(quarters_picture({372, 200})));
    write_bytes(folder / "narrow.png", png_file(quarters_picture({100, 532})));
    for (const char* name : {"small.jpg", "narrow.png"}) {
        SCOPED_TRACE(name);
        Outcome outcome = print(folder / name);
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(outcome.value(), folder / name);
    }
    EXPECT_TRUE(folder_entries(tmp.path()).empty());
}

TEST_F(PrintPicturesTest, MadeOncePerSizeUntilTheFileChanges) {
    const std::string source = folder / "a.jpg";
    write_bytes(source, jpeg_file(quarters_picture({827, 620})));
    // The times are set by hand, 100 seconds apart, so that the change of the file does not depend
    // on how fast the test runs or how finely the disk keeps time.
    set_file_time(source, 1740903300);
    const std::string first = print(source).value().get<std::string>();

    // Asked again (the same booklet laid out in another model): the same file, not rewritten.
    struct stat before;
    ASSERT_EQ(::stat(first.c_str(), &before), 0);
    EXPECT_EQ(print(source).value(), first);
    struct stat after;
    ASSERT_EQ(::stat(first.c_str(), &after), 0);
    // A file replaced by a new one would have another inode, and one rewritten in place another
    // modification time. Both must be unchanged.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // Another box is another picture.
    const std::string smaller = print(source, 100, 100).value().get<std::string>();
    EXPECT_NE(smaller, first);
    EXPECT_EQ(decode_file(smaller).size, (Size{100, 75}));

    // The file replaced by another picture under the same name.
    write_bytes(source, jpeg_file(quarters_picture({620, 827})));
    set_file_time(source, 1740903400);
    const std::string changed = print(source).value().get<std::string>();
    EXPECT_NE(changed, first);
    // 620 x 827 is bound by the width: 372 / 620 is 0.6, and 827 x 0.6 gives 496.
    EXPECT_EQ(decode_file(changed).size, (Size{372, 496}));

    // What was made removed behind the program's back is made again.
    fs::remove_all(fs::path(changed).parent_path());
    // The whole folder is gone, not just the file, so a remembered path is not enough: the folder
    // and the picture both have to be made again.
    Outcome again = print(source);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(decode_file(again.value().get<std::string>()).size, (Size{372, 496}));
}

TEST_F(PrintPicturesTest, FailsWithTheTeachersTextAndWritesNothing) {
    const Bytes jpeg = jpeg_file(quarters_picture({827, 620}));
    write_bytes(folder / "cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 3));
    write_bytes(folder / "text.jpg", {'h', 'e', 'l', 'l', 'o'});
    // Only the size in the header is changed, to 3.6 billion pixels, so this file must be refused
    // for its claim.
    write_bytes(folder / "huge.jpg", with_jpeg_size(jpeg, {60000, 60000}));
    fs::create_directory(folder / "folder.jpg");
    struct Case {
        const char* name;
        std::string error;
    };
    const Case cases[] = {
        {"missing.jpg", "Fichier introuvable"},
        {"cut.jpg", kUnreadablePictureText},
        {"text.jpg", kNotJpegOrPngText},
        {"huge.jpg", kPictureTooLargeText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = print(folder / c.name);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), c.error);
    }
    EXPECT_FALSE(print(folder / "folder.jpg").ok());
    // The folder for the results may have been created by a failed call, but it must be empty.
    for (const std::string& made : folder_entries(tmp.path()))
        EXPECT_TRUE(folder_entries(tmp.path() / made).empty()) << made;
}

}  // namespace
}  // namespace tamarel
