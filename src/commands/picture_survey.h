#pragma once

#include <cstdio>

#include "picture_codec.h"
#include "result.h"

namespace tamarel {

// What a picture file claims before any of its pixels is decoded.
struct PictureSurvey {
    PictureFormat format = PictureFormat::jpeg;
    // As the file states it; zero when the header was not found, which the
    // decoder then reports as damage.
    Size size;
    // Start-of-scan markers of a JPEG, counted up to one past kMaxJpegScans.
    int scans = 0;
};

// Reads the file from its start and leaves it at its start again. Knows the
// format from the content, whatever the name says, and fails with the
// teacher's text when the content is neither JPEG nor PNG, or when the
// claimed size or the scans exceed the bounds. A damaged file is not judged
// here: the decoder says what is wrong with it.
Result<PictureSurvey> survey_picture(std::FILE* file);

}  // namespace tamarel
