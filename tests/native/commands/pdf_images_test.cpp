/*
 * Checks slim_printed_pdf on files built on the spot: cairo paints a synthetic picture into an A4
 * PDF, the call rewrites it in place, and QPDF opens the result to compare it with what went in.
 * The helpers follow that path, from making pixels, through writing and tagging the file, to
 * reading back its images and document information. The tests cover JPEG coding at the printed
 * size, title and author, soft masks, and files that must be refused untouched. Each test works on
 * one path in a folder held by the fixture.
 */
#include "pdf_images.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <string>
#include <vector>

#include "picture_codec.h"
#include "test_support.h"
#include "triangle_resampler.h"

namespace tamarel {
namespace {

using namespace tamarel::testing;

// PDF user space counts 72 points to the inch of 25.4 mm, so 57 mm comes to about 161.6 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

// A photograph's worth of detail: smooth colour ramps under a fine,
// deterministic grain that Flate cannot squeeze and JPEG codes well.
Picture photo_like(Size size) {
    Picture p = Picture::blank(size, 3);
    std::uint32_t seed = 12345;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // The generator relies on unsigned arithmetic wrapping modulo 2^32. Only its top byte
            // is used: modulo 17, less 8, it gives a grain from -8 to 8, added alike to the three
            // channels.
            seed = seed * 1664525u + 1013904223u;
            int grain = int((seed >> 24) % 17) - 8;
            std::uint8_t* px = p.row(y) + 3 * x;
            // Multiplying before dividing keeps the ramp alive in integers, as x / size.width
            // alone would be 0 for each x. At x = 400 of 800 the red is 40 + 90 = 130 before the
            // grain.
            px[0] = std::uint8_t(std::clamp(40 + 180 * x / size.width + grain, 0, 255));
            px[1] = std::uint8_t(std::clamp(200 - 150 * y / size.height + grain, 0, 255));
            px[2] = std::uint8_t(std::clamp(
                128 + int(80 * std::sin(x / 37.0) * std::cos(y / 23.0)) + grain, 0, 255));
        }
    return p;
}

Picture flat(Size size) {
    Picture p = Picture::blank(size, 3);
    for (std::size_t i = 0; i < p.pixels.size(); i += 3) {
        p.pixels[i] = 30;
        p.pixels[i + 1] = 90;
        p.pixels[i + 2] = 160;
    }
    return p;
}

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The picture as cairo holds it; with `alpha`, the right half is partly
// transparent, so that cairo writes a soft mask.
SurfacePtr image_surface(const Picture& picture, bool alpha) {
    // Both formats take four bytes a pixel, so the loop below serves either. RGB24 ignores the top
    // byte and leaves cairo no transparency to write as a soft mask.
    SurfacePtr surface(cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                  picture.size.width, picture.size.height),
                       cairo_surface_destroy);
    // cairo wants a flush before its pixels are written directly and cairo_surface_mark_dirty
    // afterwards; without the pair it may go on using an earlier state of the surface.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < picture.size.height; ++y)
        for (int x = 0; x < picture.size.width; ++x) {
            // In the transparent half a green of 120 gives an alpha of 64 + 60 = 124, and a red of
            // 200 is then stored as 200 * 124 / 255 = 97.
            const std::uint8_t* px = picture.row(y) + 3 * x;
            // A shaded mask, which JPEG would code smaller than Flate: only
            // the step's care keeps it lossless.
            std::uint32_t a = (alpha && x >= picture.size.width / 2) ? 64 + px[1] / 2 : 255;
            // Premultiplied, as cairo stores it.
            std::uint32_t value =
                a << 24 | (px[0] * a / 255) << 16 | (px[1] * a / 255) << 8 | (px[2] * a / 255);
            // cairo defines a pixel as a 32-bit number in the machine's own byte order, so the
            // word is copied whole.
            std::memcpy(data + y * stride + 4 * x, &value, 4);
        }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// An A4 PDF as the printing engine writes it: cairo's PDF surface painting
// the picture `drawn_mm` wide.
void write_pdf(const std::string& path, const Picture& picture, double drawn_mm,
               bool alpha = false) {
    SurfacePtr pdf(cairo_pdf_surface_create(path.c_str(), 595.28, 841.89), cairo_surface_destroy);
    // DropsTheWindowTitleWhenNoneIsGiven depends on this title: there must be one in the file to
    // drop.
    cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_TITLE, "Impression");
    SurfacePtr image = image_surface(picture, alpha);
    cairo_t* cr = cairo_create(pdf.get());
    cairo_translate(cr, 10 * kPointsPerMm, 10 * kPointsPerMm);
    // Points per picture pixel: 800 pixels drawn 57 mm wide give 161.6 / 800, about 0.2. The
    // translation came first, so the 10 mm margin is not scaled.
    double scale = drawn_mm * kPointsPerMm / picture.size.width;
    cairo_scale(cr, scale, scale);
    // The source is fixed in the coordinates in force at this call, so the scaling has to come
    // before it.
    cairo_set_source_surface(cr, image.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // No cairo_show_page was called, so finishing is what emits the page and completes the file.
    cairo_surface_finish(pdf.get());
}

// The printing engine (Skia) tags every picture with an sRGB profile: the
// fixture's pictures get a profile stream of their own. Nothing here reads
// the profile's bytes, only its number of components.
void tag_pictures_with_profile(const std::string& path) {
    // QPDF still reads from the source file while the writer works, so the result goes to a second
    // file that then takes the first one's place.
    const std::string tagged = path + ".tagged";
    {
        QPDF pdf;
        pdf.processFile(path.c_str());
        // The stream is an indirect object, so the tagged pictures refer to this one profile
        // instead of each holding a copy.
        QPDFObjectHandle profile = pdf.newStream("sRGB profile stand-in");
        profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
        for (QPDFObjectHandle& o : pdf.getAllObjects())
            if (o.isStream() && o.getDict().getKey("/ColorSpace").isNameAndEquals("/DeviceRGB"))
                o.getDict().replaceKey(
                    "/ColorSpace",
                    QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), profile}));
        QPDFWriter writer(pdf, tagged.c_str());
        writer.write();
    }
    // The inner block has ended, so the reader and the writer are both destroyed before the file
    // is replaced.
    std::filesystem::rename(tagged, path);
}

