#include "host_app.h"

#include <glib-unix.h>

#include <cstdlib>
#include <cstring>

#include "app_paths.h"
#include "call_text.h"
#include "compact_json.h"
#include "first_frame.h"
#include "main_thread.h"
#include "pending_reply.h"
#include "printing.h"
#include "schemes.h"
#include "window_commands.h"

namespace tamarel {

namespace {

constexpr const char* kChannel = "tamarel";

bool env_is(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

// The driver answers a click or a snapshot once the view has drawn again, and
// a view drawn without compositing draws only what changed: on a still page
// the answer never comes. Under automation only, a pixel in a corner, all but
// transparent, keeps changing on screen (never in print).
void keep_drawing(WebKitUserContentManager* content) {
    g_autoptr(WebKitUserStyleSheet) sheet = webkit_user_style_sheet_new(
        "@media screen {"
        " @keyframes tamarel-automation-blink { from { opacity: 0.01 } to { opacity: 0.02 } }"
        " body::after { content: ''; position: fixed; left: 0; top: 0; width: 1px; height: 1px;"
        " background: #000; pointer-events: none; z-index: 2147483647;"
        " animation: tamarel-automation-blink 50ms steps(2) infinite; } }",
        WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
}

}  // namespace

HostApp::HostApp(Dispatcher& dispatcher, const EmbeddedTable& files)
    : dispatcher_(dispatcher), files_(files) {}

HostApp::~HostApp() = default;

Outcome HostApp::start(int& argc, char**& argv) {
    g_set_prgname("tamarel");
    g_set_application_name(kAppName);
    if (!gtk_init_check(&argc, &argv)) {
        const char* display = std::getenv("DISPLAY");
        return Outcome::failure(std::string("cannot open display: ") + (display ? display : ""));
    }
    // Nothing of the web engine's own is kept on disk: the user's data lives
    // in the data folder and the pages come from the program itself.
    context_.reset(webkit_web_context_new_ephemeral());
    if (!context_) return Outcome::failure("the web context could not be created");
    register_schemes(context_.get(), files_);

    automation_ = env_is("TAMAREL_AUTOMATION", "1");
    if (automation_) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started),
                         this);
    }
    return Outcome::success();
}

namespace {

struct ListenArgs {
    std::string event;
    std::string window;
    static ListenArgs read(ArgReader& r) { return {r.text("event"), r.window()}; }
};

struct UnlistenArgs {
    std::string event;
    std::int64_t id = 0;
    static UnlistenArgs read(ArgReader& r) { return {r.text("event"), r.integer("eventId")}; }
};

// The booklet's title and author come from the page, which has the pupil,
// the classroom and the settings at hand.
struct PrintPageArgs {
    std::string window;
    PdfDocumentInfo info;
    static PrintPageArgs read(ArgReader& r) {
        return {r.window(),
                {r.optional_text("title").value_or(""), r.optional_text("author").value_or("")}};
    }
};

struct PrintPageToArgs {
    std::string window;
    std::string folder;
    std::string name;
    PdfDocumentInfo info;
    static PrintPageToArgs read(ArgReader& r) {
        return {r.window(),
                r.text("folder"),
                r.text("name"),
                {r.optional_text("title").value_or(""), r.optional_text("author").value_or("")}};
    }
};

// No folder: through the dialog (or the test seam's file).
struct PrintPartsBeginArgs {
    std::string window;
    std::string folder;
    std::string name;
    PdfDocumentInfo info;
    static PrintPartsBeginArgs read(ArgReader& r) {
        return {r.window(),
                r.optional_text("folder").value_or(""),
                r.optional_text("name").value_or(""),
                {r.optional_text("title").value_or(""), r.optional_text("author").value_or("")}};
    }
};

struct WindowArgs {
    std::string window;
    static WindowArgs read(ArgReader& r) { return {r.window()}; }
};

struct DialogArgs {
    Json options;
    std::string window;
    static DialogArgs read(ArgReader& r) {
        return {r.optional_object("options").json(), r.window()};
    }
};

}  // namespace

