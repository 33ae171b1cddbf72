/*
 * Times a page's first visible content from inside the page and prints the result as one line on
 * standard output. The script looks for the selector every 5 ms, then waits for two animation
 * frames, because the second one starting shows that the first was drawn. The call itself returns
 * at once; the callback prints later from the main loop, which must therefore be running.
 */
#include "first_frame.h"

#include <gtk/gtk.h>

#include <string>

#include "stdout_line.h"

namespace tamarel {

namespace {

// Only what WebKit records itself, plus the page's own marks: nothing here
// changes what the page does before its first frame.
const char kScript[] = R"(
let found = 0;
let firstFrame = 0;
let fontsReady = 0;
document.fonts.ready.then(() => (fontsReady = performance.now()));
await new Promise((done) => {
  const tick = () => {
    if (!document.querySelector(selector)) return setTimeout(tick, 5);
    found = performance.now();
    requestAnimationFrame(() => {
      // The frame holding the element is being drawn; the next one starts once it is shown.
      firstFrame = performance.now();
      requestAnimationFrame(done);
    });
  };
  tick();
});
const times = { found, firstFrame, frame: performance.now(), timeOrigin: performance.timeOrigin };
if (fontsReady) times.fontsReady = fontsReady;
for (const e of performance.getEntriesByType('mark')) times[e.name] = e.startTime;
for (const e of performance.getEntriesByType('paint')) times['paint:' + e.name] = e.startTime;
const nav = performance.getEntriesByType('navigation')[0];
if (nav) {
  times['navigation:responseEnd'] = nav.responseEnd;
  times['navigation:domInteractive'] = nav.domInteractive;
  times['navigation:domContentLoaded'] = nav.domContentLoadedEventEnd;
}
for (const e of performance.getEntriesByType('resource'))
  times['resource:' + e.name.replace(/^.*\//, '')] = e.responseEnd;
return JSON.stringify(times);
)";

}  // namespace

void report_first_frame(WebKitWebView* view, const char* selector, bool quit) {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    // The key becomes a variable of the script, so a selector such as `#app > *` needs no quoting;
    // the variant keeps its own copy of the text.
    g_variant_dict_insert(&arguments, "selector", "s", selector);
    webkit_web_view_call_async_javascript_function(
        view, kScript, -1, g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer quit) {
            g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, nullptr);
            // A script that throws, for instance on a malformed selector, yields no value, and the
            // line then reads "first-frame {}".
            g_autofree char* times =
                value && jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
            write_stdout_line(std::string("first-frame ") + (times ? times : "{}"));
            // The flag travels inside the pointer itself, so there is nothing to free.
            if (GPOINTER_TO_INT(quit)) gtk_main_quit();
        },
        GINT_TO_POINTER(quit ? 1 : 0));
}

}  // namespace tamarel
