#pragma once

#include <optional>
#include <string>

#include "arg_reader.h"
#include "outcome.h"

namespace tamarel {

// The file that takes one pupil, all his school years, to another school's
// program: a zip holding a marker ("tamarel-eleve.json"), a copy of the
// database reduced to this child's rows (his classrooms and their trees, his
// rows and his results, nobody else's), and the pictures and sound notes
// those rows name.
inline constexpr const char* kPupilFileMarker = "tamarel-eleve.json";
inline constexpr int kPupilFileFormat = 1;

struct ExportPupilFileArgs {
    std::string data_folder;
    // Any of the child's rows: every row of the same child goes in the file.
    std::string student;
    std::string destination;

    static ExportPupilFileArgs read(ArgReader& reader);
};

// Writes the pupil's file at `destination`, staged beside it under a
// temporary name and renamed onto it whole, so that on any failure the
// destination is left as it was. Answers true.
Outcome export_pupil_file(const ExportPupilFileArgs& args);

struct ReadPupilFileArgs {
    std::string path;
    // Where the pictures and sound notes go; none to check the file only.
    std::optional<std::string> data_folder;

    static ReadPupilFileArgs read(ArgReader& reader);
};

// Checks a pupil's file as a backup is checked (the zip's entries, their
// names and sizes, the whole archive readable, the marker, the database's
// integrity, schema objects and version) and that it holds one child only,
// then answers his rows: {classrooms, classroomSkills, students,
// studentSkills}, each an array of the table's rows. Given a data folder,
// the pictures and sound notes his rows name that the folder lacks are moved
// into it, once every check passed; the ones it has are kept. Fails with a
// French text naming the problem, having written nothing.
Outcome read_pupil_file(const ReadPupilFileArgs& args);

}  // namespace tamarel