void HostApp::register_window_commands(Dispatcher& d) {
    // Calls arrive on the main thread, so at-once commands may touch windows.
    d.add(window_command::listen, RunMode::at_once, [this](const ListenArgs& a) {
        long id = next_listener_++;
        listeners_[id] = Listener{a.window, a.event};
        return Outcome::success(id);
    });
    d.add(window_command::unlisten, RunMode::at_once, [this](const UnlistenArgs& a) {
        auto it = listeners_.find(static_cast<long>(a.id));
        if (it != listeners_.end() && it->second.event == a.event) listeners_.erase(it);
        return Outcome::success();
    });
    d.add_async(window_command::open_dialog, RunMode::at_once,
                [this](const DialogArgs& a, Reply reply) {
                    open_dialog(a.options, a.window, std::move(reply));
                });
    d.add_async(window_command::save_dialog, RunMode::at_once,
                [this](const DialogArgs& a, Reply reply) {
                    save_dialog(a.options, a.window, std::move(reply));
                });
    d.add(window_command::print_notebook, RunMode::at_once,
          [this](const NoArgs&) { return open_print_window(); });
    d.add_async(window_command::print_page, RunMode::at_once,
                [this](const PrintPageArgs& a, Reply reply) {
                    print_page(a.window, a.info, std::move(reply));
                });
    d.add_async(window_command::print_page_to, RunMode::at_once,
                [this](const PrintPageToArgs& a, Reply reply) {
                    auto destination = print_destination(a.folder, a.name);
                    if (!destination.ok()) {
                        reply(Outcome::failure(print_failure_message(destination.error())));
                        return;
                    }
                    print_page(a.window, a.info, std::move(reply), destination.value());
                });
    d.add_async(window_command::print_parts_begin, RunMode::at_once,
                [this](const PrintPartsBeginArgs& a, Reply reply) {
                    begin_print_parts(a.window, a.folder, a.name, a.info, std::move(reply));
                });
    d.add_async(
        window_command::print_part, RunMode::at_once,
        [this](const WindowArgs& a, Reply reply) { print_part(a.window, std::move(reply)); });
    d.add_async(window_command::print_parts_finish, RunMode::at_once,
                [this](const WindowArgs& a, Reply reply) {
                    finish_print_parts(a.window, std::move(reply));
                });
    d.add(window_command::print_parts_abandon, RunMode::at_once, [this](const WindowArgs& a) {
        print_parts_.erase(a.window);
        return Outcome::success();
    });
}

namespace {

void answer_print(const Reply& reply, const PrintEnd& end) {
    if (end.kind == PrintEnd::Kind::failed)
        reply(Outcome::failure(print_failure_message(end.reason)));
    else
        reply(Outcome::success(end.kind == PrintEnd::Kind::printed));
}

}  // namespace

void HostApp::begin_print_parts(const std::string& window_label, const std::string& folder,
                                const std::string& name, const PdfDocumentInfo& info, Reply reply) {
    Window* w = find_window(window_label);
    if (!w) {
        reply(Outcome::failure(print_failure_message("la fenêtre n'existe plus")));
        return;
    }
    // A print begun again drops what an earlier one left unfinished.
    print_parts_.erase(window_label);
    std::string destination;
    if (!folder.empty() || !name.empty()) {
        auto chosen = print_destination(folder, name);
        if (!chosen.ok()) {
            reply(Outcome::failure(print_failure_message(chosen.error())));
            return;
        }
        destination = chosen.value();
    }
    tamarel::begin_print_parts(
        GTK_WINDOW(w->window), destination, info,
        [this, window_label, reply](const PrintEnd& end, PrintPartsPtr parts) {
            if (parts) print_parts_[window_label] = std::move(parts);
            answer_print(reply, end);
        });
}

void HostApp::print_part(const std::string& window_label, Reply reply) {
    Window* w = find_window(window_label);
    auto found = print_parts_.find(window_label);
    if (!w || found == print_parts_.end()) {
        reply(Outcome::failure(print_failure_message("aucune impression n'est en cours")));
        return;
    }
    PrintPartsPtr parts = found->second;
    tamarel::print_part(w->view, parts, [this, window_label, parts, reply](const PrintEnd& end) {
        // A booklet missing a part is never made: its files go now.
        if (end.kind == PrintEnd::Kind::failed) {
            auto current = print_parts_.find(window_label);
            if (current != print_parts_.end() && current->second == parts)
                print_parts_.erase(current);
        }
        answer_print(reply, end);
    });
}

void HostApp::finish_print_parts(const std::string& window_label, Reply reply) {
    auto found = print_parts_.find(window_label);
    if (found == print_parts_.end()) {
        reply(Outcome::failure(print_failure_message("aucune impression n'est en cours")));
        return;
    }
    PrintPartsPtr parts = std::move(found->second);
    print_parts_.erase(found);
    tamarel::finish_print_parts(parts, [reply](const PrintEnd& end) { answer_print(reply, end); });
}

