#include "pdf_images.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <set>
#include <vector>

#include "file_io.h"
#include "picture.h"
#include "picture_codec.h"
#include "system_error.h"
#include "triangle_resampler.h"

namespace tamarel {

namespace {

// A picture no page draws by name (one painted through a pattern, say) is
// held to the widest a booklet draws one: the printable width of A4 with
// 10 mm margins, 190 mm, at kPrintedPictureDpi.
constexpr int kUnplacedPictureSide = 1500;
// A picture is reduced only when it is clearly larger than its printed size
// needs: a resampling for a few per cent would cost sharpness for nothing.
constexpr double kReduceAbove = 1.25;
// Form XObjects nest; a hostile or broken file could make them loop.
constexpr int kMaxFormDepth = 12;

// A PDF transformation matrix [a b c d e f].
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// `first` applied, then `then`: the order of PDF's "cm" (new CTM = M x CTM).
Matrix compose(const Matrix& first, const Matrix& then) {
    return {
        first.a * then.a + first.b * then.c,          first.a * then.b + first.b * then.d,
        first.c * then.a + first.d * then.c,          first.c * then.b + first.d * then.d,
        first.e * then.a + first.f * then.c + then.e, first.e * then.b + first.f * then.d + then.f};
}

std::optional<Matrix> matrix_of(std::vector<QPDFObjectHandle> numbers) {
    if (numbers.size() != 6) return std::nullopt;
    double v[6];
    for (std::size_t i = 0; i < 6; ++i) {
        if (!numbers[i].isNumber()) return std::nullopt;
        v[i] = numbers[i].getNumericValue();
    }
    return Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// The largest size, in points, at which some page draws a picture. An image
// fills the unit square of the matrix in force, so its sides on paper are the
// lengths of the matrix's two axes.
struct Extent {
    double width = 0;
    double height = 0;
};
using Extents = std::map<QPDFObjGen, Extent>;

class DrawnSizes : public QPDFObjectHandle::ParserCallbacks {
  public:
    DrawnSizes(Extents& extents, QPDFObjectHandle resources, Matrix ctm, int depth)
        : extents_(extents), resources_(std::move(resources)), ctm_(ctm), depth_(depth) {}

    void handleObject(QPDFObjectHandle object) override {
        if (!object.isOperator()) {
            operands_.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        if (op == "q") {
            saved_.push_back(ctm_);
        } else if (op == "Q") {
            if (!saved_.empty()) {
                ctm_ = saved_.back();
                saved_.pop_back();
            }
        } else if (op == "cm") {
            if (auto m = matrix_of(operands_)) ctm_ = compose(*m, ctm_);
        } else if (op == "Do" && operands_.size() == 1 && operands_[0].isName()) {
            draw(operands_[0].getName());
        }
        operands_.clear();
    }
    void handleEOF() override {}

  private:
    void draw(const std::string& name) {
        if (!resources_.isDictionary()) return;
        QPDFObjectHandle xobjects = resources_.getKey("/XObject");
        if (!xobjects.isDictionary()) return;
        QPDFObjectHandle xobject = xobjects.getKey(name);
        if (!xobject.isStream()) return;
        QPDFObjectHandle dict = xobject.getDict();
        QPDFObjectHandle subtype = dict.getKey("/Subtype");
        if (subtype.isNameAndEquals("/Image")) {
            Extent& seen = extents_[xobject.getObjGen()];
            seen.width = std::max(seen.width, std::hypot(ctm_.a, ctm_.b));
            seen.height = std::max(seen.height, std::hypot(ctm_.c, ctm_.d));
        } else if (subtype.isNameAndEquals("/Form") && depth_ < kMaxFormDepth) {
            Matrix form;
            QPDFObjectHandle matrix = dict.getKey("/Matrix");
            if (matrix.isArray()) form = matrix_of(matrix.getArrayAsVector()).value_or(Matrix{});
            QPDFObjectHandle own = dict.getKey("/Resources");
            DrawnSizes inner(extents_, own.isDictionary() ? own : resources_, compose(form, ctm_),
                             depth_ + 1);
            QPDFObjectHandle::parseContentStream(xobject, &inner);
        }
    }

    Extents& extents_;
    QPDFObjectHandle resources_;
    Matrix ctm_;
    int depth_;
    std::vector<Matrix> saved_;
    std::vector<QPDFObjectHandle> operands_;
};

Extents drawn_extents(QPDF& pdf) {
    Extents extents;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        DrawnSizes sizes(extents, page.getAttribute("/Resources", false), Matrix{}, 0);
        page.parseContents(&sizes);
    }
    return extents;
}

// The channels of a picture this step can recode: eight bits, RGB or grey
// (plain or with an ICC profile), no colour-key mask or decode array (which
// a lossy coding would break), stored raw or with Flate alone (anything else
// is already coded).
std::optional<int> recodable_channels(QPDFObjectHandle dict) {
    if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue())
        return std::nullopt;
    QPDFObjectHandle bits = dict.getKey("/BitsPerComponent");
    if (!bits.isInteger() || bits.getIntValue() != 8) return std::nullopt;
    if (!dict.getKey("/Mask").isNull() || !dict.getKey("/Decode").isNull()) return std::nullopt;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1) filter = filter.getArrayItem(0);
    if (!filter.isNull() && !filter.isNameAndEquals("/FlateDecode")) return std::nullopt;
    QPDFObjectHandle space = dict.getKey("/ColorSpace");
    if (space.isNameAndEquals("/DeviceRGB")) return 3;
    if (space.isNameAndEquals("/DeviceGray")) return 1;
    // The engine tags its pictures with the sRGB profile; the profile stays
    // and applies to the decoded JPEG the same way.
    if (space.isArray() && space.getArrayNItems() == 2 &&
        space.getArrayItem(0).isNameAndEquals("/ICCBased") && space.getArrayItem(1).isStream()) {
        QPDFObjectHandle n = space.getArrayItem(1).getDict().getKey("/N");
        if (n.isInteger() && (n.getIntValue() == 3 || n.getIntValue() == 1))
            return static_cast<int>(n.getIntValue());
    }
    return std::nullopt;
}

// The size to code a picture at: the drawn size at kPrintedPictureDpi, or
// the picture's own size when that is not clearly smaller.
Size coded_size(Size full, const std::optional<Extent>& drawn) {
    double scale = 1;
    if (drawn) {
        double needed_width = drawn->width / 72.0 * kPrintedPictureDpi;
        double needed_height = drawn->height / 72.0 * kPrintedPictureDpi;
        scale = std::max(needed_width / full.width, needed_height / full.height);
    } else {
        scale = double(kUnplacedPictureSide) / std::max(full.width, full.height);
    }
    if (scale * kReduceAbove >= 1) return full;
    return {std::max(1, static_cast<int>(std::ceil(full.width * scale))),
            std::max(1, static_cast<int>(std::ceil(full.height * scale)))};
}

Result<std::string> jpeg_bytes(const Picture& picture) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&data, &size);
    if (!memory) return Result<std::string>::failure(system_error_text(errno));
    Status coded = encode_jpeg(picture, memory, kPrintedPictureQuality);
    std::fclose(memory);
    std::string bytes(data ? data : "", size);
    std::free(data);
    if (!coded.ok()) return Result<std::string>::failure(coded.error());
    return bytes;
}

