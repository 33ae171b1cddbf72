// JPEG through libjpeg-turbo. The library reports errors by calling back and
// never returning; each use of it therefore sits in one function that holds
// the jump target and keeps every object with a destructor in its caller, so
// the jump back crosses only the library's own C frames.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

// After the standard headers: jpeglib.h uses size_t and FILE without
// including what declares them.
#include <jerror.h>
#include <jpeglib.h>

#include "picture_codec.h"
#include "system_error.h"
#include "triangle_resampler.h"

namespace tamarel {

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // The picture was refused for its size rather than found damaged.
    bool too_large;
};

[[noreturn]] void fail_jpeg(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    // The memory limit shows as an allocation the library cannot make (or
    // would have to spill to a backing store, which this build lacks).
    const int code = cinfo->err->msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE || code == JERR_IMAGE_TOO_BIG)
        errors->too_large = true;
    std::longjmp(errors->jump, 1);
}

[[noreturn]] void refuse_too_large(j_common_ptr cinfo, const char* why) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    std::snprintf(errors->message, sizeof errors->message, "%s", why);
    errors->too_large = true;
    std::longjmp(errors->jump, 1);
}

// Called between chunks of input while the scans are absorbed: the library's
// own count of scans stops a file whose markers the survey saw otherwise.
void watch_scans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans)
        refuse_too_large(cinfo, "too many scans");
}

void note_jpeg_message(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace output
    // The library pads a truncated file with grey and calls it a warning; a
    // half-grey photo in a pupil's booklet is a failure.
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) fail_jpeg(cinfo);
    // Other warnings (stray bytes between segments, common in camera files)
    // leave the picture intact.
    ++cinfo->err->num_warnings;
}

void install_errors(JpegErrors& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = fail_jpeg;
    errors.manager.emit_message = note_jpeg_message;
    errors.message[0] = '\0';
    errors.too_large = false;
}

struct DecodeJob {
    const SizePlan* plan = nullptr;
    Size full;
    Size target;
    int channels = 0;
    bool cmyk = false;
    bool inverted_cmyk = false;
    std::vector<std::uint8_t> scanline;
    std::vector<std::uint8_t> converted;
    std::optional<TriangleResampler> resampler;
};

// CMYK files (from print workflows) become RGB; Adobe's files store the inks inverted.
void cmyk_to_rgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
        }
    }
}

bool run_decode(jpeg_decompress_struct& cinfo, JpegErrors& errors, jpeg_progress_mgr& progress,
                std::FILE* file, DecodeJob& job) {
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = static_cast<long>(kMaxDecoderMemory);
    progress.progress_monitor = watch_scans;
    cinfo.progress = &progress;
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    job.full = Size{static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height)};
    if (static_cast<std::uint64_t>(cinfo.image_width) * cinfo.image_height > kMaxPicturePixels)
        refuse_too_large(reinterpret_cast<j_common_ptr>(&cinfo), "too many pixels");
    job.target = (*job.plan)(job.full);

    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
            cinfo.out_color_space = JCS_GRAYSCALE;
            job.channels = 1;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            cinfo.out_color_space = JCS_CMYK;
            job.cmyk = true;
            job.inverted_cmyk = cinfo.saw_Adobe_marker;
            job.channels = 3;
            break;
        default:
            cinfo.out_color_space = JCS_RGB;
            job.channels = 3;
            break;
    }

    // Let the inverse DCT do most of the shrinking: a quarter-scale decode
    // of a 12-megapixel photo touches a sixteenth of the pixels. Take the
    // smallest scale that still covers the planned size, so the resampler
    // only ever reduces.
    unsigned denominator = 1;
    if (!(job.target == job.full)) {
        for (unsigned candidate : {8u, 4u, 2u}) {
            cinfo.scale_num = 1;
            cinfo.scale_denom = candidate;
            jpeg_calc_output_dimensions(&cinfo);
            if (static_cast<int>(cinfo.output_width) >= job.target.width &&
                static_cast<int>(cinfo.output_height) >= job.target.height) {
                denominator = candidate;
                break;
            }
        }
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = denominator;

    jpeg_start_decompress(&cinfo);
    const Size decoded{static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height)};
    job.resampler.emplace(decoded, job.target, job.channels);
    job.scanline.resize(static_cast<std::size_t>(decoded.width) * cinfo.output_components);
    if (job.cmyk) job.converted.resize(static_cast<std::size_t>(decoded.width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = job.scanline.data();
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (job.cmyk) {
            cmyk_to_rgb(job.scanline.data(), job.converted.data(), decoded.width,
                        job.inverted_cmyk);
            job.resampler->push_row(job.converted.data());
        } else {
            job.resampler->push_row(job.scanline.data());
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

bool run_encode(jpeg_compress_struct& cinfo, JpegErrors& errors, std::FILE* file,
                const Picture& picture, int quality) {
    if (setjmp(errors.jump)) return false;
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(picture.size.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.size.height);
    cinfo.input_components = picture.channels;
    cinfo.in_color_space = picture.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.row(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

std::string describe(const char* teacher_text, const char* what, const JpegErrors& errors) {
    write_diagnostic(std::string(what) + errors.message);
    return errors.too_large ? kPictureTooLargeText : teacher_text;
}

}  // namespace

Result<DecodedPicture> decode_jpeg(std::FILE* file, const SizePlan& plan) {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    install_errors(errors);
    cinfo.err = &errors.manager;
    jpeg_progress_mgr progress{};
    DecodeJob job;
    job.plan = &plan;
    struct Destroy {
        jpeg_decompress_struct& c;
        ~Destroy() { jpeg_destroy_decompress(&c); }
    } destroy{cinfo};

    if (!run_decode(cinfo, errors, progress, file, job))
        return Result<DecodedPicture>::failure(
            describe(kUnreadablePictureText, "JPEG decoder: ", errors));
    return DecodedPicture{job.full, job.resampler->take()};
}

Status encode_jpeg(const Picture& picture, std::FILE* file, int quality) {
    if (picture.channels == 2 || picture.channels == 4)
        return Status::failure(
            "Impossible d'écrire l'image JPEG : le format JPEG ne peut pas contenir de "
            "transparence");
    jpeg_compress_struct cinfo{};
    JpegErrors errors{};
    install_errors(errors);
    cinfo.err = &errors.manager;
    struct Destroy {
        jpeg_compress_struct& c;
        ~Destroy() { jpeg_destroy_compress(&c); }
    } destroy{cinfo};

    if (!run_encode(cinfo, errors, file, picture, quality))
        return Status::failure(describe(kUnwritablePictureText, "JPEG encoder: ", errors));
    return Status::success();
}

}  // namespace tamarel
