#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "arg_reader.h"
#include "outcome.h"

// The host's side of sorting a morning's photos: the files found in what the
// teacher chose, a thumbnail and a date for each, and the fingerprints of the
// pictures already in the data folder. The import itself is `copy_picture`.
//
// Contract with the sorting screen (dates are local times as ISO text without
// a zone, "2025-10-14T09:30:00"; hashes are SHA-256 in 64 upper-case hex digits):
//
// list_photos {paths: [absolute file or folder paths], limit?: N}
//   -> {photos: [{path, size, modified}], truncated, ignored, problems: [{path, problem}]}
//   Folders are walked with their sub-folders; links inside them and hidden
//   entries (a phone's ".thumbnails") are skipped. Regular files named .jpg,
//   .jpeg or .png in any letter case are kept, sorted by path and without
//   repeats; past `limit` (kMaxListedPhotos by default) only the first ones
//   are answered and `truncated` is true. `ignored` counts the other files
//   met. A chosen path or a sub-folder that cannot be read is named in
//   `problems` (the first 50) with the system's French text; the rest is
//   still answered. The walk stops after 200,000 entries (`truncated`).
//
// photo_thumbnail {path}
//   -> {path, thumbnail, width, height, date, dateSource, sha256, importSha256}
//   or {path, problem} when this one file cannot be shown or imported.
//   `thumbnail` is the absolute path of a small upright JPEG (at most
//   kThumbnailSide pixels a side, about 10 KB) in this process's own
//   temporary folder "$TMPDIR/tamarel-thumbs-XXXXXX",
//   to be shown through the asset scheme; it lives until the program ends.
//   `width` and `height` are the upright photo's size. `date` comes from the
//   EXIF DateTimeOriginal (`dateSource` "exif") else from the file's
//   modification time ("file"). `sha256` is the hash of the file's bytes;
//   `importSha256` is the hash of the very file `copy_picture` writes for it
//   (same extension), which is what the data folder holds once it is imported.
//   A problem is never a failed call: the screen shows it in the photo's place.
//   The problems: "Ce fichier n'est pas une image JPEG ou PNG.",
//   "Impossible de lire cette image : le fichier est endommagé ou incomplet."
//   (a truncated or damaged file), "Le contenu de ce fichier ne correspond pas
//   à son extension.", "Cette image est trop grande pour être importée.",
//   "Mémoire insuffisante pour traiter l'image." and the system's own texts
//   ("Fichier introuvable", "Permission refusée", ...).
//
// import_photo {src, dest, resize}
//   `copy_picture` itself (same arguments, answer and errors) on the photos'
//   two workers, so that a batch's imports use both cores. `dest` is
//   "<dataFolder>/pictures/<new UUID>.<the source's extension as written>"
//   and `resize` true, as the single import sends them.
//
// known_picture_hashes {dataFolder}
//   -> {hashes: {HASH: "pictures/NAME", ...}}
//   Every picture file of the data folder's pictures/ hashed; a missing
//   folder answers no hashes. A photo whose `sha256` or `importSha256` is
//   among them is already imported. Files unchanged since an earlier call
//   (same name, size and modification time) are not read again.

namespace tamarel {

// More photos than a teacher sorts in one sitting: a folder that holds more
// is a whole phone or disk chosen by mistake.
inline constexpr std::size_t kMaxListedPhotos = 2000;
// Longest side of a thumbnail: sharp enough on a 1366-pixel screen showing
// five or six in a row, and a few kilobytes each.
inline constexpr int kThumbnailSide = 320;

struct ListPhotosArgs {
    std::vector<std::string> paths;
    std::size_t limit = kMaxListedPhotos;

    static ListPhotosArgs read(ArgReader& reader);
};

Outcome list_photos(const ListPhotosArgs& args);

struct PhotoThumbnailArgs {
    std::string path;

    static PhotoThumbnailArgs read(ArgReader& reader);
};

Outcome photo_thumbnail(const PhotoThumbnailArgs& args);

struct KnownPictureHashesArgs {
    std::string data_folder;

    static KnownPictureHashesArgs read(ArgReader& reader);
};

Outcome known_picture_hashes(const KnownPictureHashesArgs& args);

// The SHA-256 of a file's bytes read from its start, as sha256_hex writes it.
Result<std::string> sha256_of_file(int fd);

// "YYYY:MM:DD HH:MM:SS" as EXIF writes it, turned into ISO text; none for
// an empty, zeroed or malformed value.
std::optional<std::string> exif_date_to_iso(const std::string& exif);

}  // namespace tamarel