// Recodes one picture stream; false when it is left as it was.
Result<bool> recode(QPDFObjectHandle image, const std::optional<Extent>& drawn) {
    QPDFObjectHandle dict = image.getDict();
    std::optional<int> channels = recodable_channels(dict);
    if (!channels) return false;
    QPDFObjectHandle width = dict.getKey("/Width");
    QPDFObjectHandle height = dict.getKey("/Height");
    if (!width.isInteger() || !height.isInteger()) return false;
    Size full{static_cast<int>(width.getIntValue()), static_cast<int>(height.getIntValue())};
    if (full.width <= 0 || full.height <= 0 || full.width > kMaxPictureSide ||
        full.height > kMaxPictureSide ||
        std::uint64_t(full.width) * std::uint64_t(full.height) > kMaxPicturePixels)
        return false;
    // A soft mask stays lossless and at its own size; its picture is coded
    // at full size, so the two still cover the same pixels one for one.
    QPDFObjectHandle mask = dict.getKey("/SMask");
    if (mask.isStream() && !mask.getDict().getKey("/Matte").isNull()) return false;
    Size size = mask.isStream() ? full : coded_size(full, drawn);

    std::shared_ptr<Buffer> raw = image.getStreamData(qpdf_dl_generalized);
    Picture picture{full, *channels, {}};
    if (raw->getSize() != picture.row_bytes() * std::size_t(full.height)) return false;
    picture.pixels.assign(raw->getBuffer(), raw->getBuffer() + raw->getSize());
    raw.reset();
    if (!(size == full)) picture = resample_triangle(picture, size);

    Result<std::string> jpeg = jpeg_bytes(picture);
    if (!jpeg.ok()) return Result<bool>::failure(jpeg.error());
    // Flat drawings (a logo, a chart) are often smaller in Flate than in
    // JPEG, even reduced, and sharper: they are kept as they were.
    QPDFObjectHandle length = dict.getKey("/Length");
    std::size_t stored = length.isInteger() ? std::size_t(length.getIntValue())
                                            : image.getRawStreamData()->getSize();
    if (jpeg.value().size() >= stored) return false;
    image.replaceStreamData(jpeg.value(), QPDFObjectHandle::newName("/DCTDecode"),
                            QPDFObjectHandle::newNull());
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(size.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(size.height));
    return true;
}

