#pragma once

#include <functional>

namespace tamarel {

// The one path from any thread to the GTK thread. Runs `work` at once when
// called on the main thread while its loop runs, else queues it there.
void run_on_main(std::function<void()> work);

// True on the thread that owns the default main context (the GTK thread).
bool on_main_thread();

}  // namespace tamarel
