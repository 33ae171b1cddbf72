/*
 * Runs serve_builtin on small in-memory tables of brotli streams, and builtin_content_type on a
 * list of paths. A FakeTable owns the paths, entries and blob, while the EmbeddedTable it hands
 * out only points into them, so it must outlive every use of that table. The tests follow a path
 * from lookup to fallback, then look at the policy text put into HTML pages, the 404 when there is
 * no start page and the 500 when an entry's recorded sizes do not fit its stream.
 */
#include "builtin_assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamarel {
namespace {

// A small table built like the program's own: sorted paths, one blob of
// brotli streams.
class FakeTable {
  public:
    using Files = std::vector<std::pair<std::string, std::string>>;
    // Packs each file as a brotli stream of its own and appends it to the blob. The entry keeps
    // where the stream starts, its packed size and its original size.
    explicit FakeTable(Files files) {
        std::sort(files.begin(), files.end());
        for (auto& [path, content] : files) {
            std::string packed(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
            // Goes in as the room available and comes out as the length written; only that much of
            // the buffer is appended.
            std::size_t size = packed.size();
            EXPECT_TRUE(BrotliEncoderCompress(
                BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                reinterpret_cast<std::uint8_t*>(packed.data())));
            paths_.push_back(path);
            // The offset is the blob's length before this stream is added. The path stays null
            // until all the strings are in place.
            entries_.push_back({nullptr, static_cast<std::uint32_t>(blob_.size()),
                                static_cast<std::uint32_t>(size),
                                static_cast<std::uint32_t>(content.size())});
            blob_.append(packed.data(), size);
        }
        // Done after the last push_back, because growing paths_ moves the strings, and a short
        // text held inside its string object moves with it. A copied FakeTable would still point
        // at the original's strings.
        for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].path = paths_[i].c_str();
    }
    // Counts in sorted path order, not in the order the files were given.
    EmbeddedFile& entry(std::size_t i) { return entries_[i]; }
    EmbeddedTable table() const {
        return {entries_.data(), entries_.size(),
                reinterpret_cast<const unsigned char*>(blob_.data())};
    }

