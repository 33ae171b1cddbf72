/*
 * Runs copy_picture on pictures generated on the spot and checks the outcome, the decoded copy and
 * what is left on disk. The fixture gives every test a fresh destination folder and a fresh
 * temporary folder; its import helper makes the call and its written helper lists what appeared
 * beside the sources. The usual path is to build the bytes, write them under a chosen name,
 * import, then decode the copy or compare the error text. Three tests go below the import and call
 * decode_picture, survey_picture and path_extension directly, so that a failure there points to
 * the layer at fault.
 */
#include "picture_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "exif_orientation.h"
#include "picture_codec.h"
#include "picture_survey.h"
#include "test_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

// The import decodes the source where it is: the temporary folder is the
// test's own, so that anything left there shows.
class PictureImportTest : public ::testing::Test {
  protected:
    // tmp must stay declared before tmpdir, whose initialiser reads its path: members are built in
    // the order of declaration and destroyed in reverse.
    TempDir tmp;
    TempDir folder;
    ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};

    // An import has three possible answers: true for a copy made, false for a source whose name
    // has no extension, or an error text. The tests therefore check ok() before they look at
    // value().
    Outcome import(const std::string& src, const std::string& dest, bool resize = true) {
        return copy_picture(CopyPictureArgs{src, dest, resize});
    }

    // What is in the destination folder, apart from the sources the test put there.
    std::vector<std::string> written(const std::vector<std::string>& sources) {
        // The names are compared whole, so a source the caller forgets to list counts as something
        // written. A half-made file under another name in the destination folder shows up here
        // too.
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
    // The decoded size first gives a box 827 wide, then the turned picture is fitted into that
    // box. For 4000 x 3000 the height is 620.25, so the box is 827 x 620; turned a quarter, the
    // picture is 3000 x 4000, the scale is 620 / 4000, and 465 x 620 results. A picture no wider
    // than 827 is never scaled, which is why 800 x 600 only swaps its sides.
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
        // Both names are reused by every case, so from the second case on the import also has to
        // replace a dest.jpg that already exists.
        const std::string src = folder / "src.jpg";
        const std::string dest = folder / "dest.jpg";
        // Orientation 0 stands for a file with no EXIF block at all, unlike 1, which is written
        // into the file and means upright.
        write_bytes(src, jpeg_file(quarters_picture(c.stored),
                                   c.orientation ? exif_app1(c.orientation) : Bytes{}));
        Outcome outcome = import(src, dest);
        // ASSERT leaves the whole test, not just this case: value() and the decoding below make
        // sense only after a success.
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(outcome.value(), true);
        const Picture out = decode_file(dest);
        EXPECT_EQ(out.size.width, c.expected.width);
        EXPECT_EQ(out.size.height, c.expected.height);
    }
}

// In EXIF the orientations 2, 4, 5 and 7 describe mirrored pictures. Their turn is kept and the
// mirroring dropped, so 2 gives the same result as 1, 4 as 3, 5 as 6 and 7 as 8. The standard
// stops at 8, so 9 counts as no orientation and the picture stays as stored.
TEST_F(PictureImportTest, TurnsPhotosUprightWithoutEverMirroringThem) {
    using Q = Quarter;
    struct Case {
        int orientation;
        std::vector<Quarter> expected;  // top left, top right, bottom left, bottom right
    };
    const std::vector<Q> as_stored = {Q::red, Q::green, Q::blue, Q::white};
    const std::vector<Q> half_turn = {Q::white, Q::blue, Q::green, Q::red};
    // In a clockwise turn the stored bottom left corner comes to the top left and the stored top
    // left to the top right: red, green, blue, white is then read as blue, red, white, green.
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
        // The names are compared rather than the enum values, so that a failure prints which
        // colour was found in which corner.
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(quarter_name(got[q]), quarter_name(c.expected[q])) << "quarter " << q;
    }
}

