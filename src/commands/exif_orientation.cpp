/*
 * Finds the EXIF orientation of a JPEG by walking its marker segments by hand and giving libexif
 * only the first APP1 payload that starts with the EXIF header. The overload taking a path opens
 * the file and passes the stream to the other, which hands that payload to
 * exif_orientation_from_app1. A file that cannot be opened or parsed gives 0, the same answer as
 * one without the tag.
 */
#include "exif_orientation.h"

#include <libexif/exif-data.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tamarel {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct ExifDataUnref {
    void operator()(ExifData* d) const { exif_data_unref(d); }
};

constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

// JPEG lengths are big-endian: the bytes 0x01 0x2C give 256 + 44 = 300. At the end of the file
// `value` is left as it was.
bool read_u16_be(std::FILE* f, unsigned& value) {
    int hi = std::fgetc(f);
    int lo = std::fgetc(f);
    if (hi == EOF || lo == EOF) return false;
    value = (static_cast<unsigned>(hi) << 8) | static_cast<unsigned>(lo);
    return true;
}

}  // namespace

int exif_orientation_from_app1(const unsigned char* payload, std::size_t size) {
    // The size is tested first, so that memcmp never reads beyond a short payload.
    if (size < sizeof kExifHeader || std::memcmp(payload, kExifHeader, sizeof kExifHeader) != 0)
        return 0;
    std::unique_ptr<ExifData, ExifDataUnref> data(exif_data_new());
    if (!data) return 0;
    exif_data_load_data(data.get(), payload, static_cast<unsigned>(size));

    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || !entry->data || entry->components == 0) return 0;
    // The TIFF structure names its own byte order: the bytes 00 06 mean 6 in big-endian data but
    // 1536 in little-endian, which the range check below would turn into 0.
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    unsigned long value = 0;
    switch (entry->format) {
        case EXIF_FORMAT_BYTE:
            if (entry->size < 1) return 0;
            value = entry->data[0];
            break;
        case EXIF_FORMAT_SHORT:
            if (entry->size < 2) return 0;
            value = exif_get_short(entry->data, order);
            break;
        case EXIF_FORMAT_LONG:
            if (entry->size < 4) return 0;
            value = exif_get_long(entry->data, order);
            break;
        default:
            return 0;
    }
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 0;
}

int read_exif_orientation(const std::string& jpeg_path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(jpeg_path.c_str(), "rb"));
    if (!file) return 0;
    // The segments before the picture data are small: a modest buffer reads
    // them in one or two system calls and never touches the compressed data.
    std::setvbuf(file.get(), nullptr, _IOFBF, 8192);
    return read_exif_orientation(file.get());
}

int read_exif_orientation(std::FILE* f) {
    if (std::fgetc(f) != 0xFF || std::fgetc(f) != 0xD8) return 0;
    for (;;) {
        int c = std::fgetc(f);
        if (c != 0xFF) return 0;
        while (c == 0xFF) c = std::fgetc(f);  // fill bytes
        if (c == EOF) return 0;
        const int marker = c;
        if (marker == 0xD9 || marker == 0xDA) return 0;  // end of image, start of scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        unsigned length = 0;
        if (!read_u16_be(f, length) || length < 2) return 0;
        // The length counts its own two bytes, so 16 leaves a payload of 14. Lengths under 2 were
        // refused above, as this unsigned subtraction would wrap around.
        const unsigned payload_size = length - 2;
        if (marker == 0xE1) {
            std::vector<unsigned char> payload(payload_size);
            if (std::fread(payload.data(), 1, payload.size(), f) != payload.size()) return 0;
            if (payload_size >= sizeof kExifHeader &&
                std::memcmp(payload.data(), kExifHeader, sizeof kExifHeader) == 0)
                return exif_orientation_from_app1(payload.data(), payload.size());
            continue;  // another APP1 (XMP): keep looking
        }
        // Seeking past the end of a truncated file can succeed; the next fgetc then returns EOF
        // and the loop ends with 0.
        if (std::fseek(f, payload_size, SEEK_CUR) != 0) return 0;
    }
}

}  // namespace tamarel
