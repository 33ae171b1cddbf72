/*
 * Checks how a local file is turned into a status, a content type and a body. sniff_content_type
 * is tested alone, with a table of first bytes and paths. read_local_file is tested on real files
 * in the HostTest folder, then with a table of packed files that stands in when the disk has no
 * such file. That last test builds its own table by compressing a small picture with Brotli.
 */
#include "local_files.h"

#include <brotli/encode.h>
#include <sys/stat.h>

#include "app_paths.h"
#include "host_test_support.h"

namespace tamarel::testing {
namespace {

namespace fs = std::filesystem;
using LocalFiles = HostTest;

TEST(ContentSniffing, FirstBytesThenExtension) {
    struct Case {
        const char* label;
        std::string head;
        const char* path;
        const char* type;
    };
    // Where bytes and extension disagree, the bytes win; the extension decides when they say
    // nothing, whatever its case. Heads with a zero byte that matters are built with an explicit
    // length, since a plain literal stops at its first zero: the first jpeg head is only four
    // bytes long. The heic literal is split after \x18 because the f of ftyp would be read as
    // another hex digit.
    const Case cases[] = {
        {"jpeg named png", "\xFF\xD8\xFF\xE0\x00\x10JFIF", "/p/x.png", "image/jpeg"},
        {"png without extension", "\x89PNG\r\n\x1A\n\0\0", "/p/x", "image/png"},
        {"gif", "GIF89a....", "/p/x.bin", "image/gif"},
        {"webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "/p/x", "image/webp"},
        {"riff that is not webp", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), "/p/x", "audio/wav"},
        {"pdf", "%PDF-1.7\n", "/p/x.jpg", "application/pdf"},
        {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "/p/x", "image/svg+xml"},
        {"svg after xml prolog", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<svg/>", "/p/x",
         "image/svg+xml"},
        {"plain xml", "<?xml version=\"1.0\"?><root/>", "/p/x", "application/xml"},
        {"heic",
         std::string("\0\0\0\x18"
                     "ftypheic",
                     12),
         "/p/x", "image/heic"},
        {"unknown bytes, known extension", "hello", "/p/x.JPEG", "image/jpeg"},
        {"unknown bytes, unknown extension", "hello", "/p/x.xyz", "application/octet-stream"},
        {"empty file", "", "/p/x.png", "image/png"},
        // Local files never run as pages or scripts.
        {"html file", "<!DOCTYPE html><script>x</script>", "/p/x.html", "application/octet-stream"},
        {"script file", "alert(1)", "/p/x.js", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(sniff_content_type(c.head, c.path), c.type);
    }
}

TEST_F(LocalFiles, ServesBytesOfPathsWithBlanksAndAccents) {
    const fs::path folder = root_ / "Mes données" / "pictures";
    fs::create_directories(folder);
    // The body of 3007 bytes holds a long run of zeros before its end, so reading it as a C string
    // would cut it after four bytes.
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE1", 4) + std::string(3000, '\0') + "end";
    write_bytes(folder / "dessin d'élève 1.jpg", jpeg);
    ServedFile served = read_local_file((folder / "dessin d'élève 1.jpg").string());
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.content_type, "image/jpeg");
    EXPECT_EQ(served.body, jpeg);
}

TEST_F(LocalFiles, MissingFoldersRelativePathsAndOtherThanRegularFilesAre404) {
    fs::create_directories(root_ / "folder");
    // A FIFO would block the window's thread for ever, /dev/zero never end.
    const fs::path fifo = root_ / "pipe.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // These are a missing file, a folder, a relative path, an empty path, a FIFO and a device. All
    // must give the same status, without blocking.
    for (std::string path :
         {(root_ / "missing.jpg").string(), (root_ / "folder").string(),
          std::string("relative.jpg"), std::string(), fifo.string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        ServedFile served = read_local_file(path);
        EXPECT_EQ(served.status, 404);
        // Even a 404 carries some text as its body.
        EXPECT_FALSE(served.body.empty());
    }
}

TEST_F(LocalFiles, ResourcePicturesComeFromTheBuiltinFilesWhenNotOnDisk) {
    // The literal is split because the c of "cover" would otherwise be read as part of the hex
    // escape before it.
    const std::string picture =
        "\xFF\xD8\xFF"
        "cover";
    std::string packed(BrotliEncoderMaxCompressedSize(picture.size()) + 16, '\0');
    // Goes in as the room available and comes out as the number of bytes written, so the table
    // entry must be built after the compression.
    std::size_t size = packed.size();
    ASSERT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                      BROTLI_MODE_GENERIC, picture.size(),
                                      reinterpret_cast<const std::uint8_t*>(picture.data()), &size,
                                      reinterpret_cast<std::uint8_t*>(packed.data())));
    const EmbeddedFile entries[] = {{"/classroom.jpg", 0, static_cast<std::uint32_t>(size),
                                     static_cast<std::uint32_t>(picture.size())}};
    // The table is made from pointers to entries and packed, so both must stay alive while it is
    // used.
    const EmbeddedTable table{entries, 1, reinterpret_cast<const unsigned char*>(packed.data())};

    // Where the print page's resource name "../public/classroom.jpg" resolves.
    Outcome resolved =
        call("resolvePath", {{"path", "../public/classroom.jpg"}, {"directory", 17}});
    ASSERT_TRUE(resolved.ok());
    // The file is not on disk, so a success below can only come from the table.
    const std::string path = resolved.value();
    ServedFile served = read_local_file(path, &table);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.content_type, "image/jpeg");
    EXPECT_EQ(served.body, picture);

    // Without the table, or outside that folder, nothing is invented.
    EXPECT_EQ(read_local_file(path).status, 404);
    // In the resolved path the leading ".." of the resource name appears as the folder _up_. Of
    // the three paths built here, two end in the name of the packed picture, one climbing out of
    // public and one lying outside it; the name alone must not be enough.
    const std::string public_dir = app_paths().resource_dir + "/_up_/public";
    for (std::string other : {public_dir + "/missing.jpg", public_dir + "/../classroom.jpg",
                              app_paths().resource_dir + "/classroom.jpg"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(read_local_file(other, &table).status, 404);
    }
}

}  // namespace
}  // namespace tamarel::testing