  private:
    std::vector<std::string> paths_;
    std::vector<EmbeddedFile> entries_;
    std::string blob_;
};

const std::string kMainPage =
    "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"__TAMAREL_CSP__\" />"
    "</head><body>main</body></html>";

FakeTable site() {
    // The font is given with its length because it holds a NUL, where a plain literal would end.
    // The script carries the placeholder too, so that a replacement outside HTML would show.
    return FakeTable(FakeTable::Files{
        {"/index.html", kMainPage},
        {"/src-print/index.html", "<meta content=\"__TAMAREL_CSP__\">print"},
        {"/assets/main-fQtcaKm4.js", "console.log('__TAMAREL_CSP__')"},
        {"/assets/main-fQtcaKm4.css", "body{}"},
        {"/assets/roboto.woff2", std::string("wOF2\0\x01", 6)},
        {"/classroom.jpg", "\xFF\xD8\xFFjpeg"},
        {"/about.html", "<p>about</p>"},
        {"/empty.txt", ""},
    });
}

TEST(BuiltinAssets, LookupAndFallbacks) {
    FakeTable files = site();
    struct Case {
        const char* path;
        const char* body_contains;
        const char* type;
    };
    // A path that matches nothing gets the start page with status 200 and type text/html, even
    // `/assets/missing.js`, so the status alone does not tell that a file is missing.
    const Case cases[] = {
        {"/assets/main-fQtcaKm4.js", "console.log", "text/javascript"},
        {"/assets/main-fQtcaKm4.css", "body{}", "text/css"},
        {"/assets/roboto.woff2", "wOF2", "font/woff2"},
        {"/classroom.jpg", "jpeg", "image/jpeg"},
        {"/about", "<p>about</p>", "text/html"},  // path + ".html"
        {"/src-print", "print", "text/html"},     // path + "/index.html"
        {"/src-print/", "print", "text/html"},
        {"/src-print/index.html", "print", "text/html"},
        {"/", "main", "text/html"},
        {"", "main", "text/html"},
        {"/4f1c8a52-9d7e-4b1e-a1f0-3c2d9e8b7a61", "main", "text/html"},  // a route reload
        {"/classroom/4f1c8a52/student", "main", "text/html"},
        {"/assets/missing.js", "main", "text/html"},
        {"/../index.html", "main", "text/html"},
        {"index.html", "main", "text/html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ServedFile served = serve_builtin(files.table(), c.path);
        EXPECT_EQ(served.status, 200);
        EXPECT_EQ(served.content_type, c.type);
        EXPECT_NE(served.body.find(c.body_contains), std::string::npos) << served.body;
    }
    // An empty file is a hit with an empty body, not a miss that falls back to the start page.
    ServedFile empty = serve_builtin(files.table(), "/empty.txt");
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body, "");
}

TEST(BuiltinAssets, PolicyReplacesThePlaceholderOfHtmlPagesOnly) {
    FakeTable files = site();
    std::string page = serve_builtin(files.table(), "/index.html").body;
    EXPECT_EQ(page.find("__TAMAREL_CSP__"), std::string::npos);
    // The surrounding double quotes are part of the search, so the policy must fill the attribute
    // exactly.
    EXPECT_NE(page.find("content=\"default-src 'self'; img-src 'self' asset: "
                        "https://asset.localhost; style-src 'self' 'unsafe-inline'; "
                        "connect-src 'self' asset:; media-src 'self' blob:\""),
              std::string::npos)
        << page;
    EXPECT_EQ(serve_builtin(files.table(), "/assets/main-fQtcaKm4.js").body,
              "console.log('__TAMAREL_CSP__')");
}

TEST(BuiltinAssets, MissingStartPageIs404) {
    FakeTable files(FakeTable::Files{{"/assets/a.js", "a"}});
    EXPECT_EQ(serve_builtin(files.table(), "/assets/a.js").status, 200);
    // An exact hit works without /index.html; an unknown route needs it as the fallback.
    ServedFile served = serve_builtin(files.table(), "/route");
    EXPECT_EQ(served.status, 404);
    FakeTable none(FakeTable::Files{});
    EXPECT_EQ(serve_builtin(none.table(), "/").status, 404);
}

TEST(BuiltinAssets, DamagedEntriesAreRefusedNotServedHalfway) {
    const std::string script(5000, 'x');
    struct Case {
        const char* label;
        std::uint32_t compressed_delta;
        std::uint32_t original_delta;
    };
    // The deltas are unsigned, so adding -1 wraps round and subtracts one: a recorded size of 5000
    // becomes 4999.
    for (const auto& c : {Case{"recorded size too large", 0, 1},
                          Case{"recorded size too small", 0, static_cast<std::uint32_t>(-1)},
                          Case{"stream cut short", static_cast<std::uint32_t>(-2), 0}}) {
        SCOPED_TRACE(c.label);
        // `/index.html` sorts before `/x.js`, so entry 1 is the script. The start page is there to
        // be served, yet a damaged entry must give 500 and not fall back to it.
        FakeTable files(FakeTable::Files{{"/index.html", "<p>i</p>"}, {"/x.js", script}});
        files.entry(1).compressed_size += c.compressed_delta;
        files.entry(1).original_size += c.original_delta;
        ServedFile served = serve_builtin(files.table(), "/x.js");
        EXPECT_EQ(served.status, 500);
    }
}

TEST(BuiltinAssets, ContentTypesByExtension) {
    struct Case {
        const char* path;
        const char* type;
    };
    // Only a dot in the last part of the path starts an extension, so `/dir.v2/file` has none.
    // `/a.JPG` shows that capitals do not matter.
    const Case cases[] = {
        {"/a.html", "text/html"},
        {"/a.js", "text/javascript"},
        {"/a.mjs", "text/javascript"},
        {"/a.css", "text/css"},
        {"/a.JPG", "image/jpeg"},
        {"/a.jpeg", "image/jpeg"},
        {"/a.png", "image/png"},
        {"/a.svg", "image/svg+xml"},
        {"/a.woff", "font/woff"},
        {"/a.woff2", "font/woff2"},
        {"/a.ttf", "font/ttf"},
        {"/a.json", "application/json"},
        {"/a.ico", "image/x-icon"},
        {"/a", "application/octet-stream"},
        {"/dir.v2/file", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(builtin_content_type(c.path), c.type);
    }
}

}  // namespace
}  // namespace tamarel
