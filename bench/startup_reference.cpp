// The reference for the start-up benchmark: a bare WebKitGTK window loading a
// trivial page from a custom scheme, stopping at its first frame on the same
// condition as `tamarel` under TAMAREL_BENCH_FIRST_FRAME.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

#include "first_frame.h"

namespace {

const char kPage[] =
    "<!DOCTYPE html><html><head><title>Bench</title></head>"
    "<body><div id=\"app\"><p>Bonjour</p></div></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
    webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
    g_object_unref(stream);
}

// With "--stay" the window stays open after its first frame, for the memory
// benchmark to read its processes.
bool stay = false;

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) tamarel::report_first_frame(view, "#app > *", !stay);
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) return 1;
    stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 800);
    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_window_maximize(GTK_WINDOW(window));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, "bench://localhost/");
    gtk_main();
    return 0;
}
