#include "printing.h"

#include <cstdlib>
#include <string>

#include "log.h"

namespace tamarel {

namespace {

GtkPageSetup* booklet_page_setup() {
    GtkPageSetup* setup = gtk_page_setup_new();
    g_autoptr(GtkPaperSize) a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size(setup, a4);
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(setup, 10, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, 10, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, 10, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, 10, GTK_UNIT_MM);
    return setup;
}

}  // namespace

void run_print(WebKitPrintOperation* operation, GtkWindow* parent) {
    g_autoptr(GtkPageSetup) setup = booklet_page_setup();
    webkit_print_operation_set_page_setup(operation, setup);

    const char* target = std::getenv("TAMAREL_PRINT_TO");
    if (!target || !*target) {
        webkit_print_operation_run_dialog(operation, parent);
        return;
    }
    g_autoptr(GtkPrintSettings) settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_autofree char* uri = g_filename_to_uri(target, nullptr, nullptr);
    if (uri) gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error) {
                         log::write(log::error, "print", error ? error->message : "print failed");
                     }),
                     nullptr);
    webkit_print_operation_print(operation);
}

}  // namespace tamarel
