#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "regular_file.h"
#include "result.h"

namespace tamarel {

// Where the running instance keeps its lock and socket, as a path without
// extension: in the user's runtime directory when the session has one
// (private, emptied at logout), else in the configuration directory. The
// name follows the configuration directory, so that programs given other
// homes (the tests, the benchmarks) never meet. No D-Bus session bus is
// needed, which test machines and some desktops do not have.
std::string instance_base();

// One running program per user. The first start holds a lock on a file for
// the life of the process and listens on a local socket beside it; a later
// start finds the lock taken and asks, through the socket, that the running
// window be shown. The kernel drops the lock when the holder ends, however
// it ends, so a crash never leaves a start refused.
class SingleInstance {
  public:
    enum class Claim {
        owned,      // this process is the instance
        presented,  // another one is, and has shown its window
        taken,      // another one is, and did not answer
    };

    explicit SingleInstance(std::string base);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock, or says that another process holds it (`taken`). A
    // start made by the holder itself (its relaunch after a restore or a data
    // move, which begins while the old one is still ending) waits up to
    // `patience` for it; any other start is answered at once. Fails when the
    // lock file cannot be made or locked.
    Result<Claim> claim(std::chrono::milliseconds patience);

    // The whole decision at start: takes the lock, or has the holder show its
    // window. A holder that does not answer may be ending (its last window
    // just closed): for up to `patience` this start waits to take its place.
    Result<Claim> claim_or_present(const std::string& startup_id,
                                   std::chrono::milliseconds patience);

    // Owner only: opens the socket on which later starts ask for the window.
    // Answers the descriptor to watch for them.
    Result<int> listen();

    // Owner only, when the socket is readable: takes one request and answers
    // it. Gives the requester's startup-notification id (maybe empty), or
    // nothing when the connection was not a request of ours.
    std::optional<std::string> take_request();

  private:
    std::string base_;
    FileHandle lock_;
    FileHandle socket_;
};

// A later start: asks the instance owning `base` to show its window, passing
// `startup_id` so the desktop lets it come to the front. Fails when nobody
// listens or no answer comes within `answer_wait`.
Status ask_to_present(const std::string& base, const std::string& startup_id,
                      std::chrono::milliseconds answer_wait);

}  // namespace tamarel
