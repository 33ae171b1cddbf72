// The backups: the automatic one of each day, the export to one zip, and the
// checked restoration of either.
#include "backup_daily.h"
#include "backup_export.h"
#include "backup_restore.h"
#include "command_table.h"

namespace tamarel {

void register_backup_commands(Dispatcher& d, const HostHooks& hooks) {
    // On the serial queue, like the store's calls: no statement writes to
    // the database while it is copied, and the bridge has no busy timeout
    // that would wait for the copy's read lock.
    d.add("backup_daily", RunMode::serial, backup_daily);
    d.add("export_backup", RunMode::serial, [emit = hooks.emit](const ExportBackupArgs& a) {
        return export_backup(a, [&](std::size_t done, std::size_t total) {
            if (emit) emit("backup-progress", Json{{"done", done}, {"total", total}}, a.window);
        });
    });
    // Copies the database while the page waits to change its schema: after
    // every statement the page sent before it.
    d.add("keep_database_before_upgrade", RunMode::serial, keep_database_before_upgrade);
    // Reads only the chosen file and a folder of its own: beside the store.
    d.add("check_backup", RunMode::task, check_backup);
    // Replaces the database file: after every call the page sent before it.
    d.add("restore_backup", RunMode::serial,
          [](const RestoreBackupArgs& a) { return restore_backup(a); });
}

}  // namespace tamarel
