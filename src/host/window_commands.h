#pragma once

#include <array>
#include <string>

namespace tamarel {

// The commands only a window can answer: the windowed host registers each of
// them, and the command runner registers stand-ins that say a display is needed.
namespace window_command {
inline constexpr const char* listen = "listen";
inline constexpr const char* unlisten = "unlisten";
inline constexpr const char* open_dialog = "openDialog";
inline constexpr const char* save_dialog = "saveDialog";
inline constexpr const char* print_notebook = "print_notebook";
// Prints the calling window's page: the system's print dialog, or the PDF of
// TAMAREL_PRINT_TO. WebKit ignores window.print() in a view driven by
// automation, so the page asks the host instead.
inline constexpr const char* print_page = "print_page";
// Prints the calling window's page, with no dialog, into a PDF named by the
// page inside a folder the teacher chose: one booklet of a class's run.
inline constexpr const char* print_page_to = "print_page_to";
// A long booklet prints a few pages at a time: "begin" (where it goes: the
// folder and name of print_page_to, or the dialog, or the file of
// TAMAREL_PRINT_TO), one "part" for each set of pages the page shows the
// engine, then "finish" joins them; "abandon" drops what was printed.
inline constexpr const char* print_parts_begin = "print_parts_begin";
inline constexpr const char* print_part = "print_part";
inline constexpr const char* print_parts_finish = "print_parts_finish";
inline constexpr const char* print_parts_abandon = "print_parts_abandon";
inline constexpr std::array all{
    listen,         unlisten,           open_dialog,        save_dialog,
    print_notebook, print_page,         print_page_to,      print_parts_begin,
    print_part,     print_parts_finish, print_parts_abandon};
}  // namespace window_command

// The answer of a window-only command where there is no window.
inline std::string needs_display(const std::string& command) {
    return "command " + command + " needs a display";
}

}  // namespace tamarel