Status HostApp::answer_later_starts(SingleInstance& instance) {
    auto socket = instance.listen();
    if (!socket.ok()) return Status::failure(socket.error());
    instance_ = &instance;
    g_unix_fd_add(socket.value(), G_IO_IN, on_later_start, this);
    return Status::success();
}

gboolean HostApp::on_later_start(gint, GIOCondition, gpointer self) {
    auto* app = static_cast<HostApp*>(self);
    if (auto startup_id = app->instance_->take_request()) app->present(*startup_id);
    return G_SOURCE_CONTINUE;
}

void HostApp::present(const std::string& startup_id) {
    // The main window, or the print window when it is the one left open.
    Window* w = find_window(kMainLabel);
    if (!w && !windows_.empty()) w = windows_.front().get();
    if (!w) return;
    // The desktop's id of the later start carries the time of the teacher's
    // click, without which the window manager may refuse to raise a window
    // of a program that was not clicked; it also ends that start's busy
    // cursor. GTK presents a shown window with that time when it is given.
    if (startup_id.empty() || !gtk_widget_get_mapped(w->window))
        gtk_window_present(GTK_WINDOW(w->window));
    if (!startup_id.empty()) gtk_window_set_startup_id(GTK_WINDOW(w->window), startup_id.c_str());
}

Outcome HostApp::run() {
    Outcome created = create_window(kMainLabel, std::string(kAppOrigin) + "/", kAppName, 1000, 800);
    if (!created.ok()) return created;
    gtk_main();
    return Outcome::success();
}

HostApp::Window* HostApp::find_window(const std::string& label) {
    for (auto& w : windows_)
        if (w->label == label) return w.get();
    return nullptr;
}

Outcome HostApp::create_window(const std::string& label, const std::string& uri, const char* title,
                               int width, int height) {
    if (find_window(label))
        return Outcome::failure("a window with label `" + label + "` already exists");

    auto w = std::make_unique<Window>();
    w->label = label;
    // The view takes its own reference; ours goes at the end of this scope.
    g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
    w->content = content;
    webkit_user_content_manager_register_script_message_handler_with_reply(w->content, kChannel,
                                                                           nullptr);
    std::string signal = std::string("script-message-with-reply-received::") + kChannel;
    g_signal_connect(w->content, signal.c_str(), G_CALLBACK(on_message), this);
    if (automation_) keep_drawing(w->content);

    w->view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager", w->content,
        "is-controlled-by-automation", automation_ ? TRUE : FALSE, nullptr));
    if (!w->view) return Outcome::failure("the web view could not be created");
    // The pages are forms, tables and printed sheets, drawn well by the
    // engine's own painting. Composited drawing gives each window's web
    // process a GL context of its own, about 140 MB apiece where GL is done
    // in software, which pushed the largest booklet's print past 1 GB; there,
    // laying it out and printing it also go twice as fast without.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(w->view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!w->window) return Outcome::failure("the window could not be created");
    gtk_window_set_default_size(GTK_WINDOW(w->window), width, height);
    gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
    gtk_window_maximize(GTK_WINDOW(w->window));
    gtk_window_set_title(GTK_WINDOW(w->window), title);

    // A page asking to close (window.close() or the driver) closes its window.
    g_signal_connect_swapped(w->view, "close", G_CALLBACK(gtk_widget_destroy), w->window);
    g_signal_connect(w->view, "print", G_CALLBACK(on_view_print), this);
    g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(w->view, "decide-policy", G_CALLBACK(keep_pages_inside), nullptr);
    g_signal_connect(w->window, "destroy", G_CALLBACK(on_window_destroy), this);

    WebKitWebView* view = w->view;
    GtkWidget* window = w->window;
    windows_.push_back(std::move(w));
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, uri.c_str());
    return Outcome::success();
}

gboolean HostApp::keep_pages_inside(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) {
    // The windows show only the program's own pages; any other address
    // (a link in a text, a dropped file) is refused instead of replacing them.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string prefix = std::string(kAppScheme) + ":";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri &&
        std::strncmp(uri, prefix.c_str(), prefix.size()) == 0)
        return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void HostApp::on_window_destroy(GtkWidget* widget, gpointer self) {
    static_cast<HostApp*>(self)->forget_window(widget);
}

void HostApp::forget_window(GtkWidget* widget) {
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        if ((*it)->window != widget) continue;
        forget_listeners((*it)->label);
        print_parts_.erase((*it)->label);
        windows_.erase(it);
        break;
    }
    if (windows_.empty()) gtk_main_quit();
}

void HostApp::forget_listeners(const std::string& label) {
    std::erase_if(listeners_, [&](const auto& entry) { return entry.second.label == label; });
}

