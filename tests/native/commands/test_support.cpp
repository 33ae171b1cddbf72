/*
 * Builds the temporary folders, environment changes and picture files that the command tests
 * share. Pictures start from a pattern of four coloured quarters, are encoded in memory, and can
 * then have their bytes edited to add an orientation, declare another size or repeat a scan.
 * Reading a result back goes through the decoder and then through the quarters, whose order shows
 * whether the picture was turned or mirrored. Helpers that cannot do their work mostly throw,
 * which fails the test that called them.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
// After the standard headers it relies on.
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "file_io.h"
#include "picture_codec.h"

namespace tamarel::testing {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& parent) {
    std::string pattern = parent + "/tamarel-test-XXXXXX";
    // mkdtemp replaces the X's in the buffer it is given, so the pattern has to be a writable
    // string and holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + parent);
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form does not throw for file system errors, which matters in a destructor: an
    // exception leaving it would end the whole test program.
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is kept only if the variable existed. The destructor can then tell a variable
    // that was unset from one that was empty, and removes the first instead of setting it to "".
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        ::setenv(name_.c_str(), old_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

// A file that cannot be opened gives empty bytes, not an error.
Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {

// The index is shared: quarter number, colour and Quarter value are the same number, so reordering
// this table means reordering the names in quarter_name and the enumeration too.
constexpr std::array<std::array<std::uint8_t, 3>, 4> kColours = {{
    {220, 30, 30},    // red
    {30, 200, 40},    // green
    {30, 40, 220},    // blue
    {245, 245, 245},  // white
}};

// Encodes through a memory file so the tests use the shipped encoders.
Bytes encode(PictureFormat format, const Picture& picture, int quality) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&data, &size);
    Status status = format == PictureFormat::jpeg ? encode_jpeg(picture, memory, quality)
                                                  : encode_png(picture, memory);
    // open_memstream only settles `data` and `size` on a flush or close, so the stream is closed
    // before they are read. The buffer comes from malloc and is freed before the status is looked
    // at, so a failed encoding does not leak it.
    std::fclose(memory);
    Bytes bytes(reinterpret_cast<std::uint8_t*>(data),
                reinterpret_cast<std::uint8_t*>(data) + size);
    std::free(data);
    if (!status.ok()) throw std::runtime_error(status.error());
    return bytes;
}

void put16(Bytes& b, unsigned v, bool be) {
    if (be) {
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    } else {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
}

// Both the two halves and the bytes inside each half follow the order asked for: 8 becomes 00 00
// 00 08 or 08 00 00 00.
void put32(Bytes& b, unsigned long v, bool be) {
    if (be) {
        put16(b, static_cast<unsigned>(v >> 16), true);
        put16(b, static_cast<unsigned>(v & 0xFFFF), true);
    } else {
        put16(b, static_cast<unsigned>(v & 0xFFFF), false);
        put16(b, static_cast<unsigned>(v >> 16), false);
    }
}

// Builds the smallest TIFF block with one orientation entry, 26 bytes in all: an 8-byte header, a
// 2-byte count, a 12-byte entry and a 4-byte end. `type` is written as given, so a test can also
// store the value as a byte or a long instead of the usual short (3).
Bytes tiff_with_orientation(int orientation, bool be, int type) {
    Bytes t;
    t.push_back(be ? 'M' : 'I');
    t.push_back(be ? 'M' : 'I');
    put16(t, 42, be);
    put32(t, 8, be);  // IFD0 right after the header
    put16(t, 1, be);  // one entry
    put16(t, 0x0112, be);
    put16(t, static_cast<unsigned>(type), be);
    put32(t, 1, be);
    // The value sits left-justified in the four-byte field.
    if (type == 1) {
        t.push_back(static_cast<std::uint8_t>(orientation));
        t.insert(t.end(), 3, 0);
    } else if (type == 3) {
        put16(t, static_cast<unsigned>(orientation), be);
        put16(t, 0, be);
    } else {
        put32(t, static_cast<unsigned long>(orientation), be);
    }
    put32(t, 0, be);  // no next IFD
    return t;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace

Picture quarters_picture(Size size) {
    Picture p = Picture::blank(size, 3);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            // Numbers the quarters row by row: 0 and 1 on top, 2 and 3 below. In a 4x4 picture, x
            // = 3 and y = 0 gives 0 + 1, green. With an odd width of 5 the left part is 2 pixels
            // wide.
            const int q = (y < size.height / 2 ? 0 : 2) + (x < size.width / 2 ? 0 : 1);
            std::copy(kColours[q].begin(), kColours[q].end(), p.row(y) + x * 3);
        }
    }
    return p;
}

// Samples one pixel at the middle of each quarter, away from the edges where JPEG mixes colours: a
// width of 8 is read at x = 2 and x = 6. The nearest colour by squared distance wins, so small
// losses do not change the answer. The picture needs at least three channels.
std::vector<Quarter> quarters_of(const Picture& picture) {
    std::vector<Quarter> out;
    for (int q = 0; q < 4; ++q) {
        const int x = picture.size.width * (q % 2 == 0 ? 1 : 3) / 4;
        const int y = picture.size.height * (q < 2 ? 1 : 3) / 4;
        const std::uint8_t* px = picture.row(y) + x * picture.channels;
        int best = 0;
        long best_distance = -1;
        for (int c = 0; c < 4; ++c) {
            long d = 0;
            for (int i = 0; i < 3; ++i) d += (px[i] - kColours[c][i]) * (px[i] - kColours[c][i]);
            if (best_distance < 0 || d < best_distance) {
                best = c;
                best_distance = d;
            }
        }
        out.push_back(static_cast<Quarter>(best));
    }
    return out;
}

const char* quarter_name(Quarter q) {
    static const char* names[] = {"red", "green", "blue", "white"};
    return names[static_cast<int>(q)];
}

Bytes exif_app1(int orientation, bool big_endian, int type) {
    Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
    Bytes tiff = tiff_with_orientation(orientation, big_endian, type);
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    return app1;
}

Bytes jpeg_file(const Picture& picture, const Bytes& app1, int quality) {
    Bytes jpeg = encode(PictureFormat::jpeg, picture, quality);
    if (app1.empty()) return jpeg;
    Bytes segment = {0xFF, 0xE1};
    // The length of a JPEG segment counts its own two bytes. The 32 bytes of exif_app1 (6 of
    // prefix, 26 of TIFF) give 34. The segment goes in right after the two-byte start marker.
    put16(segment, static_cast<unsigned>(app1.size() + 2), true);
    segment.insert(segment.end(), app1.begin(), app1.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

Bytes adobe_cmyk_jpeg_file(const Picture& rgb) {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.size.width);
    cinfo.image_height = static_cast<JDIMENSION>(rgb.size.height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);  // writes Adobe's marker for CMYK
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rgb.size.width) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t* in = rgb.row(static_cast<int>(cinfo.next_scanline));
        for (int x = 0; x < rgb.size.width; ++x) {
            // Adobe's CMYK files store the inks inverted, 255 meaning none. The RGB values can
            // therefore stand as C, M and Y unchanged, with K at 255 for no black.
            std::copy(in + x * 3, in + x * 3 + 3, row.begin() + x * 4);
            row[x * 4 + 3] = 255;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocated the buffer with malloc and destroying the compressor does not
    // release it, so it is copied and freed here.
    Bytes bytes(data, data + size);
    std::free(data);
    return bytes;
}

// Expects the bare TIFF block, without the "Exif" prefix that the JPEG segment carries.
Bytes png_file(const Picture& picture, const Bytes& exif_tiff) {
    Bytes png = encode(PictureFormat::png, picture, 0);
    if (exif_tiff.empty()) return png;
    Bytes chunk;
    put32(chunk, exif_tiff.size(), true);
    const std::size_t type_at = chunk.size();
    chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
    chunk.insert(chunk.end(), exif_tiff.begin(), exif_tiff.end());
    // A PNG chunk's length counts only its data, while the CRC covers the type and the data. That
    // is why the sum starts at `type_at`, past the length.
    put32(chunk, crc32(chunk.data() + type_at, chunk.size() - type_at), true);
    const std::size_t after_ihdr = 8 + 8 + 13 + 4;  // signature, then the IHDR chunk
    png.insert(png.begin() + static_cast<long>(after_ihdr), chunk.begin(), chunk.end());
    return png;
}

Bytes progressive_jpeg_file(const Picture& picture, bool full_colour) {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.size.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.size.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // The defaults store colour at half resolution in both directions. A luma factor of 1 makes
    // all components the same size. This has to come after jpeg_set_defaults, which would reset
    // it, and before compression starts.
    if (full_colour) cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = const_cast<JSAMPROW>(picture.row(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes bytes(data, data + size);
    std::free(data);
    return bytes;
}

// Changes only the size the frame header declares; the scan data stays that of the original
// picture. A height of 300 is written as 01 2C. Each field has two bytes, so sizes above 65535
// lose their upper bits.
Bytes with_jpeg_size(Bytes jpeg, Size size) {
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF || jpeg[i + 1] < 0xC0 || jpeg[i + 1] > 0xC2) continue;
        // marker, length (2), precision (1), then height and width
        jpeg[i + 5] = static_cast<std::uint8_t>(size.height >> 8);
        jpeg[i + 6] = static_cast<std::uint8_t>(size.height);
        jpeg[i + 7] = static_cast<std::uint8_t>(size.width >> 8);
        jpeg[i + 8] = static_cast<std::uint8_t>(size.width);
        return jpeg;
    }
    throw std::runtime_error("no frame header");
}

Bytes with_png_size(Bytes png, Size size) {
    Bytes fields;
    put32(fields, static_cast<unsigned long>(size.width), true);
    put32(fields, static_cast<unsigned long>(size.height), true);
    // signature (8), IHDR length (4), "IHDR" (4), width and height, 5 more fields, CRC
    std::copy(fields.begin(), fields.end(), png.begin() + 16);
    Bytes crc;
    // The checksum is redone over the type and the 13 bytes of IHDR data, offsets 12 to 28, so a
    // decoder meets the new size and not a CRC error.
    put32(crc, crc32(png.data() + 12, 4 + 13), true);
    std::copy(crc.begin(), crc.end(), png.begin() + 29);
    return png;
}

Bytes with_repeated_last_scan(const Bytes& jpeg, int times) {
    std::size_t last_scan = 0;
    // Keeps overwriting the position, so it ends on the last start-of-scan marker. The piece
    // repeated runs from there to just before the end marker: with `times` at 2 the scan is in the
    // file three times.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last_scan = i;
    const std::size_t end = jpeg.size() - 2;  // before the end-of-image marker
    if (last_scan == 0 || jpeg[end] != 0xFF || jpeg[end + 1] != 0xD9)
        throw std::runtime_error("no scan to repeat");
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<long>(end));
    for (int k = 0; k < times; ++k)
        out.insert(out.end(), jpeg.begin() + static_cast<long>(last_scan),
                   jpeg.begin() + static_cast<long>(end));
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

Picture decode_file(const std::string& path) {
    const auto extension = path.substr(path.rfind('.') + 1);
    const auto format = picture_format_for_extension(extension);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file || !format) throw std::runtime_error("cannot open " + path);
    // Returning the full size unchanged asks for no reduction, so tests see every pixel of the
    // file.
    auto decoded = decode_picture(*format, file, [](Size full) { return full; });
    std::fclose(file);
    if (!decoded.ok()) throw std::runtime_error(decoded.error());
    return std::move(decoded.value().picture);
}

int jpeg_first_quant_value(const Bytes& jpeg) {
    for (std::size_t i = 2; i + 5 < jpeg.size(); ++i) {
        // After the two marker bytes come two of length and one for precision and table number, so
        // the first value of the table is at +5. A lower quality gives larger values, which lets a
        // test see the quality that was used.
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB) return jpeg[i + 5];
    }
    return -1;
}

std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // directory_iterator promises no order, so the names are sorted to be comparable with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tamarel::testing
