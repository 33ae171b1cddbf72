#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "arg_reader.h"
#include "outcome.h"

namespace tamarel {

// The largest picture file the program takes in, well above any camera's
// photo or a scanned page: a bound only a wrong or hostile file reaches.
inline constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{50} << 20;

struct CopyPictureArgs {
    std::string src;
    std::string dest;
    bool resize = false;

    static CopyPictureArgs read(ArgReader& reader);
};

// Copies a chosen picture into the data folder. With `resize`, the copy is
// turned upright from its EXIF orientation, reduced to at most 827 pixels
// wide and re-encoded without metadata; without it, the bytes are copied as
// they are. Answers true, false when `src` has no extension (nothing is
// written), or fails with the teacher's text. The source is decoded where it
// is, without any temporary copy; `dest` is only ever replaced by a complete
// file. Safe to run on several threads at once.
Outcome copy_picture(const CopyPictureArgs& args);

// The part of the last path component after its last point; none when the
// component has no point or its only point is its first character.
std::optional<std::string> path_extension(const std::string& path);

}  // namespace tamarel
