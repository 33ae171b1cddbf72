#pragma once

#include <mutex>
#include <string>

#include "result.h"

namespace tamarel {

// A folder of this process's own in the system's temporary folder,
// "$TMPDIR/<prefix>XXXXXX": made when first needed, made again if someone
// removed it (or the temporary folder changed), and removed with everything
// in it when the program ends. A run cut short leaves it behind for the
// start-up sweep, which knows the prefixes the program uses.
class OwnTemporaryFolder {
  public:
    explicit OwnTemporaryFolder(std::string prefix) : prefix_(std::move(prefix)) {}
    OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
    OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;
    ~OwnTemporaryFolder() { remove(); }

    // The folder's absolute path; safe to call from several threads.
    Result<std::string> path();

  private:
    void remove();

    const std::string prefix_;
    std::mutex mutex_;
    std::string folder_;
    std::string parent_;
};

}  // namespace tamarel
