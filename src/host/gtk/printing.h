#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "pdf_images.h"
#include "result.h"

namespace tamarel {

// How a print operation ended: printed (or written to the PDF of the test
// seam), cancelled in the dialog, or failed with the engine's reason.
struct PrintEnd {
    enum class Kind { printed, cancelled, failed } kind = Kind::printed;
    std::string reason;
};

using PrintDone = std::function<void(const PrintEnd&)>;

// Prints a page on A4 with 10 mm margins: through the system's print dialog,
// or straight into the PDF named by TAMAREL_PRINT_TO (test seam). A PDF
// written to a file is then made small enough to send (its pictures coded as
// JPEG at their printed size) and given `info`, off the GTK thread. `done` is
// called once, on the GTK thread, when all of that has ended.
void run_print(WebKitPrintOperation* operation, GtkWindow* parent, PdfDocumentInfo info,
               PrintDone done);

// Prints a page on A4 with 10 mm margins into the PDF `destination`, with no
// dialog: written to a staged ".tamarel-<random>.part" beside it, made small
// and given `info` as run_print does, and renamed over `destination` only
// once whole, so that a stopped or failed print leaves no partial booklet.
void run_print_to(WebKitPrintOperation* operation, const std::string& destination,
                  PdfDocumentInfo info, PrintDone done);

// `folder`/`name` when `folder` is absolute and `name` a plain file name (no
// folder in it, not "." or ".."); otherwise a French reason. A page chooses
// only the name of a file inside the folder the teacher chose.
Result<std::string> print_destination(const std::string& folder, const std::string& name);

// The teacher's words for a print that failed.
std::string print_failure_message(const std::string& reason);

}  // namespace tamarel
