#include "printing.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "log.h"
#include "main_thread.h"
#include "work_queue.h"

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

// The name GTK gives its "Print to File" printer, in English or in the
// language of the desktop.
bool is_file_printer(const char* printer) {
    return std::strcmp(printer, "Print to File") == 0 ||
           std::strcmp(printer, g_dgettext("gtk30", "Print to File")) == 0;
}

// The PDF file the operation wrote, if it wrote one: the test seam's, or the
// one the teacher chose in the dialog with the file printer.
std::optional<std::string> written_pdf(WebKitPrintOperation* operation) {
    GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation);
    if (!settings) return std::nullopt;
    const char* printer = gtk_print_settings_get_printer(settings);
    const char* format = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT);
    const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
    if (!printer || !uri || !is_file_printer(printer)) return std::nullopt;
    // The file printer writes PDF when no format was chosen.
    if (format && std::strcmp(format, "pdf") != 0) return std::nullopt;
    g_autofree char* path = g_filename_from_uri(uri, nullptr, nullptr);
    if (!path) return std::nullopt;
    return std::string(path);
}

// One booklet at a time: the recoding holds one picture's pixels, and two
// at once would only compete for the same two cores.
WorkQueue& pdf_work() {
    static WorkQueue queue(1);
    return queue;
}

// Held by the operation's signals until the first of "failed" and "finished":
// WebKit emits "finished" after "failed" too, and the caller hears once.
// It also keeps the operation alive until then.
struct PrintWatch {
    PrintDone done;
    PdfDocumentInfo info;
    WebKitPrintOperation* operation = nullptr;
    bool told = false;
    // The caller hears of a printed PDF once it has been made small: until
    // then the file is not the one to send.
    void finished() {
        if (told) return;
        std::optional<std::string> pdf = operation ? written_pdf(operation) : std::nullopt;
        if (!pdf) {
            tell({PrintEnd::Kind::printed, {}});
            return;
        }
        told = true;
        if (operation) g_object_unref(operation);
        operation = nullptr;
        pdf_work().post([path = *pdf, info = info, done = std::move(done)] {
            auto start = std::chrono::steady_clock::now();
            auto slimmed = slim_printed_pdf(path, info);
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
            if (slimmed.ok())
                log::write(log::info, "print",
                           std::to_string(slimmed.value().images_recoded) +
                               " pictures coded as JPEG in " + std::to_string(ms) + " ms, " +
                               std::to_string(slimmed.value().bytes_before) + " -> " +
                               std::to_string(slimmed.value().bytes_after) + " bytes");
            else
                // The booklet is still whole, only larger and titled after the window.
                log::write(log::warn, "print", "the PDF was left as printed: " + slimmed.error());
            run_on_main([done] {
                if (done) done({PrintEnd::Kind::printed, {}});
            });
        });
    }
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
            (*static_cast<std::shared_ptr<PrintWatch>*>(data))->finished();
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

void run_print(WebKitPrintOperation* operation, GtkWindow* parent, PdfDocumentInfo info,
               PrintDone done) {
    g_autoptr(GtkPageSetup) setup = booklet_page_setup();
    webkit_print_operation_set_page_setup(operation, setup);
    auto watcher = std::make_shared<PrintWatch>();
    watcher->done = std::move(done);
    watcher->info = std::move(info);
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
