/*
 * Maps a file extension to a picture format and sends each decode or encode to the matching JPEG
 * or PNG codec.
 */
#include "picture_codec.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tamarel {

std::optional<PictureFormat> picture_format_for_extension(std::string_view extension) {
    std::string lower(extension);
    // Taking unsigned char matters: std::tolower is undefined for the negative values that
    // non-ASCII bytes have where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "jpg" || lower == "jpeg") return PictureFormat::jpeg;
    if (lower == "png") return PictureFormat::png;
    return std::nullopt;
}

Result<DecodedPicture> decode_picture(PictureFormat format, std::FILE* file, const SizePlan& plan) {
    return format == PictureFormat::jpeg ? decode_jpeg(file, plan) : decode_png(file, plan);
}

// JPEG gets the default kJpegQuality here; a caller wanting another quality calls encode_jpeg
// directly.
Status encode_picture(PictureFormat format, const Picture& picture, std::FILE* file) {
    return format == PictureFormat::jpeg ? encode_jpeg(picture, file) : encode_png(picture, file);
}

}  // namespace tamarel
