#include "picture_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "exif_orientation.h"
#include "test_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

// Every import writes its temporary copy into a folder of the test's own.
class PictureImportTest : public ::testing::Test {
  protected:
    TempDir tmp;
    TempDir folder;
    ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};

    Outcome import(const std::string& src, const std::string& dest, bool resize = true) {
        return copy_picture(CopyPictureArgs{src, dest, resize});
    }

    // What is in the destination folder, apart from the sources the test put there.
    std::vector<std::string> written(const std::vector<std::string>& sources) {
        std::vector<std::string> names = folder_entries(folder.path());
        std::erase_if(names, [&](const std::string& n) {
            return std::find(sources.begin(), sources.end(), n) != sources.end();
        });
        return names;
    }
};

TEST_F(PictureImportTest, ReducesToTheImportSizeFromTheDecodedSizeAndOrientation) {
    struct Case {
        const char* name;
        Size stored;
        int orientation;
        Size expected;
    };
    const Case cases[] = {
        {"landscape", {4000, 3000}, 0, {827, 620}},
        {"portrait", {3000, 4000}, 0, {827, 1103}},
        {"landscape turned a quarter", {4000, 3000}, 6, {465, 620}},
        {"exactly the import width", {827, 500}, 1, {827, 500}},
        {"one pixel wider", {828, 621}, 1, {827, 620}},
        {"narrow, only turned", {800, 600}, 8, {600, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = folder / "src.jpg";
        const std::string dest = folder / "dest.jpg";
        write_bytes(src, jpeg_file(quarters_picture(c.stored),
                                   c.orientation ? exif_app1(c.orientation) : Bytes{}));
        Outcome outcome = import(src, dest);
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(outcome.value(), true);
        const Picture out = decode_file(dest);
        EXPECT_EQ(out.size.width, c.expected.width);
        EXPECT_EQ(out.size.height, c.expected.height);
    }
}

TEST_F(PictureImportTest, TurnsPhotosUprightWithoutEverMirroringThem) {
    using Q = Quarter;
    struct Case {
        int orientation;
        std::vector<Quarter> expected;  // top left, top right, bottom left, bottom right
    };
    const std::vector<Q> as_stored = {Q::red, Q::green, Q::blue, Q::white};
    const std::vector<Q> half_turn = {Q::white, Q::blue, Q::green, Q::red};
    const std::vector<Q> clockwise = {Q::blue, Q::red, Q::white, Q::green};
    const std::vector<Q> counter_clockwise = {Q::green, Q::white, Q::red, Q::blue};
    const Case cases[] = {
        {0, as_stored},         {1, as_stored}, {2, as_stored}, {3, half_turn},
        {4, half_turn},         {5, clockwise}, {6, clockwise}, {7, counter_clockwise},
        {8, counter_clockwise}, {9, as_stored},
    };
    // Wider than the import width, so that each turn is combined with the reduction.
    const Picture stored = quarters_picture({1200, 900});
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        const std::string src = folder / "photo.jpeg";
        const std::string dest = folder / "upright.jpg";
        write_bytes(src, jpeg_file(stored, c.orientation ? exif_app1(c.orientation) : Bytes{}));
        Outcome outcome = import(src, dest);
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        const Picture out = decode_file(dest);
        const std::vector<Quarter> got = quarters_of(out);
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(quarter_name(got[q]), quarter_name(c.expected[q])) << "quarter " << q;
    }
}

TEST_F(PictureImportTest, ReadsTheOrientationOfCapitalJpegFilesAndNamesTheCopyAsWritten) {
    const std::string src = folder / "PHOTO.JPEG";
    const std::string dest = folder / "copy.JPEG";
    const Bytes source = jpeg_file(quarters_picture({1000, 500}), exif_app1(6, true));
    write_bytes(src, source);
    Outcome outcome = import(src, dest);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    const Picture out = decode_file(dest);
    EXPECT_EQ(out.size, (Size{207, 414}));
    EXPECT_EQ(quarters_of(out)[0], Quarter::blue);
    EXPECT_EQ(read_bytes(tmp / "tamarel_tmp.JPEG"), source);
}

TEST_F(PictureImportTest, IgnoresTheOrientationAPngCarries) {
    const std::string src = folder / "scan.png";
    const std::string dest = folder / "scan-copy.png";
    const Bytes app1 = exif_app1(6);
    const Bytes tiff(app1.begin() + 6, app1.end());  // eXIf holds the TIFF part alone
    write_bytes(src, png_file(quarters_picture({1654, 1000}), tiff));
    Outcome outcome = import(src, dest);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    const Picture out = decode_file(dest);
    EXPECT_EQ(out.size, (Size{827, 500}));
    EXPECT_EQ(quarters_of(out),
              (std::vector<Quarter>{Quarter::red, Quarter::green, Quarter::blue, Quarter::white}));
}

TEST_F(PictureImportTest, ImportsGreyAndCmykJpegs) {
    Picture grey = Picture::blank({1654, 100}, 1);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 1654; ++x) grey.row(y)[x] = x < 827 ? 40 : 200;
    write_bytes(folder / "grey.jpg", jpeg_file(grey));
    ASSERT_TRUE(import(folder / "grey.jpg", folder / "grey-copy.jpg").ok());
    const Picture grey_out = decode_file(folder / "grey-copy.jpg");
    EXPECT_EQ(grey_out.size, (Size{827, 50}));
    EXPECT_EQ(grey_out.channels, 1);
    EXPECT_NEAR(grey_out.row(25)[100], 40, 3);
    EXPECT_NEAR(grey_out.row(25)[700], 200, 3);

    write_bytes(folder / "print.jpg", adobe_cmyk_jpeg_file(quarters_picture({1000, 600})));
    Outcome outcome = import(folder / "print.jpg", folder / "print-copy.jpg");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    const Picture cmyk_out = decode_file(folder / "print-copy.jpg");
    EXPECT_EQ(cmyk_out.size, (Size{827, 496}));
    EXPECT_EQ(quarters_of(cmyk_out),
              (std::vector<Quarter>{Quarter::red, Quarter::green, Quarter::blue, Quarter::white}));
}

