#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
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

// A booklet printed a few pages at a time: each part is printed by the engine
// into a PDF of its own in the program's temporary folder (the page shows the
// engine only that part's pages), made small while the next part prints, and
// the parts are joined into the booklet once all are printed. The engine then
// never draws all the pictures of a long booklet at once, and the page gets
// control back between parts. Every file it made goes when the last holder
// lets it go: a print stopped or failed midway leaves nothing behind.
class PrintParts;
using PrintPartsPtr = std::shared_ptr<PrintParts>;
using PartsBegun = std::function<void(const PrintEnd&, PrintPartsPtr)>;

// Begins a print in parts of the booklet titled `info`. With a
// `destination`, the booklet will be written there; without one, into the PDF of TAMAREL_PRINT_TO
// when it is set, otherwise the system's print dialog asks where, and `begun` hears "cancelled"
// when the teacher closes it. `begun` is called once, on the GTK thread, with the parts when the
// print can go on.
void begin_print_parts(GtkWindow* parent, std::string destination, PdfDocumentInfo info,
                       PartsBegun begun);

// Prints the page of `view`, as it shows now, as the next part.
void print_part(WebKitWebView* view, const PrintPartsPtr& parts, PrintDone done);

// Joins the parts printed so far, in order, into the booklet, and writes it
// to its file or sends it to the printer chosen in the dialog.
void finish_print_parts(const PrintPartsPtr& parts, PrintDone done);

// `folder`/`name` when `folder` is absolute and `name` a plain file name (no
// folder in it, not "." or ".."); otherwise a French reason. A page chooses
// only the name of a file inside the folder the teacher chose.
Result<std::string> print_destination(const std::string& folder, const std::string& name);

// The teacher's words for a print that failed.
std::string print_failure_message(const std::string& reason);

}  // namespace tamarel
