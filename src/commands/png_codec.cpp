// PNG through libpng. As for JPEG, the library's error callback never
// returns: each use sits in one function holding the jump target, with every
// object that has a destructor owned by the caller.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "picture_codec.h"
#include "triangle_resampler.h"

namespace tamarel {

namespace {

constexpr std::size_t kMaxInterlacedBytes = std::size_t{1} << 30;

struct PngErrors {
    char message[256];
};

[[noreturn]] void fail_png(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    png_longjmp(png, 1);
}

void ignore_png_warning(png_structp, png_const_charp) {}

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
    png_read_info(png, info);
    job.full = Size{static_cast<int>(png_get_image_width(png, info)),
                    static_cast<int>(png_get_image_height(png, info))};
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
        if (row_bytes * job.full.height > kMaxInterlacedBytes)
            png_error(png, "image entrelacée trop grande");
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
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, fail_png, ignore_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct Destroy {
        png_structp& png;
        png_infop& info;
        ~Destroy() { png_destroy_read_struct(&png, &info, nullptr); }
    } destroy{png, info};
    if (!info) return Result<DecodedPicture>::failure("Impossible de lire l'image PNG");

    DecodeJob job;
    job.plan = &plan;
    if (!run_decode(png, info, file, job))
        return Result<DecodedPicture>::failure(std::string("Impossible de lire l'image PNG : ") +
                                               errors.message);
    return DecodedPicture{job.full, job.resampler->take()};
}

Status encode_png(const Picture& picture, std::FILE* file) {
    PngErrors errors{};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, fail_png, ignore_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct Destroy {
        png_structp& png;
        png_infop& info;
        ~Destroy() { png_destroy_write_struct(&png, &info); }
    } destroy{png, info};
    if (!info) return Status::failure("Impossible d'écrire l'image PNG");
    if (picture.channels < 1 || picture.channels > 4)
        return Status::failure("Impossible d'écrire l'image PNG");

    if (!run_encode(png, info, file, picture))
        return Status::failure(std::string("Impossible d'écrire l'image PNG : ") + errors.message);
    return Status::success();
}

}  // namespace tamarel
