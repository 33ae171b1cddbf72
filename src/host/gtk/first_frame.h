#pragma once

#include <webkit2/webkit2.h>

namespace tamarel {

// Start-up benchmark: once `view` has loaded, waits until an element matches
// `selector` and two frames have been drawn, then prints "first-frame"
// followed by the page's own timing as one JSON object (its Performance
// marks, navigation, paint and resource times, in milliseconds from the
// navigation's start, and that start as `timeOrigin`, in milliseconds since
// the epoch). Ends the main loop unless `quit` is false. The program and the
// benchmark's bare reference window report on this same condition.
void report_first_frame(WebKitWebView* view, const char* selector, bool quit);

}  // namespace tamarel
