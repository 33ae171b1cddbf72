#pragma once

#include <string>

#include "arg_reader.h"
#include "outcome.h"

// The booklet's pictures at the size they are printed. The data folder holds
// pictures up to 827 pixels wide, and the print window would otherwise hold
// and draw every one of them at that size, into the PDF too: a booklet of
// two hundred pictures then takes gigabytes.
//
// print_picture {path, width, height}
//   -> the absolute path of the picture to show, through the asset scheme.
//   The picture at `path`, upright, reduced to fit within `width` × `height`
//   pixels and kept in its format (a JPEG as a JPEG, a PNG as a PNG with its
//   transparency), written in this process's own temporary folder
//   "$TMPDIR/tamarel-print-XXXXXX", which lives until the program ends. A
//   picture that already fits is answered as it is: `path` itself. The same
//   picture asked again at the same size is made once, as long as the file
//   keeps its size and modification time. Fails with the picture commands'
//   texts (an unreadable, damaged or too large file, memory short); the page
//   then shows the picture itself.

namespace tamarel {

struct PrintPictureArgs {
    std::string path;
    int width = 0;
    int height = 0;

    static PrintPictureArgs read(ArgReader& reader);
};

Outcome print_picture(const PrintPictureArgs& args);

}  // namespace tamarel
