/*
 * Streams a zip through libarchive into a descriptor that the caller owns and that is not closed
 * here. The calls go in order: open(), then the entries one after another, then close(). The
 * library hands its output to write(), which stores a failing errno in `error_`; fault() prefers
 * that value to the library's own message, so a failed step reports the system's cause when there
 * is one.
 */
#include "zip_writer.h"

#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

#include "build_info.h"
#include "regular_file.h"
#include "result.h"
#include "system_error.h"

namespace tamarel::backup {

namespace {

// Bytes read per step, so the memory used does not grow with the size of a file.
constexpr std::size_t kChunk = 1 << 16;

}  // namespace

std::string archive_marker_text(int format) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    // A four-digit year gives 20 characters and the closing NUL, well within 32.
    char created[32];
    std::strftime(created, sizeof created, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return Json{{"format", format}, {"appVersion", kAppVersion}, {"created", created}}.dump();
}

// open() gives the library `this` as callback data, so the writer has to stay at one address,
// which the deleted copy operations ensure.
ZipWriter::ZipWriter(int fd) : fd_(fd), archive_(archive_write_new(), archive_write_free) {}

Failed ZipWriter::open() {
    archive* a = archive_.get();
    // A constructor cannot return a failure, so an allocation that failed there is reported here.
    if (!a) return Fault::from_errno(ENOMEM);
    if (archive_write_set_format_zip(a) != ARCHIVE_OK ||
        // Names in UTF-8, flagged so, whatever the locale of the process.
        archive_write_set_options(a, "zip:compression=deflate,zip:hdrcharset=UTF-8") !=
            ARCHIVE_OK ||
        // No padding after the end of the archive: a zip has no blocks.
        archive_write_set_bytes_in_last_block(a, 1) != ARCHIVE_OK ||
        archive_write_open2(a, this, nullptr, &ZipWriter::write, nullptr, nullptr) != ARCHIVE_OK)
        return fault();
    return std::nullopt;
}

Failed ZipWriter::add_text(const std::string& name, const std::string& text) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                   archive_entry_free);
    // The header is written before the data and states the size, so the size must be known first.
    fill(entry.get(), name, static_cast<la_int64_t>(text.size()), std::time(nullptr));
    if (archive_write_header(archive_.get(), entry.get()) != ARCHIVE_OK) return fault();
    if (!text.empty() && archive_write_data(archive_.get(), text.data(), text.size()) !=
                             static_cast<la_ssize_t>(text.size()))
        return fault();
    if (archive_write_finish_entry(archive_.get()) != ARCHIVE_OK) return fault();
    return std::nullopt;
}

Failed ZipWriter::add_file(const ZipSource& file) {
    // UINT64_MAX lifts the size limit; folders, FIFOs and devices are still refused.
    auto source = open_regular_file(file.source, UINT64_MAX);
    if (!source.ok()) return Fault{source.error() + " (" + file.name + ")"};
    struct stat info;
    // Asked of the open descriptor, not of the path, so size and time belong to the file being
    // read even if the path is replaced meanwhile.
    if (::fstat(source.value().get(), &info) != 0) return Fault::from_errno(errno);
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                   archive_entry_free);
    fill(entry.get(), file.name, info.st_size, info.st_mtime);
    if (archive_write_header(archive_.get(), entry.get()) != ARCHIVE_OK) return fault();
    std::vector<char> buffer(kChunk);
    // Reads no more than the size already declared: 150000 bytes go as 65536, 65536 and 18928.
    // What is appended to the file during the copy stays out of the entry.
    for (off_t left = info.st_size; left > 0;) {
        ssize_t n = ::read(source.value().get(), buffer.data(),
                           static_cast<std::size_t>(std::min<off_t>(left, kChunk)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fault::from_errno(errno);
        // The file shrank while it was read: the entry's size would lie.
        if (n == 0) return Fault{system_error_text(EIO) + " (" + file.name + ")"};
        if (archive_write_data(archive_.get(), buffer.data(), static_cast<std::size_t>(n)) != n)
            return fault();
        left -= n;
    }
    if (archive_write_finish_entry(archive_.get()) != ARCHIVE_OK) return fault();
    return std::nullopt;
}

Failed ZipWriter::close() {
    // Called explicitly because the deleter also ends the archive but drops the result, and a
    // failure in these last writes would go unnoticed.
    if (archive_write_close(archive_.get()) != ARCHIVE_OK) return fault();
    return std::nullopt;
}

la_ssize_t ZipWriter::write(archive* a, void* self, const void* buffer, std::size_t length) {
    auto* writer = static_cast<ZipWriter*>(self);
    // A system write may take only part of the buffer, so the loop goes on from `done` until
    // everything is out, and the library is told the full length.
    for (std::size_t done = 0; done < length;) {
        ssize_t n = ::write(writer->fd_, static_cast<const char*>(buffer) + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Stored first, since the calls that follow may change errno.
            writer->error_ = errno;
            archive_set_error(a, errno, "%s", system_error_text(errno).c_str());
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<la_ssize_t>(length);
}

// Each entry is a plain file with mode 0644, whatever the permissions of its source. The UTF-8
// setter matches the header charset chosen in open().
void ZipWriter::fill(archive_entry* entry, const std::string& name, la_int64_t size,
                     std::time_t modified) {
    archive_entry_set_pathname_utf8(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, size);
    archive_entry_set_mtime(entry, modified, 0);
}

Fault ZipWriter::fault() const {
    // Never reset to 0: after a failed write, later failures of this writer report a system error
    // too, not the library's text.
    if (error_) return Fault::from_errno(error_);
    const char* text = archive_error_string(archive_.get());
    return Fault{text ? text : system_error_text(EIO)};
}

}  // namespace tamarel::backup
