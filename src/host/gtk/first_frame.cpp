#include "first_frame.h"

#include <gtk/gtk.h>

#include "stdout_line.h"

namespace tamarel {

void report_first_frame_and_quit(WebKitWebView* view) {
    const char* script =
        "await new Promise(r => { const tick = () => "
        "document.querySelector('#app')?.childElementCount"
        " ? requestAnimationFrame(() => requestAnimationFrame(r)) : setTimeout(tick, 5); tick(); "
        "});"
        " return 1;";
    webkit_web_view_call_async_javascript_function(
        view, script, -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer) {
            g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, nullptr);
            write_stdout_line("first-frame");
            gtk_main_quit();
        },
        nullptr);
}

}  // namespace tamarel
