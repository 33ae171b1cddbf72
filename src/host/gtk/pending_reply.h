#pragma once

#include <webkit2/webkit2.h>

#include "outcome.h"

namespace tamarel {

// An answer owed to one page call. It holds its own references to WebKit's
// reply and to the page's script context, and is move-only so that exactly
// one holder answers. Dropped unanswered (a command that lost its reply), it
// rejects the call so the page's Promise still settles; either way the
// references are released on the GTK thread, wherever the last holder was.
class PendingReply {
  public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* js);
    PendingReply(PendingReply&& other) noexcept;
    PendingReply& operator=(PendingReply&& other) noexcept;
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply();

    // Answers the page and releases the references. GTK thread only; a
    // second answer is ignored.
    void answer(const Outcome& outcome);

  private:
    void settle(const Outcome& outcome);

    WebKitScriptMessageReply* reply_ = nullptr;
    JSCContext* js_ = nullptr;
};

}  // namespace tamarel
