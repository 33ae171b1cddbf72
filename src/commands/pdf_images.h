#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "result.h"

namespace tamarel {

// What the reader's PDF viewer shows as the document's title and author.
// An empty title removes the one the printing engine wrote (the window's).
struct PdfDocumentInfo {
    std::string title;
    std::string author;
};

struct PdfSlimming {
    int images_recoded = 0;
    std::uint64_t bytes_before = 0;
    std::uint64_t bytes_after = 0;
};

// The resolution a picture keeps at the size it is drawn on paper.
inline constexpr double kPrintedPictureDpi = 200;
// JPEG quality of the recoded pictures: no visible loss on paper.
inline constexpr int kPrintedPictureQuality = 85;

// The printing engine writes every picture of a printed page as raw pixels,
// squeezed only by Flate: a photograph weighs more than a megabyte. This
// rewrites the PDF at `path` with each eight-bit RGB or grey picture as a
// JPEG, reduced to kPrintedPictureDpi at the largest size a page draws it,
// and sets the document's title and author. The new file is staged beside
// `path` and renamed over it only when whole; on any failure the file is left
// exactly as it was and the error says why (for the log).
Result<PdfSlimming> slim_printed_pdf(const std::string& path, const PdfDocumentInfo& info);

// Writes the pages of the PDFs `parts`, part after part and each part's pages
// in their order, as one document at `destination` with `info`. A booklet is
// printed a few pages at a time so that the engine never holds all its
// pictures at once; this puts it back together. The document is staged beside
// `destination` and renamed over it only when whole: on any failure (a part
// missing, damaged or without pages) `destination` is as it was and the error
// says why. The parts are left to the caller.
Result<int> join_pdf_parts(const std::vector<std::string>& parts, const std::string& destination,
                           const PdfDocumentInfo& info);

}  // namespace tamarel
