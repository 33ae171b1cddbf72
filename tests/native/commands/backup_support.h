#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace tamarel::testing {

// A database with the program's five tables, its schema version, and
// `classrooms` classrooms named "Classe 1", "Classe 2"...
void make_tamarel_database(const std::string& path, int classrooms = 2,
                           const std::string& version = "1");

// Runs `sql` on the database at `path`, created when missing.
void run_sql(const std::string& path, const std::string& sql);

// The first column of the rows of `sql` run on the database at `path`, as text.
std::vector<std::string> query_column(const std::string& path, const std::string& sql);

// A data folder as the program leaves it: database, settings and two pictures.
void make_data_folder(const std::filesystem::path& folder);

// Every file under `folder` (relative path -> bytes), links and folders
// named by a marker, to see that a folder stayed exactly as it was.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

// One entry of a zip written by a test.
struct ZipEntry {
    enum class Type { file, directory, symlink };
    std::string name;
    std::string content;  // a link's target for a symlink
    Type type = Type::file;
};
void write_zip(const std::string& path, const std::vector<ZipEntry>& entries);
// The names of a zip's entries, in their order in the archive, and their contents.
std::vector<ZipEntry> read_zip(const std::string& path);

// The bytes of a zip, edited in place to make the archives a careless tool or
// a hostile maker writes. Both find the entry by its name in the central
// directory and in its local header, and fail when it is not there.
// The uncompressed size its headers declare, the data left as it is.
void declare_size(std::string& zip, const std::string& name, std::uint32_t size);
// Another name of the same length, in bytes of any encoding, not flagged UTF-8.
void rename_entry(std::string& zip, const std::string& name, const std::string& raw_name);

std::string text_of(const std::string& path);
void write_text(const std::string& path, const std::string& text);

}  // namespace tamarel::testing
