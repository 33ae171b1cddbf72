#pragma once

#include <cstdint>
#include <string>

#include "arg_reader.h"
#include "outcome.h"

namespace tamarel {

// The largest sound file taken in: far more than ten minutes of a phone's
// recording in any usual format.
inline constexpr std::uint64_t kMaxAudioSourceBytes = std::uint64_t{100} << 20;
// The longest sound taken in, in seconds.
inline constexpr double kMaxImportedSeconds = 600;

inline constexpr const char* kNotAudioText = "Ce fichier n'est pas un son.";

struct ImportAudioArgs {
    std::string src;
    std::string folder;

    static ImportAudioArgs read(ArgReader& reader);
};

// Converts a sound file that the platform decodes (m4a, mp3, wav, ogg,
// opus…) into a new mono Ogg/Opus note of "<folder>/sons", named by a new
// UUID: {"path": "sons/<uuid>.ogg", "seconds"}. The note is written under a
// temporary name and renamed only once whole; `src` is only read. Fails with
// the teacher's text, leaving nothing behind.
Outcome import_audio(const ImportAudioArgs& args);

}  // namespace tamarel
