#include "printing.h"

#include <gtk/gtkunixprint.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "log.h"
#include "main_thread.h"
#include "own_temporary_folder.h"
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

// Tells `watch` of the first of the operation's "failed" and "finished".
template <class Watch>
void watch(WebKitPrintOperation* operation, const std::shared_ptr<Watch>& watch) {
    using Held = std::shared_ptr<Watch>;
    g_signal_connect_data(
        operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
            std::string reason = error ? error->message : "print failed";
            log::write(log::error, "print", reason);
            (*static_cast<Held*>(data))->tell({PrintEnd::Kind::failed, reason});
        }),
        new Held(watch), +[](gpointer data, GClosure*) { delete static_cast<Held*>(data); },
        GConnectFlags(0));
    g_signal_connect_data(
        operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) {
            (*static_cast<Held*>(data))->finished();
        }),
        new Held(watch), +[](gpointer data, GClosure*) { delete static_cast<Held*>(data); },
        GConnectFlags(0));
}

// Prints without a dialog into `path` with the file printer.
template <class Watch>
void print_to_file(WebKitPrintOperation* operation, const std::string& path,
                   const std::shared_ptr<Watch>& watcher) {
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

// The parts' files are made and removed here, off the GTK thread, and never
// wait behind a part being made small.
WorkQueue& part_files() {
    static WorkQueue queue(1);
    return queue;
}

// Shares the system temporary folder's prefix of the print's pictures: the
// start-up sweep knows it.
OwnTemporaryFolder& parts_folder() {
    static OwnTemporaryFolder folder("tamarel-print-");
    return folder;
}

// A new empty file of ours in the parts' folder. Off the GTK thread.
Result<std::string> new_part_file(const char* stem) {
    auto folder = parts_folder().path();
    if (!folder.ok()) return folder;
    std::string path = folder.value() + "/.tamarel-" + stem + "-XXXXXX.pdf";
    int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) return Result<std::string>::failure(system_error_text(errno));
    ::close(fd);
    return path;
}

template <class T>
struct GObjectRef {
    void operator()(T* object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using Ref = std::unique_ptr<T, GObjectRef<T>>;

}  // namespace

class PrintParts {
  public:
    ~PrintParts() {
        // After the parts' own work on that queue: a part being made small or
        // joined is removed once that is done.
        if (!files.empty())
            pdf_work().post([files = std::move(files)] {
                for (const std::string& path : files) ::unlink(path.c_str());
            });
    }

    // Every file made for this print (parts and joined booklet), to remove.
    std::vector<std::string> files;
    // The parts the engine printed whole, in order.
    std::vector<std::string> parts;
    // The booklet's file; empty when it goes to the printer below.
    std::string destination;
    PdfDocumentInfo info;
    Ref<GtkPrinter> printer;
    Ref<GtkPrintSettings> settings;
    Ref<GtkPageSetup> page_setup;
    // A part failed: the booklet would lack pages.
    bool failed = false;
};

namespace {

// Held by a part's operation until the first of "failed" and "finished".
struct PartWatch {
    PrintPartsPtr parts;
    std::string path;
    PrintDone done;
    bool told = false;
    void tell(const PrintEnd& end) {
        if (told) return;
        told = true;
        if (end.kind == PrintEnd::Kind::failed) parts->failed = true;
        if (end.kind == PrintEnd::Kind::printed) {
            parts->parts.push_back(path);
            // Made small while the page prints its next part; the join runs
            // after it on the same queue.
            pdf_work().post([path = path] {
                auto slimmed = slim_printed_pdf(path, {});
                if (!slimmed.ok())
                    log::write(log::warn, "print",
                               "a part was left as printed: " + slimmed.error());
            });
        }
        if (done) done(end);
    }
    void finished() { tell({PrintEnd::Kind::printed, {}}); }
};

void send_to_printer(const PrintPartsPtr& parts, const std::string& path, const std::string& title,
                     PrintDone done) {
    parts->files.push_back(path);
    Ref<GtkPrintJob> job(gtk_print_job_new(title.empty() ? "Carnet" : title.c_str(),
                                           parts->printer.get(), parts->settings.get(),
                                           parts->page_setup.get()));
    GError* error = nullptr;
    if (!gtk_print_job_set_source_file(job.get(), path.c_str(), &error)) {
        std::string reason = error ? error->message : "print job refused";
        g_clear_error(&error);
        done({PrintEnd::Kind::failed, reason});
        return;
    }
    struct Sent {
        PrintPartsPtr parts;  // keeps the joined file until the job has read it
        PrintDone done;
    };
    gtk_print_job_send(
        job.release(),
        +[](GtkPrintJob* job, gpointer data, const GError* error) {
            auto* sent = static_cast<Sent*>(data);
            if (error) log::write(log::error, "print", error->message);
            PrintEnd end = error ? PrintEnd{PrintEnd::Kind::failed, error->message}
                                 : PrintEnd{PrintEnd::Kind::printed, {}};
            if (sent->done) sent->done(end);
            g_object_unref(job);
        },
        new Sent{parts, std::move(done)}, +[](gpointer data) { delete static_cast<Sent*>(data); });
}

}  // namespace

void begin_print_parts(GtkWindow* parent, std::string destination, PdfDocumentInfo info,
                       PartsBegun begun) {
    auto parts = std::make_shared<PrintParts>();
    parts->info = std::move(info);
    const char* target = std::getenv("TAMAREL_PRINT_TO");
    if (destination.empty() && target && *target) destination = target;
    if (!destination.empty()) {
        parts->destination = std::move(destination);
        begun({PrintEnd::Kind::printed, {}}, parts);
        return;
    }
    GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, parent);
    g_autoptr(GtkPageSetup) setup = booklet_page_setup();
    gtk_print_unix_dialog_set_page_setup(GTK_PRINT_UNIX_DIALOG(dialog), setup);
    // The booklet reaches the printer as a PDF: the file printer offers that
    // format alone, and the printing system does copies, ranges and the rest.
    gtk_print_unix_dialog_set_manual_capabilities(GTK_PRINT_UNIX_DIALOG(dialog),
                                                  GTK_PRINT_CAPABILITY_GENERATE_PDF);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    struct Asked {
        PrintPartsPtr parts;
        PartsBegun begun;
    };
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
            auto* asked = static_cast<Asked*>(data);
            if (!asked->begun) return;
            auto* print = GTK_PRINT_UNIX_DIALOG(dialog);
            GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print);
            PartsBegun begun = std::move(asked->begun);
            asked->begun = nullptr;
            if (response == GTK_RESPONSE_OK && printer) {
                asked->parts->printer.reset(GTK_PRINTER(g_object_ref(printer)));
                asked->parts->settings.reset(gtk_print_unix_dialog_get_settings(print));
                asked->parts->page_setup.reset(
                    GTK_PAGE_SETUP(g_object_ref(gtk_print_unix_dialog_get_page_setup(print))));
                begun({PrintEnd::Kind::printed, {}}, asked->parts);
            } else {
                begun({PrintEnd::Kind::cancelled, {}}, nullptr);
            }
            gtk_widget_destroy(GTK_WIDGET(dialog));
        }),
        new Asked{parts, std::move(begun)},
        +[](gpointer data, GClosure*) { delete static_cast<Asked*>(data); }, GConnectFlags(0));
    gtk_widget_show(dialog);
}

