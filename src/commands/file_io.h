#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "regular_file.h"
#include "result.h"

namespace tamarel {

// A buffered stream over a descriptor, closed with its owner.
class FileStream {
  public:
    FileStream() = default;
    explicit FileStream(std::FILE* stream) : stream_(stream) {}
    FileStream(FileStream&& other) noexcept : stream_(other.stream_) { other.stream_ = nullptr; }
    FileStream& operator=(FileStream&&) = delete;
    ~FileStream();

    std::FILE* get() const { return stream_; }

  private:
    std::FILE* stream_ = nullptr;
};

// A buffered stream taking over an opened file's descriptor.
Result<FileStream> stream_of(FileHandle file);

// Copies everything from the current position of `from` to `to`, in the kernel when it can.
Status copy_contents(int from, int to);

// A file written beside its destination and renamed over it only once it is
// complete, so that a failure or a crash never leaves half a file under the
// destination's name. Dropped without commit(), it disappears.
class StagedFile {
  public:
    static Result<StagedFile> create(const std::string& destination);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile();

    int fd() const { return fd_; }
    // A stream over the same file; opened on first use and flushed by commit().
    std::FILE* stream();

    // Gives the file these permission bits instead of the usual ones.
    Status set_permissions(mode_t mode);
    // Flushes, syncs, closes and renames over the destination.
    Status commit();

  private:
    StagedFile(std::string destination, std::string temporary, int fd)
        : destination_(std::move(destination)), temporary_(std::move(temporary)), fd_(fd) {}
    void discard();

    std::string destination_;
    std::string temporary_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
};

}  // namespace tamarel
