#pragma once

#include <string>

namespace tamarel::testing {

// What a decoder makes of a sound file, read to its end.
struct DecodedSound {
    // Empty when the file decoded to its end without an error.
    std::string error;
    // The stream's type as the Ogg demuxer handed it over: only an Ogg file
    // gets that far.
    std::string codec;
    int channels = 0;
    double seconds = 0;
};

// Reads an Ogg file to its end through the Opus decoder.
DecodedSound decode_ogg_opus(const std::string& path);

// Runs a launch description that ends with "filesink name=sink" into `path`,
// until its end; false when GStreamer or an element is missing.
bool write_sound_file(const std::string& description, const std::string& path);

// Whether this GStreamer has an element of that factory.
bool has_element(const char* factory);

}  // namespace tamarel::testing