TEST_F(PictureImportTest, WritesOnlyPixelsAtQualitySeventyFive) {
    const std::string src = folder / "src.jpg";
    const std::string dest = folder / "dest.jpg";
    write_bytes(src, jpeg_file(quarters_picture({827, 400}), exif_app1(1), 95));
    ASSERT_TRUE(import(src, dest).ok());
    const Bytes out = read_bytes(dest);
    // quality 75 halves the standard tables: the luminance DC step 16 becomes 8
    EXPECT_EQ(jpeg_first_quant_value(out), 8);
    const std::string exif = "Exif";
    EXPECT_EQ(std::search(out.begin(), out.end(), exif.begin(), exif.end()), out.end());
}

TEST_F(PictureImportTest, ResamplesSmoothlyRatherThanPickingPixels) {
    // One-pixel stripes, black and white: a filter that averages gives grey,
    // a nearest-pixel pick gives black or white.
    Picture stripes = Picture::blank({1654, 40}, 1);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 1654; ++x) stripes.row(y)[x] = x % 2 ? 255 : 0;
    const std::string src = folder / "stripes.png";
    const std::string dest = folder / "stripes-copy.png";
    write_bytes(src, png_file(stripes));
    ASSERT_TRUE(import(src, dest).ok());
    const Picture out = decode_file(dest);
    ASSERT_EQ(out.size, (Size{827, 20}));
    for (int x = 1; x < 826; ++x) EXPECT_NEAR(out.row(10)[x], 128, 2) << "x " << x;
}

TEST_F(PictureImportTest, FailsWithoutLeavingAnythingAtTheDestination) {
    struct Case {
        const char* name;
        const char* src_name;
        Bytes src_bytes;
        const char* dest_name;
        std::string expected_error_start;
    };
    const Bytes jpeg = jpeg_file(quarters_picture({1000, 800}));
    const Bytes png = png_file(quarters_picture({1000, 800}));
    const Case cases[] = {
        {"PNG bytes named .jpg", "fake.jpg", png, "out.jpg",
         "Error Impossible de lire l'image JPEG : Not a JPEG file"},
        {"truncated JPEG", "cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2),
         "out.jpg", "Error Impossible de lire l'image JPEG : Premature end of JPEG file"},
        {"JPEG bytes named .png", "fake.png", jpeg, "out.png",
         "Error Impossible de lire l'image PNG : "},
        {"unknown source extension", "anim.gif", jpeg, "out.gif",
         "Error L'extension « gif » n'est pas reconnue comme un format d'image"},
        {"unknown destination extension", "ok.jpg", jpeg, "out.bmp",
         "Error L'extension « bmp » n'est pas reconnue comme un format d'image"},
        {"destination without extension", "ok.jpg", jpeg, "out", "Error Le nom « "},
        {"missing source", nullptr, {}, "out.jpg", "Error No such file or directory"},
        {"missing destination folder", "ok.jpg", jpeg, "absent/out.jpg",
         "Error No such file or directory"},
        {"transparency into JPEG", "alpha.png",
         [] {
             Picture p = Picture::blank({900, 10}, 4);
             return png_file(p);
         }(),
         "out.jpg",
         "Error Impossible d'écrire l'image JPEG : le format JPEG ne peut pas contenir de "
         "transparence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = folder / (c.src_name ? c.src_name : "nowhere.jpg");
        if (c.src_name) write_bytes(src, c.src_bytes);
        Outcome outcome = import(src, folder / c.dest_name);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().rfind(c.expected_error_start, 0), 0u) << outcome.error();
        EXPECT_EQ(written({c.src_name ? c.src_name : ""}), std::vector<std::string>{});
        if (c.src_name) fs::remove(src);
    }
}

