#include "printing.h"

#include <cstdlib>
#include <memory>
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

// Held by the operation's signals until the first of "failed" and "finished":
// WebKit emits "finished" after "failed" too, and the caller hears once.
// It also keeps the operation alive until then.
struct PrintWatch {
    PrintDone done;
    WebKitPrintOperation* operation = nullptr;
    bool told = false;
    void tell(const PrintEnd& end) {
        if (told) return;
        told = true;
        if (done) done(end);
        if (operation) g_object_unref(operation);
        operation = nullptr;
    }
};

void watch(WebKitPrintOperation* operation, const std::shared_ptr<PrintWatch>& watch) {
    g_signal_connect_data(
        operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
            std::string reason = error ? error->message : "print failed";
            log::write(log::error, "print", reason);
            (*static_cast<std::shared_ptr<PrintWatch>*>(data))
                ->tell({PrintEnd::Kind::failed, reason});
        }),
        new std::shared_ptr<PrintWatch>(watch),
        +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<PrintWatch>*>(data); },
        GConnectFlags(0));
    g_signal_connect_data(
        operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) {
            (*static_cast<std::shared_ptr<PrintWatch>*>(data))->tell({PrintEnd::Kind::printed, {}});
        }),
        new std::shared_ptr<PrintWatch>(watch),
        +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<PrintWatch>*>(data); },
        GConnectFlags(0));
}

}  // namespace

std::string print_failure_message(const std::string& reason) {
    std::string message = "L'impression a échoué";
    if (!reason.empty()) message += " : " + reason;
    return message + ".";
}

void run_print(WebKitPrintOperation* operation, GtkWindow* parent, PrintDone done) {
    g_autoptr(GtkPageSetup) setup = booklet_page_setup();
    webkit_print_operation_set_page_setup(operation, setup);
    auto watcher = std::make_shared<PrintWatch>();
    watcher->done = std::move(done);
    watcher->operation = WEBKIT_PRINT_OPERATION(g_object_ref(operation));
    watch(operation, watcher);

    const char* target = std::getenv("TAMAREL_PRINT_TO");
    if (!target || !*target) {
        // The dialog runs its own loop; a cancelled dialog prints nothing
        // and emits no signal.
        if (webkit_print_operation_run_dialog(operation, parent) ==
            WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL)
            watcher->tell({PrintEnd::Kind::cancelled, {}});
        return;
    }
    g_autoptr(GtkPrintSettings) settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_autofree char* uri = g_filename_to_uri(target, nullptr, nullptr);
    if (!uri) {
        watcher->tell({PrintEnd::Kind::failed, "invalid output path"});
        return;
    }
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_print(operation);
}

}  // namespace tamarel