TEST_F(PictureImportTest, ReadsTheOrientationOfCapitalJpegFilesAndNamesTheCopyAsWritten) {
    const std::string src = folder / "PHOTO.JPEG";
    const std::string dest = folder / "copy.JPEG";
    // 1000 x 500 gives a box of 827 x 413.5, rounded up to 414, and the turned 500 x 1000 picture
    // fits it at 207 x 414. If the capitals in the name kept the orientation from being read, the
    // copy would be 827 wide with red at the top left.
    const Bytes source = jpeg_file(quarters_picture({1000, 500}), exif_app1(6, true));
    write_bytes(src, source);
    Outcome outcome = import(src, dest);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    const Picture out = decode_file(dest);
    EXPECT_EQ(out.size, (Size{207, 414}));
    EXPECT_EQ(quarters_of(out)[0], Quarter::blue);
    EXPECT_EQ(folder_entries(tmp.path()), std::vector<std::string>{});
}

TEST_F(PictureImportTest, IgnoresTheOrientationAPngCarries) {
    const std::string src = folder / "scan.png";
    const std::string dest = folder / "scan-copy.png";
    const Bytes app1 = exif_app1(6);
    // The first six bytes are the "Exif" marker and its two zero bytes, which a JPEG needs before
    // the TIFF data and a PNG chunk does not have.
    const Bytes tiff(app1.begin() + 6, app1.end());  // eXIf holds the TIFF part alone
    write_bytes(src, png_file(quarters_picture({1654, 1000}), tiff));
    Outcome outcome = import(src, dest);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    const Picture out = decode_file(dest);
    // 1654 x 1000 is exactly halved. Had the orientation been followed, the 1000 x 1654 picture
    // would have been squeezed into the 827 x 500 box, about 302 wide, with blue at the top left.
    EXPECT_EQ(out.size, (Size{827, 500}));
    EXPECT_EQ(quarters_of(out),
              (std::vector<Quarter>{Quarter::red, Quarter::green, Quarter::blue, Quarter::white}));
}

TEST_F(PictureImportTest, ImportsGreyAndCmykJpegs) {
    // Dark on the left half and light on the right, so that one row is enough to see that the
    // values and their places survive.
    Picture grey = Picture::blank({1654, 100}, 1);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 1654; ++x) grey.row(y)[x] = x < 827 ? 40 : 200;
    write_bytes(folder / "grey.jpg", jpeg_file(grey));
    ASSERT_TRUE(import(folder / "grey.jpg", folder / "grey-copy.jpg").ok());
    const Picture grey_out = decode_file(folder / "grey-copy.jpg");
    EXPECT_EQ(grey_out.size, (Size{827, 50}));
    // A grey source has to stay at one channel. The row lookups below rely on it, since they use
    // the column as the byte index.
    EXPECT_EQ(grey_out.channels, 1);
    // After halving, the edge between the two greys lies near column 413. Columns 100 and 700 are
    // far from it, so the margin of 3 only has to cover the loss of JPEG coding.
    EXPECT_NEAR(grey_out.row(25)[100], 40, 3);
    EXPECT_NEAR(grey_out.row(25)[700], 200, 3);

    // The quarters are painted in ordinary colours and must come back as the same colours. Inks
    // read the wrong way round, or left unconverted, would change them.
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
    // 827 wide and upright, this picture needs neither reduction nor turn. The checks below thus
    // show that the import encodes the pixels anew even then, instead of passing the source file
    // through.
    write_bytes(src, jpeg_file(quarters_picture({827, 400}), exif_app1(1), 95));
    ASSERT_TRUE(import(src, dest).ok());
    const Bytes out = read_bytes(dest);
    // quality 75 halves the standard tables: the luminance DC step 16 becomes 8
    EXPECT_EQ(jpeg_first_quant_value(out), 8);
    const std::string exif = "Exif";
    // std::search returns the end of the range when nothing matches, so equality with out.end()
    // means that the EXIF block of the source is gone.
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
    // PNG loses nothing, so a difference in the copy can come only from the resampling.
    write_bytes(src, png_file(stripes));
    ASSERT_TRUE(import(src, dest).ok());
    const Picture out = decode_file(dest);
    ASSERT_EQ(out.size, (Size{827, 20}));
    // Each output pixel covers one black and one white stripe, so the average is 127.5 whatever
    // the column. The first and last columns are left out because the filter has fewer neighbours
    // there.
    for (int x = 1; x < 826; ++x) EXPECT_NEAR(out.row(10)[x], 128, 2) << "x " << x;
}

