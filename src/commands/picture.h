#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamarel {

struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};

// Eight-bit pixels, rows top to bottom with no padding. One channel is grey,
// two grey and alpha, three RGB, four RGBA.
struct Picture {
    Size size;
    int channels = 0;
    std::vector<std::uint8_t> pixels;

    std::size_t row_bytes() const { return static_cast<std::size_t>(size.width) * channels; }
    std::uint8_t* row(int y) { return pixels.data() + row_bytes() * y; }
    const std::uint8_t* row(int y) const { return pixels.data() + row_bytes() * y; }

    static Picture blank(Size size, int channels);
};

// The turn that makes a photo upright. Mirrored orientations keep only their
// rotation: a teacher's photo is never flipped.
enum class Rotation { none, half_turn, clockwise, counter_clockwise };

// The EXIF orientation value (1 to 8; anything else means none).
Rotation rotation_for_orientation(int orientation);

bool is_quarter_turn(Rotation rotation);

Size rotated_size(Size size, Rotation rotation);

Picture rotate_picture(Picture picture, Rotation rotation);

// Widest imported picture, in pixels.
inline constexpr int kImportWidth = 827;

// The size of the imported picture, after the rotation, for a picture decoded
// at `decoded` (before the rotation). Only pictures wider than kImportWidth
// are reduced; the box is computed from the decoded size in single precision.
Size import_size(Size decoded, Rotation rotation);

}  // namespace tamarel