// The pictures of the file, without the soft masks that belong to them.
std::vector<QPDFObjectHandle> images_of(QPDF& pdf) {
    std::vector<QPDFObjectHandle> images;
    // Soft masks are image objects too, and one may be listed before the picture that owns it.
    // Their identities are gathered during the walk and the masks removed only at the end.
    std::set<QPDFObjGen> masks;
    for (QPDFObjectHandle& o : pdf.getAllObjects()) {
        if (!o.isStream() || !o.getDict().getKey("/Subtype").isNameAndEquals("/Image")) continue;
        images.push_back(o);
        if (o.getDict().getKey("/SMask").isStream())
            masks.insert(o.getDict().getKey("/SMask").getObjGen());
    }
    std::erase_if(images, [&](QPDFObjectHandle& o) { return masks.count(o.getObjGen()) != 0; });
    return images;
}

// The one colour picture of the file, with its size and filter.
struct ImageFacts {
    // Keeps the leading slash, as in "/DCTDecode"; empty when /Filter is not a single name.
    std::string filter;
    Size size;
    bool profiled = false;  // its colour space is an ICC profile
    Picture decoded;        // when it is a JPEG
};

// gtest's ASSERT macros need a function returning void, so the count is checked with EXPECT. A
// file without pictures gives default facts, whose empty filter fails the caller's comparison.
ImageFacts colour_image(const std::string& path) {
    QPDF pdf;
    pdf.processFile(path.c_str());
    std::vector<QPDFObjectHandle> images = images_of(pdf);
    EXPECT_EQ(images.size(), 1u);
    if (images.empty()) return {};
    QPDFObjectHandle dict = images[0].getDict();
    ImageFacts facts;
    facts.filter = dict.getKey("/Filter").isName() ? dict.getKey("/Filter").getName() : "";
    facts.size = {int(dict.getKey("/Width").getIntValue()),
                  int(dict.getKey("/Height").getIntValue())};
    QPDFObjectHandle space = dict.getKey("/ColorSpace");
    facts.profiled = space.isArray() && space.getArrayItem(0).isNameAndEquals("/ICCBased") &&
                     space.getArrayItem(1).isStream();
    if (facts.filter == "/DCTDecode") {
        // The raw stream of a /DCTDecode image is itself a complete JPEG. fmemopen reads from this
        // buffer in place, so jpeg must outlive the fclose below.
        std::shared_ptr<Buffer> jpeg = images[0].getRawStreamData();
        std::FILE* f = fmemopen(jpeg->getBuffer(), jpeg->getSize(), "rb");
        auto decoded = decode_jpeg(f, [](Size full) { return full; });
        std::fclose(f);
        EXPECT_TRUE(decoded.ok());
        if (decoded.ok()) facts.decoded = decoded.value().picture;
    }
    return facts;
}