// Each case stops the import at a different point, from the name of the source to the writing of
// the copy. Whatever the point, the answer must be the exact text shown to the user, and both
// folders must hold nothing new.
TEST_F(PictureImportTest, FailsWithoutLeavingAnythingAtTheDestination) {
    struct Case {
        // Two names per case: this one only labels a failure, while src_name is the file written
        // to disk. A null src_name means that no source is written at all.
        const char* name;
        const char* src_name;
        Bytes src_bytes;
        const char* dest_name;
        std::string expected_error;
    };
    const Bytes jpeg = jpeg_file(quarters_picture({1000, 800}));
    const Bytes png = png_file(quarters_picture({1000, 800}));
    const Case cases[] = {
        {"PNG bytes named .jpg", "fake.jpg", png, "out.jpg",
         "Le contenu de ce fichier ne correspond pas à son extension « jpg »."},
        {"JPEG bytes named .png", "fake.png", jpeg, "out.png",
         "Le contenu de ce fichier ne correspond pas à son extension « png »."},
        {"truncated JPEG", "cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2),
         "out.jpg", "Impossible de lire cette image : le fichier est endommagé ou incomplet."},
        {"truncated PNG", "cut.png", Bytes(png.begin(), png.begin() + png.size() / 2), "out.png",
         "Impossible de lire cette image : le fichier est endommagé ou incomplet."},
        {"unknown source extension", "anim.gif", jpeg, "out.gif",
         "L'extension « gif » n'est pas reconnue comme un format d'image"},
        {"unknown destination extension", "ok.jpg", jpeg, "out.bmp",
         "L'extension « bmp » n'est pas reconnue comme un format d'image"},
        {"destination without extension", "ok.jpg", jpeg, "out",
         "Le nom « " + (folder / "out") + " » n'a pas d'extension qui indique un format d'image"},
        {"missing source", nullptr, {}, "out.jpg", "Fichier introuvable"},
        {"missing destination folder", "ok.jpg", jpeg, "absent/out.jpg", "Fichier introuvable"},
        {"transparency into JPEG", "alpha.png",
         [] {
             // It is the fourth channel that makes JPEG impossible here. The source itself is a
             // valid PNG, so the import fails only when it comes to the output format.
             Picture p = Picture::blank({900, 10}, 4);
             return png_file(p);
         }(),
         "out.jpg",
         "Impossible d'écrire l'image JPEG : le format JPEG ne peut pas contenir de "
         "transparence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The made-up name keeps a known extension, so that the case reaches the missing file
        // instead of stopping at the name.
        const std::string src = folder / (c.src_name ? c.src_name : "nowhere.jpg");
        if (c.src_name) write_bytes(src, c.src_bytes);
        Outcome outcome = import(src, folder / c.dest_name);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), c.expected_error);
        EXPECT_EQ(written({c.src_name ? c.src_name : ""}), std::vector<std::string>{});
        EXPECT_EQ(folder_entries(tmp.path()), std::vector<std::string>{});
        // written() hides only the source of the current case, so one left over from an earlier
        // case would be reported as a leftover of the import.
        if (c.src_name) fs::remove(src);
    }
}

