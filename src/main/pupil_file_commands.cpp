// A pupil's file for another school: its export and its reading.
#include "command_table.h"
#include "pupil_file.h"

namespace tamarel {

void register_pupil_file_commands(Dispatcher& d) {
    // Copies the database: on the serial queue, after every statement the
    // page sent before it, as a backup's export.
    d.add("export_pupil_file", RunMode::serial, export_pupil_file);
    // Reads the chosen file and writes only media files: beside the store.
    d.add("read_pupil_file", RunMode::task, read_pupil_file);
}

}  // namespace tamarel