TEST_F(PictureImportTest, AFailedImportLeavesAnEarlierFileAtTheDestinationUntouched) {
    const std::string dest = folder / "dest.jpg";
    write_bytes(dest, {1, 2, 3});
    const std::string src = folder / "cut.jpg";
    const Bytes jpeg = jpeg_file(quarters_picture({1000, 800}));
    write_bytes(src, Bytes(jpeg.begin(), jpeg.begin() + 600));
    EXPECT_FALSE(import(src, dest).ok());
    EXPECT_EQ(read_bytes(dest), (Bytes{1, 2, 3}));
    EXPECT_EQ(written({"cut.jpg", "dest.jpg"}), std::vector<std::string>{});
}

TEST_F(PictureImportTest, ASourceWithoutExtensionAnswersFalseAndWritesNothing) {
    for (const char* name : {"photo", ".hidden", "dir.d/photo"}) {
        SCOPED_TRACE(name);
        fs::create_directories(folder.path() / "dir.d");
        const std::string src = folder / name;
        write_bytes(src, jpeg_file(quarters_picture({10, 10})));
        Outcome outcome = import(src, folder / "out.jpg");
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(outcome.value(), false);
        EXPECT_FALSE(fs::exists(folder / "out.jpg"));
        EXPECT_TRUE(fs::is_empty(tmp.path()));
    }
}

TEST_F(PictureImportTest, NeverWritesThroughALinkPlantedAtTheTemporaryName) {
    const std::string victim = folder / "victim.txt";
    write_bytes(victim, {'k', 'e', 'e', 'p'});
    fs::create_symlink(victim, tmp / "tamarel_tmp.jpg");
    const std::string src = folder / "src.jpg";
    write_bytes(src, jpeg_file(quarters_picture({900, 600})));
    Outcome outcome = import(src, folder / "dest.jpg");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(read_bytes(victim), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::is_symlink(tmp / "tamarel_tmp.jpg"));
}

TEST_F(PictureImportTest, WithoutResizeCopiesTheBytesAndPermissions) {
    const std::string src = folder / "big.jpg";
    const std::string dest = folder / "copy \"1\".jpg";
    const Bytes source = jpeg_file(quarters_picture({1200, 900}), exif_app1(6));
    write_bytes(src, source);
    ::chmod(src.c_str(), 0640);
    ::testing::internal::CaptureStdout();
    Outcome outcome = import(src, dest, false);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), true);
    EXPECT_EQ(read_bytes(dest), source);
    struct stat info;
    ASSERT_EQ(::stat(dest.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(out,
              "Copy \"" + src + "\" to \"" + folder.path().string() + "/copy \\\"1\\\".jpg\"\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));

    ::testing::internal::CaptureStdout();
    Outcome missing = import(folder / "absent.jpg", folder / "other.jpg", false);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing.error(), "Error No such file or directory");
    EXPECT_FALSE(fs::exists(folder / "other.jpg"));
}

// A FIFO would block the import for ever and a device would never end (or
// fill the disk): only regular files are read, with or without resizing.
TEST_F(PictureImportTest, ReadsOnlyRegularFiles) {
    const std::string fifo = folder / "pipe.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder.path() / "album.jpg");
    struct Case {
        std::string src;
        bool resize;
        const char* expected;
    };
    const Case cases[] = {
        {fifo, false, "Error not a regular file"},
        {fifo, true, "Error not a regular file"},
        {"/dev/zero", false, "Error not a regular file"},
        {folder / "album.jpg", false, "Error Is a directory"},
        {folder / "album.jpg", true, "Error Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src + (c.resize ? " resized" : " copied"));
        ::testing::internal::CaptureStdout();
        Outcome outcome = import(c.src, folder / "out.jpg", c.resize);
        ::testing::internal::GetCapturedStdout();
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), c.expected);
        EXPECT_EQ(written({"pipe.jpg", "album.jpg"}), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(tmp.path()));
    }
}

TEST_F(PictureImportTest, RefusesASourceLargerThanAnyPhotograph) {
    const std::string src = folder / "huge.jpg";
    write_bytes(src, jpeg_file(quarters_picture({10, 10})));
    // Sparse: the size is there without the bytes.
    fs::resize_file(src, kMaxPictureBytes + 1);
    for (bool resize : {false, true}) {
        SCOPED_TRACE(resize);
        ::testing::internal::CaptureStdout();
        Outcome outcome = import(src, folder / "out.jpg", resize);
        ::testing::internal::GetCapturedStdout();
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), "Error the file is larger than 1073741824 bytes");
        EXPECT_EQ(written({"huge.jpg"}), std::vector<std::string>{});
    }
}

TEST(PathExtension, TakesTheTextAfterTheLastPointOfTheLastComponent) {
    struct Case {
        const char* path;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"/a/photo.JPG", "JPG"},       {"/a/archive.tar.gz", "gz"}, {"/a.b/photo", std::nullopt},
        {"/a/.profile", std::nullopt}, {"/a/..", std::nullopt},     {"/a/name.", ""},
        {"photo.png", "png"},          {"/a/dir.d/", "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(path_extension(c.path), c.expected);
    }
}

}  // namespace
}  // namespace tamarel
