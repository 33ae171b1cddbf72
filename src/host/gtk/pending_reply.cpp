/*
 * Carries one page call's answer to WebKit. The two pointers are set and cleared together, and a
 * null reply_ means the answer was given or moved away. Replacing or destroying a holder goes
 * through settle, which answers in place on the GTK thread and otherwise posts the pointers there.
 */
#include "pending_reply.h"

#include <utility>

#include "compact_json.h"
#include "main_thread.h"

namespace tamarel {

namespace {

// Answers a call and drops the references taken for it.
void finish(WebKitScriptMessageReply* reply, JSCContext* js, const Outcome& outcome) {
    if (outcome.ok()) {
        g_autoptr(JSCValue) value =
            jsc_value_new_from_json(js, compact_json(outcome.value()).c_str());
        webkit_script_message_reply_return_value(reply, value);
    } else {
        webkit_script_message_reply_return_error_message(reply, outcome.error().c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
}

}  // namespace

PendingReply::PendingReply(WebKitScriptMessageReply* reply, JSCContext* js)
    : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}

PendingReply::PendingReply(PendingReply&& other) noexcept
    : reply_(std::exchange(other.reply_, nullptr)), js_(std::exchange(other.js_, nullptr)) {}

PendingReply& PendingReply::operator=(PendingReply&& other) noexcept {
    // Self-assignment would otherwise reject the very call being kept.
    if (this != &other) {
        // Overwriting the pointers first would leak them and leave the earlier call's Promise
        // pending.
        settle(Outcome::failure("the command was replaced before it answered"));
        reply_ = std::exchange(other.reply_, nullptr);
        js_ = std::exchange(other.js_, nullptr);
    }
    return *this;
}

PendingReply::~PendingReply() { settle(Outcome::failure("the command ended without an answer")); }

void PendingReply::answer(const Outcome& outcome) {
    if (!reply_) return;
    // Both members are null before finish runs, so a repeated answer stops at the check above.
    finish(std::exchange(reply_, nullptr), std::exchange(js_, nullptr), outcome);
}

// Posted work captures the bare pointers, not this object, which may be gone when it runs.
void PendingReply::settle(const Outcome& outcome) {
    if (!reply_) return;
    if (on_main_thread()) {
        answer(outcome);
        return;
    }
    // WebKit's objects belong to the GTK thread: hand them back there.
    run_on_main([reply = std::exchange(reply_, nullptr), js = std::exchange(js_, nullptr),
                 outcome] { finish(reply, js, outcome); });
}

}  // namespace tamarel
