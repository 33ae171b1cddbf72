/*
 * Checks the arithmetic of picture sizes and the moving of pixels in memory, without files or
 * codecs. The first test passes an EXIF orientation through rotation_for_orientation to
 * import_size; the second gives rotate_picture a tiny picture whose result can be worked out by
 * hand.
 */
#include "picture.h"

#include <gtest/gtest.h>

#include <string>

namespace tamarel {
namespace {

TEST(ImportSize, FollowsTheSinglePrecisionBoxRule) {
    struct Case {
        const char* name;
        Size decoded;
        int orientation;
        Size expected;
    };
    // 828 x 500 shows both roundings: the box is 827 x 499.4, so 827 x 499, and fitting the
    // picture to that height scales 828 by 499 / 500, which gives 826. The 100000 x 10 strip would
    // round to a height of 0 and is held at 1.
    const Case cases[] = {
        {"landscape photo", {4000, 3000}, 1, {827, 620}},
        {"portrait photo", {3000, 4000}, 1, {827, 1103}},
        {"quarter turn fits the box of the decoded size", {4000, 3000}, 6, {465, 620}},
        {"other quarter turn", {4032, 3024}, 8, {465, 620}},
        {"half turn keeps the size", {4000, 3000}, 3, {827, 620}},
        {"large photo", {8160, 6120}, 1, {827, 620}},
        {"box height exactly half a pixel rounds up", {1000, 500}, 6, {207, 414}},
        {"box rounding can shave the width", {828, 500}, 1, {826, 499}},
        {"827 wide is kept", {827, 3000}, 1, {827, 3000}},
        {"narrow picture is only turned", {800, 600}, 5, {600, 800}},
        {"a strip keeps one pixel of height", {100000, 10}, 1, {827, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(import_size(c.decoded, rotation_for_orientation(c.orientation)), c.expected);
    }
}

TEST(RotatePicture, MovesEveryPixelToItsTurnedPlace) {
    // 3 x 2, one channel, each pixel its own value:
    //   1 2 3
    //   4 5 6
    Picture p = Picture::blank({3, 2}, 1);
    for (int i = 0; i < 6; ++i) p.pixels[i] = static_cast<std::uint8_t>(i + 1);
    struct Case {
        Rotation rotation;
        Size size;
        std::vector<std::uint8_t> pixels;
    };
    // Turned clockwise, the left column read upwards, 4 then 1, becomes the top row.
    const Case cases[] = {
        {Rotation::none, {3, 2}, {1, 2, 3, 4, 5, 6}},
        {Rotation::half_turn, {3, 2}, {6, 5, 4, 3, 2, 1}},
        {Rotation::clockwise, {2, 3}, {4, 1, 5, 2, 6, 3}},
        {Rotation::counter_clockwise, {2, 3}, {3, 6, 2, 5, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rotation));
        const Picture out = rotate_picture(p, c.rotation);
        EXPECT_EQ(out.size, c.size);
        EXPECT_EQ(out.pixels, c.pixels);
    }
}

}  // namespace
}  // namespace tamarel
