#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "picture.h"
#include "result.h"

namespace tamarel {

enum class PictureFormat { jpeg, png };

// The format an extension names, whatever its letter case ("JPG", "jpeg", "Png").
std::optional<PictureFormat> picture_format_for_extension(std::string_view extension);

// Picks the size to decode to from the picture's full size. A decoder may
// decode at a reduced scale first, but never below the size picked.
using SizePlan = std::function<Size(Size full)>;

struct DecodedPicture {
    Size full;        // the size a plain decode would give
    Picture picture;  // at the planned size
};

// Decoders read from the current position of `file`; encoders write the
// whole picture and flush. Failures carry the codec's own description.
Result<DecodedPicture> decode_picture(PictureFormat format, std::FILE* file, const SizePlan& plan);
Status encode_picture(PictureFormat format, const Picture& picture, std::FILE* file);

Result<DecodedPicture> decode_jpeg(std::FILE* file, const SizePlan& plan);
Result<DecodedPicture> decode_png(std::FILE* file, const SizePlan& plan);

inline constexpr int kJpegQuality = 75;
Status encode_jpeg(const Picture& picture, std::FILE* file, int quality = kJpegQuality);
Status encode_png(const Picture& picture, std::FILE* file);

}  // namespace tamarel
