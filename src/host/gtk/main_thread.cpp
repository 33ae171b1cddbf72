/*
 * Hands a heap-held callable to GLib's default main context, whose destroy notify frees it after
 * its single run.
 */
#include "main_thread.h"

#include <glib.h>

namespace tamarel {

namespace {

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    // Any other return would run the work again.
    return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_on_main(std::function<void()> work) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once,
                               new std::function<void()>(std::move(work)), destroy_work);
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace tamarel
