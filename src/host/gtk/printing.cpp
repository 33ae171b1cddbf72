#include "printing.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "log.h"
#include "main_thread.h"
#include "system_error.h"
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
    // Set by run_print_to: the printed file is staged under another name and
    // renamed to this one once whole.
    std::string destination;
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
        pdf_work().post([path = *pdf, info = info, destination = destination,
                         done = std::move(done)] {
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
            PrintEnd end{PrintEnd::Kind::printed, {}};
            if (!destination.empty() && std::rename(path.c_str(), destination.c_str()) != 0) {
                end = {PrintEnd::Kind::failed, system_error_text(errno)};
                ::unlink(path.c_str());
            }
            run_on_main([done, end] {
                if (done) done(end);
            });
        });
    }
    void tell(const PrintEnd& end) {
        if (told) return;
        told = true;
        // A staged file that will never be whole is not left behind.
        if (!destination.empty() && operation)
            if (auto pdf = written_pdf(operation))
                pdf_work().post([path = *pdf] { ::unlink(path.c_str()); });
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

// Prints without a dialog into `path` with the file printer.
void print_to_file(WebKitPrintOperation* operation, const std::string& path,
                   const std::shared_ptr<PrintWatch>& watcher) {
    g_autoptr(GtkPrintSettings) settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        watcher->tell({PrintEnd::Kind::failed, "invalid output path"});
        return;
    }
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_print(operation);
}

std::shared_ptr<PrintWatch> watched(WebKitPrintOperation* operation, PdfDocumentInfo info,
                                    PrintDone done) {
    g_autoptr(GtkPageSetup) setup = booklet_page_setup();
    webkit_print_operation_set_page_setup(operation, setup);
    auto watcher = std::make_shared<PrintWatch>();
    watcher->done = std::move(done);
    watcher->info = std::move(info);
    watcher->operation = WEBKIT_PRINT_OPERATION(g_object_ref(operation));
    watch(operation, watcher);
    return watcher;
}

}  // namespace

std::string print_failure_message(const std::string& reason) {
    std::string message = "L'impression a échoué";
    if (!reason.empty()) message += " : " + reason;
    return message + ".";
}

Result<std::string> print_destination(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.front() != '/' || folder.find('\0') != std::string::npos)
        return Result<std::string>::failure("Le dossier choisi n'est pas un chemin complet.");
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return Result<std::string>::failure("Le nom du fichier n'est pas valable : " + name);
    return Result<std::string>::success(folder.back() == '/' ? folder + name : folder + "/" + name);
}

void run_print_to(WebKitPrintOperation* operation, const std::string& destination,
                  PdfDocumentInfo info, PrintDone done) {
    auto slash = destination.rfind('/');
    std::string staged = destination.substr(0, slash + 1) + ".tamarel-XXXXXX.part";
    // mkstemps makes the name ours: the printer never writes over a file it did not create.
    int fd = ::mkstemps(staged.data(), 5);
    if (fd < 0) {
        int error = errno;
        if (done) done({PrintEnd::Kind::failed, system_error_text(error)});
        return;
    }
    ::close(fd);
    auto watcher = watched(operation, std::move(info), std::move(done));
    watcher->destination = destination;
    print_to_file(operation, staged, watcher);
}

void run_print(WebKitPrintOperation* operation, GtkWindow* parent, PdfDocumentInfo info,
               PrintDone done) {
    auto watcher = watched(operation, std::move(info), std::move(done));

    const char* target = std::getenv("TAMAREL_PRINT_TO");
    if (!target || !*target) {
        // The dialog runs its own loop; a cancelled dialog prints nothing
        // and emits no signal.
        if (webkit_print_operation_run_dialog(operation, parent) ==
            WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL)
            watcher->tell({PrintEnd::Kind::cancelled, {}});
        return;
    }
    print_to_file(operation, target, watcher);
}

}  // namespace tamarel
