#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "picture.h"

namespace tamarel::testing {

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
  public:
    explicit TempDir(const std::string& parent = "/tmp");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();

  private:
    std::string name_;
    std::optional<std::string> old_;
};

using Bytes = std::vector<std::uint8_t>;

Bytes read_bytes(const std::string& path);
void write_bytes(const std::string& path, const Bytes& bytes);

// Four solid quarters: red top left, green top right, blue bottom left,
// white bottom right. Any turn or mirror shows in where the colours end up.
enum class Quarter { red, green, blue, white };
Picture quarters_picture(Size size);
// The colour nearest to the pixels around the middle of each quarter, in the
// order top left, top right, bottom left, bottom right.
std::vector<Quarter> quarters_of(const Picture& picture);
const char* quarter_name(Quarter q);

// The payload of an APP1 segment holding an EXIF structure whose IFD0 has
// one Orientation entry. `type` is the TIFF field type (1 byte, 3 short, 4 long).
Bytes exif_app1(int orientation, bool big_endian = false, int type = 3);

// Encoded files; `app1` is inserted right after the start-of-image marker.
Bytes jpeg_file(const Picture& picture, const Bytes& app1 = {}, int quality = 90);
// A CMYK JPEG with Adobe's marker, whose inks are stored inverted as
// Photoshop does: the stored values of an RGB picture with black 255.
Bytes adobe_cmyk_jpeg_file(const Picture& rgb);
// A PNG whose eXIf chunk (when given) carries the same TIFF structure.
Bytes png_file(const Picture& picture, const Bytes& exif_tiff = {});

// A progressive JPEG, as a web browser or an optimiser writes it; with
// `full_colour` the colour is kept at full resolution (4:4:4) instead of halved.
Bytes progressive_jpeg_file(const Picture& picture, bool full_colour = false);

// Files that lie: the same bytes with the size in the JPEG frame header or in
// the PNG header (checksum mended) replaced, so that a file of a few hundred
// bytes claims any size.
Bytes with_jpeg_size(Bytes jpeg, Size size);
Bytes with_png_size(Bytes png, Size size);
// The last scan of a JPEG repeated: every scan walks the whole picture again.
Bytes with_repeated_last_scan(const Bytes& jpeg, int times);

// Decodes a file at its full size.
Picture decode_file(const std::string& path);
// The first value of the first quantisation table of a JPEG file (its DC step).
int jpeg_first_quant_value(const Bytes& jpeg);

std::vector<std::string> folder_entries(const std::filesystem::path& folder);

}  // namespace tamarel::testing