// PDF text strings hold UTF-16BE with a byte-order mark for anything beyond
// Latin letters; readers show it the same everywhere.
void set_info(QPDF& pdf, const PdfDocumentInfo& facts) {
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    auto put = [&info](const char* key, const std::string& text) {
        if (text.empty())
            info.removeKey(key);
        else
            info.replaceKey(key, QPDFObjectHandle::newString(QUtil::utf8_to_utf16(text)));
    };
    // The engine titles the document after the print window.
    put("/Title", facts.title);
    put("/Author", facts.author);
}

std::uint64_t file_size(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

// The document is written under a staged name and renamed whole, so a
// reader never sees half a booklet. `mode` 0 keeps the staged file's own.
Status write_staged(QPDF& pdf, const std::string& path, mode_t mode) {
    auto staged = StagedFile::create(path);
    if (!staged.ok()) return Status::failure(staged.error());
    if (mode != 0) {
        if (Status kept = staged.value().set_permissions(mode); !kept.ok()) return kept;
    }
    std::FILE* out = staged.value().stream();
    if (!out) return Status::failure(system_error_text(errno));
    QPDFWriter writer(pdf);
    writer.setOutputFile(path.c_str(), out, false);
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    return staged.value().commit();
}

Result<PdfSlimming> rewrite(const std::string& path, const PdfDocumentInfo& info) {
    struct stat printed {};
    if (::stat(path.c_str(), &printed) != 0)
        return Result<PdfSlimming>::failure(system_error_text(errno));
    PdfSlimming slimming;
    slimming.bytes_before = std::uint64_t(printed.st_size);
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // A file that needs repairs is not the engine's whole output: it is
    // left alone rather than rewritten from a guess.
    pdf.setAttemptRecovery(false);
    pdf.processFile(path.c_str());

    const Extents extents = drawn_extents(pdf);
    std::vector<QPDFObjectHandle> images;
    std::set<QPDFObjGen> masks;
    for (QPDFObjectHandle& object : pdf.getAllObjects()) {
        if (!object.isStream() || !object.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
            continue;
        images.push_back(object);
        QPDFObjectHandle mask = object.getDict().getKey("/SMask");
        if (mask.isStream()) masks.insert(mask.getObjGen());
    }
    for (QPDFObjectHandle& image : images) {
        if (masks.count(image.getObjGen())) continue;
        auto found = extents.find(image.getObjGen());
        std::optional<Extent> drawn;
        if (found != extents.end()) drawn = found->second;
        Result<bool> recoded = recode(image, drawn);
        if (!recoded.ok()) return Result<PdfSlimming>::failure(recoded.error());
        if (recoded.value()) ++slimming.images_recoded;
    }
    set_info(pdf, info);

    // The booklet keeps the permissions the printing gave it.
    if (Status done = write_staged(pdf, path, printed.st_mode & 07777); !done.ok())
        return Result<PdfSlimming>::failure(done.error());
    slimming.bytes_after = file_size(path);
    return slimming;
}

Result<int> join(const std::vector<std::string>& parts, const std::string& destination,
                 const PdfDocumentInfo& info) {
    if (parts.empty()) return Result<int>::failure("no part to join");
    QPDF joined;
    joined.emptyPDF();
    QPDFPageDocumentHelper pages(joined);
    // A copied page reads its streams from its part only when written: every
    // part stays open until then.
    std::vector<std::unique_ptr<QPDF>> sources;
    int count = 0;
    for (const std::string& path : parts) {
        auto source = std::make_unique<QPDF>();
        source->setSuppressWarnings(true);
        // A part that needs repairs was not printed whole.
        source->setAttemptRecovery(false);
        source->processFile(path.c_str());
        std::vector<QPDFPageObjectHelper> part_pages =
            QPDFPageDocumentHelper(*source).getAllPages();
        if (part_pages.empty()) return Result<int>::failure(path + ": no page");
        for (QPDFPageObjectHelper& page : part_pages) {
            pages.addPage(page, false);
            ++count;
        }
        sources.push_back(std::move(source));
    }
    set_info(joined, info);

    if (Status done = write_staged(joined, destination, 0); !done.ok())
        return Result<int>::failure(done.error());
    return count;
}

}  // namespace

Result<int> join_pdf_parts(const std::vector<std::string>& parts, const std::string& destination,
                           const PdfDocumentInfo& info) {
    try {
        return join(parts, destination, info);
    } catch (const std::exception& e) {
        return Result<int>::failure(e.what());
    }
}

Result<PdfSlimming> slim_printed_pdf(const std::string& path, const PdfDocumentInfo& info) {
    // qpdf reports a damaged file, and every fault of its own, by throwing.
    try {
        return rewrite(path, info);
    } catch (const std::exception& e) {
        return Result<PdfSlimming>::failure(e.what());
    }
}

}  // namespace tamarel