void print_part(WebKitWebView* view, const PrintPartsPtr& parts, PrintDone done) {
    if (parts->failed) {
        done({PrintEnd::Kind::failed, "une partie n'a pas été imprimée"});
        return;
    }
    Ref<WebKitWebView> held(WEBKIT_WEB_VIEW(g_object_ref(view)));
    part_files().post(
        [parts, held = std::shared_ptr<WebKitWebView>(held.release(), GObjectRef<WebKitWebView>()),
         done] {
            Result<std::string> made = new_part_file("part");
            run_on_main([parts, held, done, made] {
                if (!made.ok()) {
                    parts->failed = true;
                    done({PrintEnd::Kind::failed, made.error()});
                    return;
                }
                parts->files.push_back(made.value());
                auto watcher = std::make_shared<PartWatch>();
                watcher->parts = parts;
                watcher->path = made.value();
                watcher->done = done;
                g_autoptr(WebKitPrintOperation) operation = webkit_print_operation_new(held.get());
                g_autoptr(GtkPageSetup) setup = booklet_page_setup();
                webkit_print_operation_set_page_setup(operation, setup);
                watch(operation, watcher);
                print_to_file(operation, made.value(), watcher);
            });
        });
}

void finish_print_parts(const PrintPartsPtr& parts, PrintDone done) {
    if (parts->failed || parts->parts.empty()) {
        done({PrintEnd::Kind::failed, "une partie n'a pas été imprimée"});
        return;
    }
    pdf_work().post([parts, list = parts->parts, destination = parts->destination,
                     info = parts->info, done = std::move(done)] {
        auto start = std::chrono::steady_clock::now();
        std::string target = destination;
        if (target.empty()) {
            auto made = new_part_file("booklet");
            if (!made.ok()) {
                run_on_main([done, reason = made.error()] {
                    done({PrintEnd::Kind::failed, reason});
                });
                return;
            }
            target = made.value();
        }
        auto joined = join_pdf_parts(list, target, info);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
        if (joined.ok())
            log::write(log::info, "print",
                       std::to_string(list.size()) + " parts, " + std::to_string(joined.value()) +
                           " pages joined in " + std::to_string(ms) + " ms");
        else
            log::write(log::error, "print", "the parts were not joined: " + joined.error());
        run_on_main([parts, done, joined, target, destination, title = info.title] {
            if (!joined.ok()) {
                if (destination.empty()) parts->files.push_back(target);
                done({PrintEnd::Kind::failed, joined.error()});
            } else if (destination.empty()) {
                send_to_printer(parts, target, title, done);
            } else {
                done({PrintEnd::Kind::printed, {}});
            }
        });
    });
}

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
