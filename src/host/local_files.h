#pragma once

#include <string>
#include <string_view>

#include "embedded_files.h"
#include "served_file.h"

namespace tamarel {

// The content type of local file bytes, from their first bytes, else from
// the file's extension, else "application/octet-stream". Local files are
// only ever shown as pictures or documents: types that would run script
// (HTML, JavaScript) are never answered.
std::string sniff_content_type(std::string_view head, std::string_view path);

// Answers an `asset` request for a local file: its bytes and sniffed content
// type, or 404 with a short text when the path is not absolute, is missing
// or cannot be read.
//
// When `builtin` is given, a missing file of the resource directory's
// "_up_/public/" folder is answered from the built-in files: that is where
// resource names such as "../public/classroom.jpg" resolve, and the program
// installs no separate resource files.
ServedFile read_local_file(const std::string& absolute_path,
                           const EmbeddedTable* builtin = nullptr);

}  // namespace tamarel