// Files of a few hundred bytes that claim billions of pixels, or make the
// decoder walk the picture thousands of times, or need more memory than a
// decoding may take: each is refused in the teacher's words before it can
// hold the program for minutes or take gigabytes.
std::vector<std::pair<std::string, Bytes>> picture_bombs() {
    // The files are real 64 x 48 pictures whose headers or scans are altered afterwards, which
    // keeps them small. They meet different limits. 30000 x 30000 is 900 million pixels, beyond
    // the bound of 100 million. 65535 x 8 and 70000 x 10 have few pixels but too long a side. The
    // 10000 x 10000 progressive file is within the pixel bound, but a progressive decoder keeps
    // every coefficient until the last scan: at two bytes each for three full components, that is
    // 600 MB.
    const Picture small = quarters_picture({64, 48});
    return {
        {"JPEG claiming 30000 x 30000", with_jpeg_size(jpeg_file(small), {30000, 30000})},
        {"progressive JPEG claiming 46000 x 46000",
         with_jpeg_size(progressive_jpeg_file(small), {46000, 46000})},
        {"JPEG claiming a side beyond the format's", with_jpeg_size(jpeg_file(small), {65535, 8})},
        {"progressive JPEG of 20000 scans",
         with_repeated_last_scan(progressive_jpeg_file(small), 20000)},
        {"progressive full-colour JPEG of 100 megapixels, beyond the memory limit",
         with_jpeg_size(progressive_jpeg_file(small, true), {10000, 10000})},
        {"PNG claiming 100000 x 100000", with_png_size(png_file(small), {100000, 100000})},
        {"PNG claiming 20000 x 20000", with_png_size(png_file(small), {20000, 20000})},
        {"PNG claiming 70000 x 10", with_png_size(png_file(small), {70000, 10})},
    };
}

TEST_F(PictureImportTest, RefusesPictureBombsAsTooLarge) {
    for (const auto& [name, bytes] : picture_bombs()) {
        SCOPED_TRACE(name);
        // A PNG file begins with the byte 0x89 and a JPEG file with 0xFF. The name has to agree
        // with the content, or the import would answer with the text about a wrong extension.
        const bool is_png = bytes[0] == 0x89;
        const std::string src = folder / (is_png ? "bomb.png" : "bomb.jpg");
        write_bytes(src, bytes);
        Outcome outcome = import(src, folder / "out.jpg");
        // EXPECT rather than ASSERT, so that one bomb let through does not hide the results of the
        // following ones. error() is then read only if there was a failure.
        EXPECT_FALSE(outcome.ok());
        if (!outcome.ok()) {
            EXPECT_EQ(outcome.error(), "Cette image est trop grande pour être importée.");
        }
        // fs::remove merely returns false when there is no such file. If a bomb did get through,
        // its copy is gone before the next one is tried.
        fs::remove(folder / "out.jpg");
        EXPECT_EQ(written({"bomb.png", "bomb.jpg"}), std::vector<std::string>{});
        EXPECT_EQ(folder_entries(tmp.path()), std::vector<std::string>{});
        fs::remove(src);
    }
}

