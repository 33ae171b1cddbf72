#pragma once

#include <cstdint>
#include <string>

#include "result.h"
#include "system_error.h"

namespace tamarel {

// An open file descriptor, closed with its owner.
class FileHandle {
  public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    ~FileHandle();

    int get() const { return fd_; }
    int release();

  private:
    int fd_ = -1;
};

// The description of a file that is too large to be read whole.
std::string too_large_text(std::uint64_t max_bytes);

// Opens `path` for reading when it names a regular file of at most
// `max_bytes`. The commands take whatever path a page names, and only a
// regular file has an end known beforehand: a FIFO would block the reader
// for ever and a device such as /dev/zero would never end.
Result<FileHandle> open_regular_file(const std::string& path, std::uint64_t max_bytes);

}  // namespace tamarel
