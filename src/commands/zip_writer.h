#pragma once

#include <archive.h>

#include <ctime>
#include <memory>
#include <string>

#include "backup_files.h"

namespace tamarel::backup {

// The marker both of our archives start with: what they are (`format`, each
// kind its own), the version that wrote them and when, in UTC.
std::string archive_marker_text(int format);

// One file of an archive: its name there and the file it is read from.
struct ZipSource {
    std::string name;
    std::string source;
};

// Writes a zip through the descriptor of a temporary file. Writing through
// our own callback keeps the system's error, which tells a full disk apart.
class ZipWriter {
  public:
    explicit ZipWriter(int fd);
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    Failed open();
    Failed add_text(const std::string& name, const std::string& text);
    Failed add_file(const ZipSource& file);
    // Writes the central directory; the archive is whole only after this.
    Failed close();

  private:
    static la_ssize_t write(archive* a, void* self, const void* buffer, std::size_t length);
    static void fill(archive_entry* entry, const std::string& name, la_int64_t size,
                     std::time_t modified);
    Fault fault() const;

    int fd_;
    int error_ = 0;
    std::unique_ptr<archive, int (*)(archive*)> archive_;
};

}  // namespace tamarel::backup
