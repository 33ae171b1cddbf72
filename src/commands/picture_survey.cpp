#include "picture_survey.h"

#include <cstdint>
#include <cstring>

namespace tamarel {

namespace {

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char kJpegStart[] = {0xFF, 0xD8, 0xFF};

bool read_be(std::FILE* file, int bytes, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int c = getc_unlocked(file);
        if (c == EOF) return false;
        value = (value << 8) | static_cast<std::uint32_t>(c);
    }
    return true;
}

bool too_large(Size size) {
    return size.width > kMaxPictureSide || size.height > kMaxPictureSide ||
           static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) >
               kMaxPicturePixels;
}

// The frame headers that carry the picture's size: every SOFn but DHT (C4),
// the reserved JPG (C8) and DAC (CC), which share the range.
bool is_frame_header(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the markers to the end of the image. Segments are skipped by their
// length; inside the compressed data a 0xFF is always followed by 0x00 or a
// restart marker, so the next other marker is found by looking for 0xFF.
// The first frame header is the one the decoder uses.
Status walk_jpeg(std::FILE* file, PictureSurvey& survey) {
    if (std::fseek(file, 2, SEEK_SET) != 0) return Status::success();
    bool sized = false;
    for (;;) {
        int c = getc_unlocked(file);
        if (c == EOF) return Status::success();
        if (c != 0xFF) continue;
        do c = getc_unlocked(file);
        while (c == 0xFF);
        if (c == EOF || c == 0xD9) return Status::success();
        if (c == 0x00 || c == 0x01 || (c >= 0xD0 && c <= 0xD7)) continue;
        std::uint32_t length = 0;
        if (!read_be(file, 2, length) || length < 2) return Status::success();
        long rest = static_cast<long>(length) - 2;
        if (c == 0xDA && ++survey.scans > kMaxJpegScans)
            return Status::failure(kPictureTooLargeText);
        if (is_frame_header(c) && !sized && rest >= 5) {
            std::uint32_t precision = 0, height = 0, width = 0;
            if (!read_be(file, 1, precision) || !read_be(file, 2, height) ||
                !read_be(file, 2, width))
                return Status::success();
            sized = true;
            survey.size = Size{static_cast<int>(width), static_cast<int>(height)};
            if (too_large(survey.size)) return Status::failure(kPictureTooLargeText);
            rest -= 5;
        }
        if (std::fseek(file, rest, SEEK_CUR) != 0) return Status::success();
    }
}

Status read_png_header(std::FILE* file, PictureSurvey& survey) {
    if (std::fseek(file, sizeof kPngSignature, SEEK_SET) != 0) return Status::success();
    std::uint32_t length = 0, type = 0, width = 0, height = 0;
    if (!read_be(file, 4, length) || !read_be(file, 4, type) || type != 0x49484452 /* IHDR */ ||
        !read_be(file, 4, width) || !read_be(file, 4, height))
        return Status::success();
    // Sides beyond 2^31 are invalid PNG; they are as much a refusal as too many pixels.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return Status::failure(kPictureTooLargeText);
    survey.size = Size{static_cast<int>(width), static_cast<int>(height)};
    if (too_large(survey.size)) return Status::failure(kPictureTooLargeText);
    return Status::success();
}

}  // namespace

Result<PictureSurvey> survey_picture(std::FILE* file) {
    std::rewind(file);
    unsigned char head[sizeof kPngSignature] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    PictureSurvey survey;
    Status status = Status::success();
    if (got >= sizeof kJpegStart && std::memcmp(head, kJpegStart, sizeof kJpegStart) == 0) {
        survey.format = PictureFormat::jpeg;
        status = walk_jpeg(file, survey);
    } else if (got == sizeof kPngSignature &&
               std::memcmp(head, kPngSignature, sizeof kPngSignature) == 0) {
        survey.format = PictureFormat::png;
        status = read_png_header(file, survey);
    } else {
        return Result<PictureSurvey>::failure(kNotJpegOrPngText);
    }
    std::clearerr(file);
    std::rewind(file);
    if (!status.ok()) return Result<PictureSurvey>::failure(status.error());
    return survey;
}

}  // namespace tamarel