void HostApp::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* app = static_cast<HostApp*>(self);
    // Benchmark seam: "1" waits for the start page's first content, any
    // other value is the selector of the element to wait for.
    const char* first_frame = g_getenv("TAMAREL_BENCH_FIRST_FRAME");
    if (event == WEBKIT_LOAD_FINISHED && first_frame && *first_frame) {
        report_first_frame(view, std::strcmp(first_frame, "1") == 0 ? "#app > *" : first_frame,
                           true);
        return;
    }
    // A page that goes away (reload, navigation) takes its listeners with it.
    if (event != WEBKIT_LOAD_STARTED) return;
    for (auto& w : app->windows_)
        if (w->view == view) app->forget_listeners(w->label);
}

void HostApp::on_message(WebKitUserContentManager* manager, JSCValue* value,
                         WebKitScriptMessageReply* reply, gpointer self) {
    auto* app = static_cast<HostApp*>(self);
    std::string label;
    for (auto& w : app->windows_)
        if (w->content == manager) label = w->label;

    g_autofree char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    CallText call = parse_call(text ? text : "");
    if (!call.ok()) {
        webkit_script_message_reply_return_error_message(reply, call.error.c_str());
        return;
    }
    std::string cmd = std::move(call.cmd);
    Json args = std::move(call.args);

    // Shared because the dispatcher's reply is copyable; the last holder
    // answers or rejects, on the GTK thread either way.
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    app->dispatcher_.dispatch(cmd, args, CallContext{label}, [pending](Outcome outcome) {
        run_on_main([pending, outcome = std::move(outcome)] { pending->answer(outcome); });
    });
}

void HostApp::emit(const std::string& event, const Json& payload, const std::string& sender) {
    run_on_main([this, event, payload, sender] { deliver(event, payload, sender); });
}

void HostApp::deliver(const std::string& event, const Json& payload, const std::string& sender) {
    for (const auto& [id, listener] : listeners_) {
        if (listener.event != event) continue;
        Window* w = find_window(listener.label);
        if (!w) continue;
        Json message = {
            {"event", event}, {"windowLabel", sender}, {"payload", payload}, {"id", id}};
        // The script ends with `void 0`: other results are reported as unsupported.
        std::string script =
            "window.__tamarelEvent && window.__tamarelEvent(" + compact_json(message) + "); void 0";
        webkit_web_view_evaluate_javascript(w->view, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
}

Outcome HostApp::open_print_window() {
    if (find_window(kPrintLabel))
        return Outcome::failure("a window with label `" + std::string(kPrintLabel) +
                                "` already exists");
    // Maximized first, then titled, like the main window's configuration.
    return create_window(kPrintLabel, std::string(kAppOrigin) + "/src-print/index.html",
                         "Impression", 1000, 800);
}

gboolean HostApp::on_view_print(WebKitWebView* view, WebKitPrintOperation* op, gpointer) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    run_print(op, GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, {}, nullptr);
    return TRUE;
}

void HostApp::print_page(const std::string& window_label, const PdfDocumentInfo& info, Reply reply,
                         std::string destination) {
    Window* w = find_window(window_label);
    if (!w) {
        reply(Outcome::failure(print_failure_message("la fenêtre n'existe plus")));
        return;
    }
    // Started from the loop rather than inside the page's message: the
    // dialog runs a loop of its own, which must not nest in WebKit's call.
    struct Job {
        GObjectPtr<WebKitWebView> view;
        GObjectPtr<GtkWidget> window;
        PdfDocumentInfo info;
        Reply reply;
        std::string destination;
    };
    auto* job = new Job{GObjectPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref(w->view))),
                        GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref(w->window))), info,
                        std::move(reply), std::move(destination)};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            g_autoptr(WebKitPrintOperation) op = webkit_print_operation_new(job->view.get());
            Reply reply = job->reply;
            auto answer = [reply](const PrintEnd& end) {
                if (end.kind == PrintEnd::Kind::failed)
                    reply(Outcome::failure(print_failure_message(end.reason)));
                else
                    reply(Outcome::success(end.kind == PrintEnd::Kind::printed));
            };
            if (job->destination.empty())
                run_print(op, GTK_WINDOW(job->window.get()), job->info, answer);
            else
                run_print_to(op, job->destination, job->info, answer);
            return G_SOURCE_REMOVE;
        },
        job, +[](gpointer data) { delete static_cast<Job*>(data); });
}

void HostApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self) {
    g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
    webkit_application_info_set_name(info, "tamarel");
    webkit_application_info_set_version(info, kAppVersionMajor, kAppVersionMinor, kAppVersionPatch);
    webkit_automation_session_set_application_info(session, info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

WebKitWebView* HostApp::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
    auto* app = static_cast<HostApp*>(self);
    Window* main = app->find_window(kMainLabel);
    return main ? main->view : nullptr;
}

namespace {

// Test seam: WebDriver cannot reach the system's file chooser. Answers the
// variable's path (null when empty) and true, or false when it is not set.
// A chooser of several files answers the variable's lines as a list.
bool answer_from_environment(const Reply& reply, bool multiple = false) {
    const char* answer = std::getenv("TAMAREL_DIALOG_ANSWER");
    if (!answer) return false;
    if (!*answer) {
        reply(Outcome::success(Json()));
        return true;
    }
    if (!multiple) {
        reply(Outcome::success(Json(answer)));
        return true;
    }
    Json paths = Json::array();
    std::string text = answer;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) paths.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    reply(Outcome::success(paths));
    return true;
}

// The `filters` of the options: [{name, extensions}] as the chooser's filters.
void add_filters(GtkFileChooser* chooser, const Json& options) {
    if (!options.is_object() || !options.contains("filters") || !options["filters"].is_array())
        return;
    for (const auto& f : options["filters"]) {
        if (!f.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.value("name", std::string()).c_str());
        if (f.contains("extensions") && f["extensions"].is_array()) {
            for (const auto& ext : f["extensions"]) {
                if (!ext.is_string()) continue;
                // Photos often carry upper-case extensions (IMG_0001.JPG).
                std::string lower = ext.get<std::string>(), upper = lower;
                for (auto& c : lower) c = static_cast<char>(g_ascii_tolower(c));
                for (auto& c : upper) c = static_cast<char>(g_ascii_toupper(c));
                gtk_file_filter_add_pattern(filter, ("*." + lower).c_str());
                gtk_file_filter_add_pattern(filter, ("*." + upper).c_str());
            }
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

}  // namespace

void HostApp::open_dialog(const Json& options, const std::string& window_label, Reply reply) {
    bool directory = options.is_object() && options.value("directory", false);
    // Several files at once (a morning's photos); the answer is then a list.
    bool multiple = !directory && options.is_object() && options.value("multiple", false);
    if (answer_from_environment(reply, multiple)) return;
    Window* parent = find_window(window_label);
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        directory ? "Choisir un dossier" : "Choisir un fichier",
        parent ? GTK_WINDOW(parent->window) : nullptr,
        directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Ouvrir",
        "_Annuler");
    if (!directory) add_filters(GTK_FILE_CHOOSER(chooser), options);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
    // Where the files to choose usually are; a folder not made yet leaves
    // the chooser where it would open anyway.
    if (options.is_object() && options.contains("folder") && options["folder"].is_string()) {
        const std::string folder = options["folder"].get<std::string>();
        if (g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR))
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
    }
    run_chooser(chooser, std::move(reply));
}

void HostApp::save_dialog(const Json& options, const std::string& window_label, Reply reply) {
    if (answer_from_environment(reply)) return;
    Window* parent = find_window(window_label);
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "Enregistrer la sauvegarde", parent ? GTK_WINDOW(parent->window) : nullptr,
        GTK_FILE_CHOOSER_ACTION_SAVE, "_Enregistrer", "_Annuler");
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    if (options.is_object() && options.contains("defaultName") &&
        options["defaultName"].is_string())
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser),
                                          options["defaultName"].get<std::string>().c_str());
    add_filters(GTK_FILE_CHOOSER(chooser), options);
    run_chooser(chooser, std::move(reply));
}

void HostApp::run_chooser(GtkFileChooserNative* chooser, Reply reply) {
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // The signal owns the reply: it is freed with the handler, answered or not.
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
            Json result;
            if (response == GTK_RESPONSE_ACCEPT &&
                gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(dialog))) {
                GSList* paths = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                result = Json::array();
                for (GSList* p = paths; p; p = p->next)
                    result.push_back(static_cast<const char*>(p->data));
                g_slist_free_full(paths, g_free);
            } else if (response == GTK_RESPONSE_ACCEPT) {
                g_autofree char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
                if (path) result = path;
            }
            (*static_cast<Reply*>(data))(Outcome::success(result));
            g_object_unref(dialog);
        }),
        new Reply(std::move(reply)),
        +[](gpointer data, GClosure*) { delete static_cast<Reply*>(data); }, GConnectFlags(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace tamarel