// The limits given to the libraries stand on their own, behind the check of
// the headers: a file whose markers the check reads otherwise than the
// library still meets them.
TEST(PictureDecoders, RefusePictureBombsWithoutTheirHeadersCheckedFirst) {
    TempDir dir;
    for (const auto& [name, bytes] : picture_bombs()) {
        SCOPED_TRACE(name);
        // The name has no extension because decode_picture is told the format and reads from an
        // open stream: neither names nor survey_picture play a part here.
        write_bytes(dir / "bomb", bytes);
        std::FILE* file = std::fopen((dir / "bomb").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        const PictureFormat format = bytes[0] == 0x89 ? PictureFormat::png : PictureFormat::jpeg;
        // The callback chooses the output size from the decoded one. A constant 8 x 8 keeps the
        // output tiny, so the refusal has to come from the claimed size, the scans or the memory
        // for decoding, not from the result.
        auto decoded = decode_picture(format, file, [](Size) { return Size{8, 8}; });
        std::fclose(file);
        EXPECT_FALSE(decoded.ok());
        if (!decoded.ok()) {
            EXPECT_EQ(decoded.error(), "Cette image est trop grande pour être importée.");
        }
    }
}

TEST(PictureSurvey, ReadsTheClaimsOfTheHeadersWithoutDecoding) {
    const Picture small = quarters_picture({64, 48});
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<PictureSurvey> expected;  // none: refused as too large
    };
    // Written with 10 scans, as the second case confirms. The two cases at the scan bound count on
    // it: kMaxJpegScans - 10 repeats reach the bound exactly, and one repeat more goes past it.
    const Bytes progressive = progressive_jpeg_file(small);
    // The bounds themselves are accepted. 10000 x 10000 is 100,000,000 pixels and passes, while
    // one more row makes 100,010,000 and is refused. A PNG has no scans and reports 0.
    const Case cases[] = {
        {"baseline JPEG", jpeg_file(small, exif_app1(6)),
         PictureSurvey{PictureFormat::jpeg, {64, 48}, 1}},
        {"progressive JPEG", progressive, PictureSurvey{PictureFormat::jpeg, {64, 48}, 10}},
        {"progressive JPEG at the scan bound",
         with_repeated_last_scan(progressive, kMaxJpegScans - 10),
         PictureSurvey{PictureFormat::jpeg, {64, 48}, kMaxJpegScans}},
        {"progressive JPEG one scan beyond",
         with_repeated_last_scan(progressive, kMaxJpegScans - 9), std::nullopt},
        {"JPEG at the pixel bound", with_jpeg_size(jpeg_file(small), {10000, 10000}),
         PictureSurvey{PictureFormat::jpeg, {10000, 10000}, 1}},
        {"JPEG one row beyond", with_jpeg_size(jpeg_file(small), {10000, 10001}), std::nullopt},
        {"PNG", png_file(small), PictureSurvey{PictureFormat::png, {64, 48}, 0}},
        {"PNG one row beyond", with_png_size(png_file(small), {10000, 10001}), std::nullopt},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(dir / "p", c.bytes);
        std::FILE* file = std::fopen((dir / "p").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        auto survey = survey_picture(file);
        // Checked before the outcome is looked at, so it holds for refused files too. A decoder
        // given the same stream afterwards can start reading without seeking.
        EXPECT_EQ(std::ftell(file), 0) << "the stream is left at its start";
        // Closed before the ASSERT lines below, which may leave the test and would otherwise leak
        // the stream.
        std::fclose(file);
        if (!c.expected) {
            ASSERT_FALSE(survey.ok());
            EXPECT_EQ(survey.error(), "Cette image est trop grande pour être importée.");
            continue;
        }
        ASSERT_TRUE(survey.ok()) << survey.error();
        EXPECT_EQ(survey.value().format, c.expected->format);
        EXPECT_EQ(survey.value().size, c.expected->size);
        EXPECT_EQ(survey.value().scans, c.expected->scans);
    }
}

TEST_F(PictureImportTest, RecognisesWhatIsNeitherJpegNorPngWhateverItsName) {
    const Bytes gif = {'G', 'I',  'F',  '8',  '9',  'a',  1, 0, 1, 0,    0x80, 0, 0,    0, 0,
                       0,   0xFF, 0xFF, 0xFF, 0x21, 0xF9, 4, 0, 0, 0,    0,    0, 0x2C, 0, 0,
                       0,   0,    1,    0,    1,    0,    0, 2, 2, 0x44, 1,    0, 0x3B};
    const Bytes heic = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c',
                        0, 0, 0, 0,    'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
    const Bytes webp = {'R',  'I',  'F',  'F',  0x1A, 0,    0,    0,    'W',  'E', 'B', 'P',
                        'V',  'P',  '8',  'L',  0x0D, 0,    0,    0,    0x2F, 0,   0,   0,
                        0x10, 0x07, 0x10, 0x11, 0x11, 0x88, 0x88, 0xFE, 0x07, 0};
    // A sound PNG and a sound JPEG, used only for their first bytes in the cases below.
    const Bytes png = png_file(quarters_picture({8, 8}));
    const Bytes jpeg = jpeg_file(quarters_picture({8, 8}));
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The last four cases are about too little data. The PNG signature has 8 bytes and 7 are
    // given; the JPEG case has the two-byte start marker and nothing after it. Neither may pass
    // for the format it begins like.
    const Case cases[] = {
        {"GIF", gif},
        {"HEIC", heic},
        {"WebP", webp},
        {"empty", {}},
        {"the PNG signature cut short", Bytes(png.begin(), png.begin() + 7)},
        {"the JPEG start alone", Bytes(jpeg.begin(), jpeg.begin() + 2)},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
    };
    for (const Case& c : cases) {
        // The name must make no difference. A PNG named .jpg is told that its extension is wrong,
        // but a file of neither format gets the same text under all three names.
        for (const char* name : {"photo.png", "photo.jpg", "photo.JPEG"}) {
            SCOPED_TRACE(std::string(c.name) + " named " + name);
            write_bytes(folder / name, c.bytes);
            Outcome outcome = import(folder / name, folder / "out.jpg");
            ASSERT_FALSE(outcome.ok());
            EXPECT_EQ(outcome.error(), "Ce fichier n'est pas une image JPEG ou PNG.");
            EXPECT_EQ(written({name}), std::vector<std::string>{});
            // The next name is tried in the same folder, and written() would report this file
            // there.
            fs::remove(folder / name);
        }
    }
}

// Nothing is shared between imports any more: two at once, on two threads as
// two windows or two accounts would run them, each get their own picture.
TEST_F(PictureImportTest, TwoImportsAtOnceEachMakeTheirOwnCopy) {
    // The two pictures have different shapes, so that copies exchanged between the threads, or
    // mixed together, show in the size: 1200 x 900 becomes 827 x 620 and 1654 x 400 becomes 827 x
    // 200.
    const Size sizes[] = {{1200, 900}, {1654, 400}};
    const Size expected[] = {{827, 620}, {827, 200}};
    for (int i = 0; i < 2; ++i)
        write_bytes(folder / ("src" + std::to_string(i) + ".jpg"),
                    jpeg_file(quarters_picture(sizes[i])));
    // Both start as failures, so a thread that never stored its result cannot pass for a success.
    Outcome outcomes[2] = {Outcome::failure("not run"), Outcome::failure("not run")};
    {
        // The braces matter: a jthread joins when it is destroyed, so both imports have ended
        // before the outcomes are read. i is captured by value because the loop changes it, and
        // each thread writes only its own element of outcomes.
        std::jthread threads[2];
        for (int i = 0; i < 2; ++i)
            threads[i] = std::jthread([&, i] {
                const std::string n = std::to_string(i);
                outcomes[i] = import(folder / ("src" + n + ".jpg"), folder / ("out" + n + ".jpg"));
            });
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(outcomes[i].ok()) << outcomes[i].error();
        const Picture out = decode_file(folder / ("out" + std::to_string(i) + ".jpg"));
        EXPECT_EQ(out.size, expected[i]);
    }
    EXPECT_EQ(folder_entries(tmp.path()), std::vector<std::string>{});
}

TEST_F(PictureImportTest, AFailedImportLeavesAnEarlierFileAtTheDestinationUntouched) {
    const std::string dest = folder / "dest.jpg";
    // Three bytes that are no picture at all: they can be found again only if the import neither
    // truncated nor replaced the file.
    write_bytes(dest, {1, 2, 3});
    const std::string src = folder / "cut.jpg";
    const Bytes jpeg = jpeg_file(quarters_picture({1000, 800}));
    // 600 bytes hold the start of a JPEG but not the whole picture, so the file is recognised and
    // fails later, in the reading.
    write_bytes(src, Bytes(jpeg.begin(), jpeg.begin() + 600));
    EXPECT_FALSE(import(src, dest).ok());
    EXPECT_EQ(read_bytes(dest), (Bytes{1, 2, 3}));
    // With both known files hidden, the list would show a partly written copy left beside the
    // destination.
    EXPECT_EQ(written({"cut.jpg", "dest.jpg"}), std::vector<std::string>{});
}

TEST_F(PictureImportTest, ASourceWithoutExtensionAnswersFalseAndWritesNothing) {
    // A point at the start of a name does not begin an extension, and a point in the name of a
    // folder does not count for the file inside it.
    for (const char* name : {"photo", ".hidden", "dir.d/photo"}) {
        SCOPED_TRACE(name);
        fs::create_directories(folder.path() / "dir.d");
        const std::string src = folder / name;
        // The content is a valid JPEG, so only the name can explain the answer. It is false and
        // not an error, whereas a destination without extension is an error.
        write_bytes(src, jpeg_file(quarters_picture({10, 10})));
        Outcome outcome = import(src, folder / "out.jpg");
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(outcome.value(), false);
        // The folder is not compared as a whole, because the sources of earlier cases and dir.d
        // stay in it.
        EXPECT_FALSE(fs::exists(folder / "out.jpg"));
        EXPECT_TRUE(fs::is_empty(tmp.path()));
    }
}

TEST_F(PictureImportTest, WithoutResizeCopiesTheBytesAndPermissions) {
    const std::string src = folder / "big.jpg";
    const std::string dest = folder / "copy \"1\".jpg";
    // Wider than 827 and marked as turned, this file would be changed in both respects by a
    // resizing import. Equal bytes show that neither step was applied and that the EXIF block was
    // kept.
    const Bytes source = jpeg_file(quarters_picture({1200, 900}), exif_app1(6));
    write_bytes(src, source);
    ::chmod(src.c_str(), 0640);
    ::testing::internal::CaptureStdout();
    // This way of importing prints a line, which is captured to be compared below. The quotes in
    // the destination name must appear there with a backslash before them.
    Outcome outcome = import(src, dest, false);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), true);
    EXPECT_EQ(read_bytes(dest), source);
    struct stat info;
    ASSERT_EQ(::stat(dest.c_str(), &info), 0);
    // The mask removes the file type from st_mode and keeps the permission bits, including setuid,
    // setgid and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(out,
              "Copy \"" + src + "\" to \"" + folder.path().string() + "/copy \\\"1\\\".jpg\"\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));

    ::testing::internal::CaptureStdout();
    // Captured only to keep the line out of the test output. Each capture must be ended before
    // another begins, as GoogleTest allows one at a time.
    Outcome missing = import(folder / "absent.jpg", folder / "other.jpg", false);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing.error(), "Fichier introuvable");
    EXPECT_FALSE(fs::exists(folder / "other.jpg"));
}

