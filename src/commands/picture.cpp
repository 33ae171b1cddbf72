#include "picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tamarel {

Picture Picture::blank(Size size, int channels) {
    Picture p;
    p.size = size;
    p.channels = channels;
    p.pixels.resize(static_cast<std::size_t>(size.width) * size.height * channels);
    return p;
}

Rotation rotation_for_orientation(int orientation) {
    switch (orientation) {
        case 3:
        case 4:
            return Rotation::half_turn;
        case 5:
        case 6:
            return Rotation::clockwise;
        case 7:
        case 8:
            return Rotation::counter_clockwise;
        default:
            return Rotation::none;
    }
}

bool is_quarter_turn(Rotation rotation) {
    return rotation == Rotation::clockwise || rotation == Rotation::counter_clockwise;
}

Size rotated_size(Size size, Rotation rotation) {
    return is_quarter_turn(rotation) ? Size{size.height, size.width} : size;
}

Picture rotate_picture(Picture picture, Rotation rotation) {
    if (rotation == Rotation::none) return picture;
    const int w = picture.size.width;
    const int h = picture.size.height;
    const int ch = picture.channels;
    Picture out = Picture::blank(rotated_size(picture.size, rotation), ch);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = picture.row(y);
        for (int x = 0; x < w; ++x) {
            int ox, oy;
            switch (rotation) {
                case Rotation::half_turn:
                    ox = w - 1 - x;
                    oy = h - 1 - y;
                    break;
                case Rotation::clockwise:  // the left column becomes the top row
                    ox = h - 1 - y;
                    oy = x;
                    break;
                default:  // counter-clockwise: the top row becomes the left column
                    ox = y;
                    oy = w - 1 - x;
                    break;
            }
            std::memcpy(out.row(oy) + static_cast<std::size_t>(ox) * ch, src + x * ch, ch);
        }
    }
    return out;
}

Size import_size(Size decoded, Rotation rotation) {
    const Size turned = rotated_size(decoded, rotation);
    // Single precision on purpose: the box must match, pixel for pixel, the
    // pictures this program has always produced.
    const float ratio = static_cast<float>(kImportWidth) / static_cast<float>(decoded.width);
    if (!(ratio < 1.0f)) return turned;
    // A strip so thin that its box would be zero pixels high is kept one pixel
    // high instead of collapsing to a single pixel.
    const float box_w = std::max(1.0f, std::round(static_cast<float>(decoded.width) * ratio));
    const float box_h = std::max(1.0f, std::round(static_cast<float>(decoded.height) * ratio));
    const double scale = std::min(static_cast<double>(box_w) / turned.width,
                                  static_cast<double>(box_h) / turned.height);
    const auto side = [scale](int length) {
        return std::max(1, static_cast<int>(std::round(length * scale)));
    };
    return Size{side(turned.width), side(turned.height)};
}

}  // namespace tamarel
