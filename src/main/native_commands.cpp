// The native commands; each argument struct reads itself beside its command.
#include "command_table.h"
#include "data_folder_move.h"
#include "photo_batch.h"
#include "picture_import.h"
#include "pictures_list.h"
#include "print_pictures.h"
#include "reveal.h"
#include "sha256_hash.h"

namespace tamarel {

void register_native_commands(Dispatcher& d) {
    // Decoding a photograph takes a while: off the window's thread, and off
    // the store's queue, so that the page's data never waits behind it.
    d.add("copy_picture", RunMode::pictures, copy_picture);
    // A batch of photos sorted at once: the same import, two at a time.
    d.add("import_photo", RunMode::photos, copy_picture);
    d.add("photo_thumbnail", RunMode::photos, photo_thumbnail);
    // A booklet's pictures reduced to their printed size, two at a time.
    d.add("print_picture", RunMode::photos, print_picture);
    // Walking a folder tree and hashing the data folder's pictures read the
    // disk: off the window's thread, ahead of any thumbnail.
    d.add("list_photos", RunMode::task, list_photos);
    d.add("known_picture_hashes", RunMode::task, known_picture_hashes);
    // A copy to another disk can take long: off the window's thread.
    // On the serial queue, a settings write sent before the move lands in
    // the file that is moved, never beside it in the folder left behind.
    d.add("move_data", RunMode::serial, move_data);
    d.add("inspect_data_folder", RunMode::task, inspect_data_folder);
    d.add("show_in_folder", RunMode::at_once, show_in_folder);
    d.add("get_sha256_hash", RunMode::at_once, get_sha256_hash);
    d.add("get_all_pictures", RunMode::at_once, get_all_pictures);
}

}  // namespace tamarel