// A FIFO would block the import for ever and a device would never end (or
// fill the disk): only regular files are read, with or without resizing.
TEST_F(PictureImportTest, ReadsOnlyRegularFiles) {
    const std::string fifo = folder / "pipe.jpg";
    // Nobody opens the writing end, so an import that simply opened the pipe for reading would
    // hang here instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder.path() / "album.jpg");
    struct Case {
        std::string src;
        bool resize;
        const char* expected;
    };
    // A folder has its own text, even when its name looks like that of a picture. /dev/zero has no
    // extension, yet it gets an error and not the answer false: that answer belongs to the
    // resizing import, and this case only copies.
    const Case cases[] = {
        {fifo, false, "Ce chemin ne désigne pas un fichier ordinaire."},
        {fifo, true, "Ce chemin ne désigne pas un fichier ordinaire."},
        {"/dev/zero", false, "Ce chemin ne désigne pas un fichier ordinaire."},
        {folder / "album.jpg", false, "Ce chemin est un dossier"},
        {folder / "album.jpg", true, "Ce chemin est un dossier"},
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
    // One byte beyond the limit is refused in both ways of importing, so a plain copy cannot be
    // used to bring in a file that resizing would reject.
    for (bool resize : {false, true}) {
        SCOPED_TRACE(resize);
        ::testing::internal::CaptureStdout();
        Outcome outcome = import(src, folder / "out.jpg", resize);
        ::testing::internal::GetCapturedStdout();
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), "Cette image est trop grande pour être importée.");
        EXPECT_EQ(written({"huge.jpg"}), std::vector<std::string>{});
    }
}

TEST(PathExtension, TakesTheTextAfterTheLastPointOfTheLastComponent) {
    struct Case {
        const char* path;
        std::optional<std::string> expected;
    };
    // Capitals are kept as written, and only the last of several points counts. A slash at the end
    // is ignored, so "/a/dir.d/" gives "d", but a point in a parent folder gives nothing.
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
