#pragma once

#include <webkit2/webkit2.h>

namespace tamarel {

// Start-up benchmark: once `view` has loaded, waits for its first frame with
// content in #app, prints "first-frame" and ends the main loop. The program
// and the benchmark's bare reference window stop on this same condition.
void report_first_frame_and_quit(WebKitWebView* view);

}  // namespace tamarel
