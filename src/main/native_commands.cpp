// The native commands: argument parsing here, the work in src/commands.
#include "command_table.h"
#include "data_folder_move.h"
#include "picture_import.h"
#include "pictures_list.h"
#include "reveal.h"
#include "sha256_hash.h"

namespace tamarel {

void register_native_commands(Dispatcher& dispatcher, const HostHooks& hooks) {
    dispatcher.add<CopyPictureArgs>(
        "copy_picture", RunMode::at_once,
        [](ArgReader& r) {
            CopyPictureArgs a;
            a.src = r.text("src");
            a.dest = r.text("dest");
            a.resize = r.boolean("resize");
            return a;
        },
        [](const CopyPictureArgs& a, const CallContext&) { return copy_picture(a); });

    dispatcher.add<MoveDataArgs>(
        "move_data", RunMode::at_once,
        [](ArgReader& r) {
            MoveDataArgs a;
            a.src_folder = r.text("srcFolder");
            a.target_folder = r.text("targetFolder");
            return a;
        },
        [](const MoveDataArgs& a, const CallContext&) { return move_data(a); });

    dispatcher.add<ShowInFolderArgs>(
        "show_in_folder", RunMode::at_once,
        [](ArgReader& r) { return ShowInFolderArgs{r.text("path")}; },
        [](const ShowInFolderArgs& a, const CallContext&) { return show_in_folder(a); });

    dispatcher.add<Sha256Args>(
        "get_sha256_hash", RunMode::at_once,
        [](ArgReader& r) { return Sha256Args{r.text("strToHash")}; },
        [](const Sha256Args& a, const CallContext&) { return get_sha256_hash(a); });

    dispatcher.add<PicturesListArgs>(
        "get_all_pictures", RunMode::at_once,
        [](ArgReader& r) { return PicturesListArgs{r.text("picturesPath")}; },
        [](const PicturesListArgs& a, const CallContext&) { return get_all_pictures(a); });

    // The host creates the window on its main thread and says when one is
    // already open; the answer is null either way it succeeds.
    auto open_print_window = hooks.open_print_window;
    dispatcher.add<NoArgs>("print_notebook", RunMode::task, no_args,
                           [open_print_window](const NoArgs&, const CallContext&) {
                               if (!open_print_window)
                                   return Outcome::failure("the print window needs a display");
                               Outcome opened = open_print_window();
                               if (!opened.ok()) return opened;
                               return Outcome::success(nullptr);
                           });
}

}  // namespace tamarel
