#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dispatcher.h"
#include "outcome.h"
#include "pdf_images.h"
#include "single_instance.h"

namespace tamarel {

struct EmbeddedTable;
class PrintParts;

// A GObject reference held by a C++ object, released with it.
template <class T>
struct GObjectUnref {
    void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kPrintLabel = "print-window";

// The windowed host: one GTK main loop, one shared web context, and the
// windows whose pages talk to the command dispatcher. Lives on the main
// thread; every method must be called there unless it says otherwise.
class HostApp {
  public:
    HostApp(Dispatcher& dispatcher, const EmbeddedTable& files);
    ~HostApp();
    HostApp(const HostApp&) = delete;
    HostApp& operator=(const HostApp&) = delete;

    // Starts GTK and the web context. Fails with the underlying error text
    // when there is no windowing system.
    Outcome start(int& argc, char**& argv);

    // Registers the commands that need windows: listen, unlisten, openDialog,
    // saveDialog, print_notebook and print_page.
    void register_window_commands(Dispatcher& dispatcher);

    // Shows the windows when a later start asks for them through `instance`,
    // which this process owns and which must outlive the loop. Once started.
    Status answer_later_starts(SingleInstance& instance);

    // Opens the main window and runs the loop until the last window closes.
    Outcome run();

    // Delivers an event to every listener of every window. Any thread.
    void emit(const std::string& event, const Json& payload, const std::string& sender);

  private:
    struct Window {
        std::string label;
        GtkWidget* window = nullptr;
        WebKitWebView* view = nullptr;
        WebKitUserContentManager* content = nullptr;
    };
    struct Listener {
        std::string label;
        std::string event;
    };

    Outcome create_window(const std::string& label, const std::string& uri, const char* title,
                          int width, int height);
    Outcome open_print_window();
    Window* find_window(const std::string& label);
    void deliver(const std::string& event, const Json& payload, const std::string& sender);
    void forget_window(GtkWidget* window);
    void forget_listeners(const std::string& label);
    void present(const std::string& startup_id);

    static void on_message(WebKitUserContentManager* manager, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer self);
    static gboolean keep_pages_inside(WebKitWebView* view, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_view_print(WebKitWebView* view, WebKitPrintOperation* op, gpointer self);
    static void on_window_destroy(GtkWidget* widget, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                      gpointer self);
    static WebKitWebView* on_automation_create_view(WebKitAutomationSession* session,
                                                    gpointer self);
    static gboolean on_later_start(gint fd, GIOCondition condition, gpointer self);

    void open_dialog(const Json& options, const std::string& window_label, Reply reply);
    void save_dialog(const Json& options, const std::string& window_label, Reply reply);
    // Shows a chooser made by either dialog and answers its path, or null.
    static void run_chooser(GtkFileChooserNative* chooser, Reply reply);
    // Prints the window's page through the dialog (or the test seam's file),
    // or, given a `destination`, straight into that PDF.
    void print_page(const std::string& window_label, const PdfDocumentInfo& info, Reply reply,
                    std::string destination = {});

    // Prints in parts, through the dialog when `folder` is empty.
    void begin_print_parts(const std::string& window_label, const std::string& folder,
                           const std::string& name, const PdfDocumentInfo& info, Reply reply);
    void print_part(const std::string& window_label, Reply reply);
    void finish_print_parts(const std::string& window_label, Reply reply);

    Dispatcher& dispatcher_;
    const EmbeddedTable& files_;
    GObjectPtr<WebKitWebContext> context_;
    bool automation_ = false;
    std::vector<std::unique_ptr<Window>> windows_;
    std::map<long, Listener> listeners_;
    long next_listener_ = 1;
    SingleInstance* instance_ = nullptr;
    // Each window's print in parts under way.
    std::map<std::string, std::shared_ptr<PrintParts>> print_parts_;
};

}  // namespace tamarel
