/*
 * Checks resample_triangle against a slow version of the same filter that works straight from the
 * definition. Random pictures go through both, and a stored byte may differ by at most 1. A second
 * test asks for the size a picture already has and expects its bytes back unchanged.
 */
#include "triangle_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tamarel {
namespace {

// The filter written the plain way: every output sample sums over the whole
// source with separable triangle weights, in double precision.
double weight(double distance, double support) {
    return std::max(0.0, 1.0 - std::abs(distance) / support);
}

Picture reference_resample(const Picture& src, Size to) {
    const double sx = static_cast<double>(src.size.width) / to.width;
    const double sy = static_cast<double>(src.size.height) / to.height;
    // The triangle widens with the scale when shrinking and stays at 1 when enlarging. From 64 to
    // 32 the scale is 2: output 0 is centred at 1.0, so the samples at 0.5, 1.5 and 2.5 weigh
    // 0.75, 0.75 and 0.25.
    const double support_x = std::max(1.0, sx);
    const double support_y = std::max(1.0, sy);
    Picture out = Picture::blank(to, src.channels);
    for (int y = 0; y < to.height; ++y) {
        for (int x = 0; x < to.width; ++x) {
            for (int c = 0; c < src.channels; ++c) {
                double sum = 0, total = 0;
                for (int j = 0; j < src.size.height; ++j) {
                    const double wy = weight(j + 0.5 - (y + 0.5) * sy, support_y);
                    if (wy == 0) continue;
                    for (int i = 0; i < src.size.width; ++i) {
                        const double w = wy * weight(i + 0.5 - (x + 0.5) * sx, support_x);
                        sum += w * src.row(j)[i * src.channels + c];
                        total += w;
                    }
                }
                // Dividing by the total makes up for the part of the triangle that falls outside
                // the picture. The total is never zero, since some sample lies within 0.5 of the
                // centre.
                out.row(y)[x * src.channels + c] =
                    static_cast<std::uint8_t>(std::lround(sum / total));
            }
        }
    }
    return out;
}

TEST(TriangleResampler, MatchesThePlainFilterRowByRow) {
    struct Case {
        Size from;
        Size to;
        int channels;
    };
    const Case cases[] = {
        {{97, 61}, {40, 25}, 3},  // uneven reduction
        {{64, 64}, {32, 32}, 1},  // exactly half
        {{50, 80}, {49, 13}, 4},  // nearly kept across, strongly reduced down
        {{30, 20}, {45, 31}, 2},  // enlarged
        {{7, 300}, {3, 1}, 3},    // everything into one row
    };
    // The fixed seed gives the same pictures on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.width) + "x" + std::to_string(c.from.height) + " to " +
                     std::to_string(c.to.width) + "x" + std::to_string(c.to.height));
        Picture src = Picture::blank(c.from, c.channels);
        for (auto& v : src.pixels) v = static_cast<std::uint8_t>(random());
        const Picture expected = reference_resample(src, c.to);
        const Picture got = resample_triangle(src, c.to);
        ASSERT_EQ(got.size, c.to);
        // Stops on a mismatch, because the loop below indexes both buffers by one length.
        ASSERT_EQ(got.pixels.size(), expected.pixels.size());
        int worst = 0;
        for (std::size_t i = 0; i < got.pixels.size(); ++i)
            worst = std::max(worst, std::abs(got.pixels[i] - expected.pixels[i]));
        EXPECT_LE(worst, 1);
    }
}

TEST(TriangleResampler, CopiesAPictureAlreadyAtTheSize) {
    Picture src = Picture::blank({5, 4}, 3);
    // The bytes count up, so a sample copied to the wrong place would show.
    for (std::size_t i = 0; i < src.pixels.size(); ++i)
        src.pixels[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(resample_triangle(src, {5, 4}).pixels, src.pixels);
}

}  // namespace
}  // namespace tamarel
