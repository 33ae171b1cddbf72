// A booklet printed in parts and joined again: every page once, in order,
// and nothing written when a part is missing or damaged.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <string>
#include <vector>

#include "pdf_images.h"
#include "test_support.h"

namespace tamarel {
namespace {

using namespace tamarel::testing;

// A part as the printing engine writes it: one page for each width given,
// so that a page's width says which page of the booklet it is, and a small
// picture on each, whose pixels must survive the join.
void write_part(const std::string& path, const std::vector<int>& widths) {
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), widths.front(), 842);
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
    for (int width : widths) {
        cairo_pdf_surface_set_size(pdf, width, 842);
        cairo_t* cr = cairo_create(pdf);
        cairo_set_source_rgb(cr, width % 7 / 7.0, 0.5, 0.2);
        cairo_rectangle(cr, 20, 20, 100, 100);
        cairo_fill(cr);
        cairo_set_source_surface(cr, picture, 200, 200);
        cairo_paint(cr);
        cairo_show_page(cr);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(picture);
    cairo_surface_finish(pdf);
    cairo_surface_destroy(pdf);
}

std::vector<int> page_widths(const std::string& path) {
    QPDF pdf;
    pdf.processFile(path.c_str());
    std::vector<int> widths;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
        widths.push_back(int(page.getMediaBox().getArrayItem(2).getNumericValue() + 0.5));
    return widths;
}

std::string pdfinfo_pages(const std::string& path) {
    std::string pages;
    std::FILE* p = popen(("pdfinfo '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p) return pages;
    char line[512];
    while (std::fgets(line, sizeof line, p))
        if (std::string(line).rfind("Pages:", 0) == 0) pages = std::to_string(std::atoi(line + 6));
    pclose(p);
    return pages;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PdfJoinTest, GivesOneDocumentWithEveryPageOfThePartsInOrder) {
    TempDir dir;
    write_part(dir / "a.pdf", {301, 302, 303});
    write_part(dir / "b.pdf", {304, 305, 306});
    write_part(dir / "c.pdf", {307});
    // A booklet of that name is replaced once the new one is whole.
    write_bytes(dir / "booklet.pdf", {'o', 'l', 'd'});

    auto joined = join_pdf_parts({dir / "a.pdf", dir / "b.pdf", dir / "c.pdf"}, dir / "booklet.pdf",
                                 {"Carnet de Léa", "Mme Durand"});
    ASSERT_TRUE(joined.ok()) << joined.error();
    EXPECT_EQ(joined.value(), 7);
    EXPECT_EQ(page_widths(dir / "booklet.pdf"),
              (std::vector<int>{301, 302, 303, 304, 305, 306, 307}));
    EXPECT_EQ(pdfinfo_pages(dir / "booklet.pdf"), "7");
    // Read with a reader other than the one that wrote it: the pictures came along.
    EXPECT_EQ(std::system(("pdftoppm -r 10 -png '" + dir / "booklet.pdf" + "' '" + dir / "page" +
                           "' 2>/dev/null")
                              .c_str()),
              0);
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"a.pdf", "b.pdf", "booklet.pdf", "c.pdf", "page-1.png",
                                        "page-2.png", "page-3.png", "page-4.png", "page-5.png",
                                        "page-6.png", "page-7.png"}));
    QPDF pdf;
    pdf.processFile((dir / "booklet.pdf").c_str());
    EXPECT_TRUE(pdf.getTrailer().getKey("/Info").getKey("/Title").isString());
}

TEST(PdfJoinTest, WritesNothingWhenAPartIsMissingOrDamaged) {
    struct Case {
        const char* name;
        std::vector<std::string> parts;
    };
    TempDir dir;
    write_part(dir / "a.pdf", {301, 302});
    write_part(dir / "b.pdf", {303, 304});
    Bytes whole = read_bytes(dir / "b.pdf");
    write_bytes(dir / "cut.pdf", Bytes(whole.begin(), whole.begin() + whole.size() / 2));
    write_bytes(dir / "text.pdf", {'h', 'e', 'l', 'l', 'o'});
    const std::vector<std::string> before = [&] {
        write_bytes(dir / "booklet.pdf", {'o', 'l', 'd'});
        return names_in(dir.path());
    }();

    for (const Case& c : std::vector<Case>{
             {"no part", {}},
             {"a part missing", {dir / "a.pdf", dir / "gone.pdf"}},
             {"a part cut short", {dir / "a.pdf", dir / "cut.pdf"}},
             {"a part that is no PDF", {dir / "text.pdf", dir / "b.pdf"}},
         }) {
        SCOPED_TRACE(c.name);
        auto joined = join_pdf_parts(c.parts, dir / "booklet.pdf", {"Carnet", ""});
        EXPECT_FALSE(joined.ok());
        EXPECT_FALSE(joined.ok() ? true : joined.error().empty());
        // The earlier booklet is as it was and no staged file is left.
        EXPECT_EQ(read_bytes(dir / "booklet.pdf"), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(names_in(dir.path()), before);
    }
}

}  // namespace
}  // namespace tamarel