// The mean runs over channel values, not pixels. Pictures of unequal length, or empty ones, get
// 1e9, which exceeds the caller's bound and avoids a division by zero.
double mean_error(const Picture& a, const Picture& b) {
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.pixels.size(), b.pixels.size());
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(a.pixels[i] - b.pixels[i]);
    return sum / double(a.pixels.size());
}

// One field of what pdfinfo prints, as a reader of the file sees it.
std::string pdfinfo_field(const std::string& path, const std::string& field) {
    // Stays empty when the field is absent and also when pdfinfo cannot be run, so a comparison
    // with an expected text fails in both cases.
    std::string out;
    std::FILE* p = popen(("pdfinfo '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) {
        std::string line = buffer;
        if (line.rfind(field + ":", 0) != 0) continue;
        // For "Title:  Carnet" and its newline, the search starts at 6, just past the colon, and
        // finds 8; the last character kept is 13, so 13 + 1 - 8 = 6 characters are taken.
        std::size_t start = line.find_first_not_of(' ', field.size() + 1);
        out = line.substr(start, line.find_last_not_of('\n') + 1 - start);
    }
    pclose(p);
    return out;
}

// The offset after "startxref" zeroed: the file no longer says where its
// table of objects is.
Bytes with_lost_xref(Bytes pdf) {
    const std::string marker = "startxref\n";
    auto at = std::search(pdf.begin(), pdf.end(), marker.begin(), marker.end());
    EXPECT_NE(at, pdf.end());
    // Each digit is overwritten rather than removed, so the file keeps its length: 12345 becomes
    // 00000.
    for (at += marker.size(); at != pdf.end() && std::isdigit(*at); ++at) *at = '0';
    return pdf;
}

class PdfImagesTest : public ::testing::Test {
  protected:
    // Must stay declared before path, whose initial value is built from it.
    TempDir folder;
    const std::string path = folder / "booklet.pdf";
};

// The expected size follows from the drawn width at 200 dpi: 57 / 25.4 * 200 = 448.8 gives 449
// pixels, and 600 * 449 / 800 = 336.75 gives 337.
TEST_F(PdfImagesTest, CodesPicturesAsJpegAtTheirPrintedSize) {
    struct Case {
        const char* name;
        Picture picture;
        double drawn_mm;
        // Empty means that the picture must stay as cairo wrote it, in Flate and not recoded.
        std::string filter;
        Size size;
        bool profile = false;
    };
    const Case cases[] = {
        // A photo in a table's picture column: 57 mm at 200 dpi is 449 px.
        {"photo drawn small", photo_like({800, 600}), 57, "/DCTDecode", {449, 337}},
        {"photo with the engine's sRGB profile",
         photo_like({800, 600}),
         57,
         "/DCTDecode",
         {449, 337},
         true},
        // 95 mm needs 748 px: not worth a resampling.
        {"photo drawn a little smaller", photo_like({800, 600}), 95, "/DCTDecode", {800, 600}},
        {"photo drawn across the page", photo_like({800, 600}), 190, "/DCTDecode", {800, 600}},
        // Flate codes a flat drawing smaller than JPEG, and without loss.
        {"flat drawing at its size", flat({800, 600}), 190, "", {800, 600}},
        {"flat drawing drawn small", flat({800, 600}), 57, "", {800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_pdf(path, c.picture, c.drawn_mm);
        if (c.profile) tag_pictures_with_profile(path);
        // Set after the tagging, whose rename puts a new file with its own mode at this path. The
        // check below then shows that slimming keeps the mode.
        std::filesystem::permissions(path, std::filesystem::perms(0640));
        const Bytes before = read_bytes(path);

        auto slimmed = slim_printed_pdf(path, {"Carnet", "École"});
        ASSERT_TRUE(slimmed.ok()) << slimmed.error();

        EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
        ImageFacts image = colour_image(path);
        EXPECT_EQ(image.size, c.size);
        EXPECT_EQ(image.profiled, c.profile);
        if (c.filter.empty()) {
            EXPECT_EQ(image.filter, "/FlateDecode");
            EXPECT_EQ(slimmed.value().images_recoded, 0);
            continue;
        }
        EXPECT_EQ(image.filter, c.filter);
        EXPECT_EQ(slimmed.value().images_recoded, 1);
        EXPECT_EQ(slimmed.value().bytes_before, before.size());
        EXPECT_EQ(slimmed.value().bytes_after, read_bytes(path).size());
        // The slimmed file must be under a third of the original.
        EXPECT_LT(read_bytes(path).size() * 3, before.size());
        // The reference is made from the source pixels, so resampling and JPEG coding are judged
        // together against a lossless picture.
        Picture expected =
            c.size == c.picture.size ? c.picture : resample_triangle(c.picture, c.size);
        EXPECT_LT(mean_error(image.decoded, expected), 4.0);
    }
}

TEST_F(PdfImagesTest, WritesTitleAndAuthorAsUnicodeText) {
    write_pdf(path, photo_like({200, 150}), 57);
    // PDFDocEncoding could hold these accents and dashes too, so reading the right text back does
    // not show which encoding was used. The byte order mark checked below does, for the title.
    const std::string title = "Carnet de suivi – Léa – 2025-2026";
    const std::string author = "École maternelle des Érables";
    ASSERT_TRUE(slim_printed_pdf(path, {title, author}).ok());

    QPDF pdf;
    pdf.processFile(path.c_str());
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    ASSERT_TRUE(info.isDictionary());
    EXPECT_EQ(info.getKey("/Title").getUTF8Value(), title);
    EXPECT_EQ(info.getKey("/Author").getUTF8Value(), author);
    EXPECT_EQ(info.getKey("/Title").getStringValue().substr(0, 2), "\xFE\xFF");

    // pdfinfo is a second reader, independent of the QPDF library used above.
    EXPECT_EQ(pdfinfo_field(path, "Title"), title);
    EXPECT_EQ(pdfinfo_field(path, "Author"), author);
}

TEST_F(PdfImagesTest, DropsTheWindowTitleWhenNoneIsGiven) {
    write_pdf(path, photo_like({200, 150}), 57);
    ASSERT_TRUE(slim_printed_pdf(path, {}).ok());
    QPDF pdf;
    pdf.processFile(path.c_str());
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    // QPDF answers a null object for a key that is absent, so this asks that the entry be gone,
    // not merely blank.
    EXPECT_TRUE(info.getKey("/Title").isNull());
    EXPECT_TRUE(info.getKey("/Author").isNull());
}

TEST_F(PdfImagesTest, KeepsASoftMaskLosslessAndAtThePicturesSize) {
    Picture picture = photo_like({400, 300});
    // At 30 mm and 200 dpi the picture would need only 236 of its 400 pixels, so the size checks
    // at the end would notice a picture shrunk without its mask.
    write_pdf(path, picture, 30, true);
    std::string mask_before;
    {
        QPDF pdf;
        pdf.processFile(path.c_str());
        auto images = images_of(pdf);
        ASSERT_EQ(images.size(), 1u);
        ASSERT_TRUE(images[0].getDict().getKey("/SMask").isStream());
        // getStreamData undoes the filters, so the comparison is of mask values and holds even if
        // they are compressed differently afterwards.
        auto data = images[0].getDict().getKey("/SMask").getStreamData();
        mask_before.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }

    auto slimmed = slim_printed_pdf(path, {"Carnet", ""});
    ASSERT_TRUE(slimmed.ok()) << slimmed.error();

    QPDF pdf;
    pdf.processFile(path.c_str());
    auto images = images_of(pdf);
    ASSERT_EQ(images.size(), 1u);
    QPDFObjectHandle dict = images[0].getDict();
    QPDFObjectHandle mask = dict.getKey("/SMask");
    ASSERT_TRUE(mask.isStream());
    EXPECT_FALSE(mask.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode"));
    auto data = mask.getStreamData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()),
              mask_before);
    // The mask does not stop the colours from being coded as JPEG; only the mask itself must stay
    // lossless.
    EXPECT_TRUE(dict.getKey("/Filter").isNameAndEquals("/DCTDecode"));
    EXPECT_EQ(dict.getKey("/Width").getIntValue(), mask.getDict().getKey("/Width").getIntValue());
    EXPECT_EQ(dict.getKey("/Height").getIntValue(), mask.getDict().getKey("/Height").getIntValue());
}

TEST_F(PdfImagesTest, LeavesAFileItCannotReadAsItWas) {
    write_pdf(path, photo_like({300, 200}), 57);
    const Bytes whole = read_bytes(path);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"cut in the middle", Bytes(whole.begin(), whole.begin() + whole.size() / 2)},
        // The table of objects misplaced: a reader could rebuild it, but a
        // rebuilt file is a guess and the booklet is kept as it came.
        {"table of objects misplaced", with_lost_xref(whole)},
        {"not a PDF", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
        {"empty", Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the file left by the one before, so the cases do not depend on
        // their order.
        write_bytes(path, c.bytes);
        auto slimmed = slim_printed_pdf(path, {"Carnet", "École"});
        EXPECT_FALSE(slimmed.ok());
        EXPECT_EQ(read_bytes(path), c.bytes);
        // The booklet must be the only entry: a refused file may leave no temporary file beside
        // it.
        EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"booklet.pdf"});
    }
}

}  // namespace
}  // namespace tamarel
