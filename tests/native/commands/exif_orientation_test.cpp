/*
 * Builds EXIF blocks and small picture files in memory and checks that the orientation read back
 * is the stored number, or 0 when none can be used. The first test hands an APP1 payload straight
 * to exif_orientation_from_app1. The second writes files and calls read_exif_orientation, which
 * has to find that payload among the JPEG segments first.
 */
#include "exif_orientation.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tamarel {
namespace {

using namespace tamarel::testing;

TEST(ExifOrientation, ReadsTheFirstValueOfTheTagInEitherByteOrderAndType) {
    struct Case {
        const char* name;
        Bytes app1;
        int expected;
    };
    const Case cases[] = {
        {"little-endian short", exif_app1(6, false, 3), 6},
        {"big-endian short", exif_app1(8, true, 3), 8},
        {"big-endian long", exif_app1(3, true, 4), 3},
        {"byte", exif_app1(5, false, 1), 5},
        {"zero is no orientation", exif_app1(0), 0},
        {"nine is no orientation", exif_app1(9), 0},
        {"huge value is no orientation", exif_app1(65535, true, 3), 0},
        {"not EXIF", Bytes{'h', 't', 't', 'p', ':', '/', '/'}, 0},
        {"EXIF header without TIFF data", Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exif_orientation_from_app1(c.app1.data(), c.app1.size()), c.expected);
    }
}

TEST(ExifOrientation, FindsTheExifSegmentOfAJpegFile) {
    TempDir dir;
    const Picture picture = quarters_picture({16, 16});
    Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e', 0};
    // An XMP segment first, then the EXIF one, both before the frame.
    Bytes with_xmp_first = jpeg_file(picture, exif_app1(7));
    // The length field counts its own two bytes but not the FF E1 marker: 16 bytes of text give
    // 18, which fits the low byte and leaves the high one 0.
    Bytes xmp_segment = {0xFF, 0xE1, 0, static_cast<std::uint8_t>(xmp.size() + 2)};
    xmp_segment.insert(xmp_segment.end(), xmp.begin(), xmp.end());
    // Offset 2 is just past the FF D8 start marker, so this segment comes before the EXIF one.
    with_xmp_first.insert(with_xmp_first.begin() + 2, xmp_segment.begin(), xmp_segment.end());

    struct Case {
        const char* name;
        Bytes file;
        int expected;
    };
    const Case cases[] = {
        {"EXIF right after the start", jpeg_file(picture, exif_app1(6)), 6},
        {"EXIF after an XMP segment", with_xmp_first, 7},
        {"no EXIF", jpeg_file(picture), 0},
        {"EXIF without orientation tag",
         jpeg_file(picture,
                   [] {
                       Bytes app1 = exif_app1(6);
                       // Six bytes of Exif header, eight of TIFF header and two of entry count put
                       // the low byte of the tag at 16.
                       app1[6 + 10] = 0x10;  // the entry's tag becomes 0x0110, the camera model
                       return app1;
                   }()),
         0},
        {"not a JPEG", png_file(picture), 0},
        {"empty file", Bytes{}, 0},
        {"cut inside the segment",
         [&] {
             Bytes whole = jpeg_file(picture, exif_app1(6));
             // Twelve bytes end right after the Exif header, so the segment announces more than
             // the file holds.
             return Bytes(whole.begin(), whole.begin() + 12);
         }(),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name stays p.jpg even for the PNG, so the content has to decide.
        write_bytes(dir / "p.jpg", c.file);
        EXPECT_EQ(read_exif_orientation(dir / "p.jpg"), c.expected);
    }
    EXPECT_EQ(read_exif_orientation(dir / "missing.jpg"), 0);
}

}  // namespace
}  // namespace tamarel
