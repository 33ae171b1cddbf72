#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "picture.h"
#include "result.h"

namespace tamarel {

enum class PictureFormat { jpeg, png };

// Bounds a hostile picture reaches and a photograph never does. A few hundred
// bytes can claim billions of pixels, and every scan of a progressive JPEG
// walks the whole picture again, so the claims are checked before any pixel
// is decoded, and the libraries are given limits of their own behind that.
inline constexpr std::uint64_t kMaxPicturePixels = 100'000'000;
// The largest side libjpeg can hold; PNG is held to the same.
inline constexpr int kMaxPictureSide = 65500;
// Encoders write about ten scans; a file tuned by hand a few dozen.
inline constexpr int kMaxJpegScans = 300;
// What one decode may allocate: the whole-picture buffers of a progressive
// JPEG of 100 megapixels with the usual halved colour fit, as does an
// interlaced PNG of 100 megapixels with transparency.
inline constexpr std::size_t kMaxDecoderMemory = std::size_t{512} << 20;

// The teacher's words for the refusals every picture command shares.
inline constexpr const char* kPictureTooLargeText =
    "Cette image est trop grande pour être importée.";
inline constexpr const char* kNotJpegOrPngText = "Ce fichier n'est pas une image JPEG ou PNG.";
inline constexpr const char* kUnreadablePictureText =
    "Impossible de lire cette image : le fichier est endommagé ou incomplet.";
inline constexpr const char* kUnwritablePictureText = "Impossible d'écrire la copie de l'image.";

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
// whole picture and flush. Failures carry the teacher's text; the codec's own
// description goes to the diagnostics.
Result<DecodedPicture> decode_picture(PictureFormat format, std::FILE* file, const SizePlan& plan);
Status encode_picture(PictureFormat format, const Picture& picture, std::FILE* file);

Result<DecodedPicture> decode_jpeg(std::FILE* file, const SizePlan& plan);
Result<DecodedPicture> decode_png(std::FILE* file, const SizePlan& plan);

inline constexpr int kJpegQuality = 75;
Status encode_jpeg(const Picture& picture, std::FILE* file, int quality = kJpegQuality);
Status encode_png(const Picture& picture, std::FILE* file);

}  // namespace tamarel
