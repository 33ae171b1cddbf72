// PNG through libpng. As for JPEG, the library's error callback never
// returns: each use sits in one function holding the jump target, with every
// object that has a destructor owned by the caller.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "picture_codec.h"
#include "system_error.h"
#include "triangle_resampler.h"

namespace tamarel {

namespace {

// Ancillary chunks (profiles, compressed text) are read whole: none of
// ours needs more, and a chunk that inflates to gigabytes is refused.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{8} << 20;
constexpr png_uint_32 kMaxAncillaryChunks = 256;

struct PngErrors {
    char message[256];
    // The picture was refused for its size rather than found damaged.
    bool too_large;
};

[[noreturn]] void refuse_too_large(png_structp png, const char* why) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    errors->too_large = true;
    png_error(png, why);
}

[[noreturn]] void fail_png(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    png_longjmp(png, 1);
}

// A side beyond the limits is told only as a warning, in words ("Image width
// exceeds user limit in IHDR"), before the error that stops the reading.
// Other warnings leave the picture readable.
void note_png_warning(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    if (std::strstr(message, "exceeds user limit")) errors->too_large = true;
}

struct DecodeJob {
    const SizePlan* plan = nullptr;
    Size full;
    Size target;
    int channels = 0;
    std::vector<std::uint8_t> rows;  // the whole picture, for interlaced files only
    std::optional<TriangleResampler> resampler;
};

bool run_decode(png_structp png, png_infop info, std::FILE* file, DecodeJob& job) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxAncillaryChunks);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (static_cast<std::uint64_t>(width) * height > kMaxPicturePixels)
        refuse_too_large(png, "too many pixels");
    job.full = Size{static_cast<int>(width), static_cast<int>(height)};
    job.target = (*job.plan)(job.full);

    // Eight bits per sample, palettes and transparency keys expanded; grey
    // stays grey. Only the pixels are read: eXIf and other chunks are ignored.
    const int color_type = png_get_color_type(png, info);
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    job.channels = png_get_channels(png, info);

    job.resampler.emplace(job.full, job.target, job.channels);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    if (passes == 1) {
        job.rows.resize(row_bytes);
        for (int y = 0; y < job.full.height; ++y) {
            png_read_row(png, job.rows.data(), nullptr);
            job.resampler->push_row(job.rows.data());
        }
    } else {
        // Interlaced rows arrive in several sweeps over the whole picture,
        // which must then be held whole.
        if (row_bytes * job.full.height > kMaxDecoderMemory)
            refuse_too_large(png, "interlaced picture too large to hold");
        job.rows.resize(row_bytes * job.full.height);
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < job.full.height; ++y)
                png_read_row(png, job.rows.data() + row_bytes * y, nullptr);
        }
        for (int y = 0; y < job.full.height; ++y)
            job.resampler->push_row(job.rows.data() + row_bytes * y);
    }
    png_read_end(png, nullptr);
    return true;
}

bool run_encode(png_structp png, png_infop info, std::FILE* file, const Picture& picture) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    static constexpr int kColorTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                          PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.size.width),
                 static_cast<png_uint_32>(picture.size.height), 8,
                 kColorTypes[picture.channels - 1], PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.size.height; ++y) png_write_row(png, picture.row(y));
    png_write_end(png, nullptr);
    png_write_flush(png);
    return true;
}

}  // namespace

Result<DecodedPicture> decode_png(std::FILE* file, const SizePlan& plan) {
    PngErrors errors{};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, fail_png, note_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct Destroy {
        png_structp& png;
        png_infop& info;
        ~Destroy() { png_destroy_read_struct(&png, &info, nullptr); }
    } destroy{png, info};
    if (!info) return Result<DecodedPicture>::failure(kUnreadablePictureText);

    DecodeJob job;
    job.plan = &plan;
    if (!run_decode(png, info, file, job)) {
        write_diagnostic(std::string("PNG decoder: ") + errors.message);
        return Result<DecodedPicture>::failure(errors.too_large ? kPictureTooLargeText
                                                                : kUnreadablePictureText);
    }
    return DecodedPicture{job.full, job.resampler->take()};
}

Status encode_png(const Picture& picture, std::FILE* file) {
    PngErrors errors{};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, fail_png, note_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct Destroy {
        png_structp& png;
        png_infop& info;
        ~Destroy() { png_destroy_write_struct(&png, &info); }
    } destroy{png, info};
    if (!info || picture.channels < 1 || picture.channels > 4)
        return Status::failure(kUnwritablePictureText);

    if (!run_encode(png, info, file, picture)) {
        write_diagnostic(std::string("PNG encoder: ") + errors.message);
        return Status::failure(kUnwritablePictureText);
    }
    return Status::success();
}

}  // namespace tamarel
