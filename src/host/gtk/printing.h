#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tamarel {

// Prints a page on A4 with 10 mm margins: through the system's print dialog,
// or straight into the PDF named by TAMAREL_PRINT_TO (test seam).
void run_print(WebKitPrintOperation* operation, GtkWindow* parent);

}  // namespace tamarel
