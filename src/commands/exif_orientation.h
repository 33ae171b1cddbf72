#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tamarel {

// The Orientation tag (0x0112) of the primary image's directory in the EXIF
// data of a JPEG file: 1 to 8, or 0 when the file has none, the tag is
// missing or out of range, or the EXIF data cannot be read. Reads only the
// segments before the picture data.
int read_exif_orientation(const std::string& jpeg_path);

// The same from a JPEG stream, read from its current position; the position
// is left wherever the reading stopped.
int read_exif_orientation(std::FILE* jpeg);

// The same from the payload of an APP1 segment ("Exif\0\0" and a TIFF structure).
int exif_orientation_from_app1(const unsigned char* payload, std::size_t size);

}  // namespace tamarel
