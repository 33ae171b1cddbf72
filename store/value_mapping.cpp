/*
 * Carries values between JSON and SQLite statements in both directions. On the way in, bind_params
 * walks the parameter array and picks a binding for each JSON type, with whole_number deciding
 * which numbers fit a 64-bit integer. On the way out, read_row builds an object from the current
 * row, using the lists made by column_names and value_sources. Both lists must come from the same
 * statement as the row, since they are used by column position.
 */
#include "value_mapping.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "compact_json.h"
#include "sqlite_handles.h"
#include "utf8.h"

namespace tamarel::store {

namespace {

std::string wrong_count(std::size_t given, int expected) {
    return "Wrong number of parameters passed to query. Got " + std::to_string(given) +
           ", needed " + std::to_string(expected);
}

std::string unsupported_number(const Json& value, std::size_t position) {
    return "Unsupported number " + value.dump() + " for parameter " + std::to_string(position) +
           ": only whole numbers from -9223372036854775808 to 9223372036854775807 are accepted";
}

// A JSON number as a signed 64-bit integer, when it is a whole number in
// range. A float is accepted only when whole and within 2^53, where every
// whole number is exact: "1e3" is a thousand, but "-9223372036854775809"
// parses to a float equal to -2^63 and must not silently become it.
std::optional<std::int64_t> whole_number(const Json& value) {
    // Unsigned must be tested first: is_number_integer() is also true for unsigned values, and
    // reading one above 2^63 - 1 as signed would turn it negative.
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(u);
        return std::nullopt;
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    double d = value.get<double>();
    constexpr double two_53 = 9007199254740992.0;
    // 2.5 fails because trunc gives 2, and 9007199254740994.0 fails although it is whole, because
    // it lies beyond 2^53.
    if (std::isfinite(d) && std::trunc(d) == d && std::abs(d) <= two_53)
        return static_cast<std::int64_t>(d);
    return std::nullopt;
}

int bind_text(sqlite3_stmt* stmt, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy before returning, so the text may be a
    // string built just for this call. Passing the size keeps any zero byte inside the text.
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

}  // namespace

Status bind_params(sqlite3* db, sqlite3_stmt* stmt, const Json& params) {
    // A null statement expects 0 values, so an empty array succeeds and the first value of a
    // longer one is refused before any bind call.
    const int expected = stmt ? sqlite3_bind_parameter_count(stmt) : 0;
    std::size_t given = 0;
    // With too many values the message counts up to the first surplus one, not the whole array:
    // five values for two places give "Got 3, needed 2".
    for (const Json& value : params) {
        // Binding stops at the first value the statement has no place for.
        if (given == static_cast<std::size_t>(expected))
            return Status::failure(wrong_count(given + 1, expected));
        // SQLite numbers parameters from 1, so the raised count serves as the index too.
        const int index = static_cast<int>(++given);
        int rc = SQLITE_OK;
        switch (value.type()) {
            case Json::value_t::null:
                rc = sqlite3_bind_null(stmt, index);
                break;
            case Json::value_t::boolean:
                rc = sqlite3_bind_int64(stmt, index, value.get<bool>() ? 1 : 0);
                break;
            case Json::value_t::number_integer:
            case Json::value_t::number_unsigned:
            case Json::value_t::number_float: {
                auto number = whole_number(value);
                if (!number) return Status::failure(unsupported_number(value, given));
                rc = sqlite3_bind_int64(stmt, index, *number);
                break;
            }
            case Json::value_t::string:
                rc = bind_text(stmt, index, value.get_ref<const std::string&>());
                break;
            default:
                // Arrays and objects travel as compact JSON; the object type
                // keeps members sorted by name.
                rc = bind_text(stmt, index, compact_json(value));
                break;
        }
        if (rc != SQLITE_OK) return Status::failure(last_error(db));
    }
    // SQLite would run the statement with the remaining parameters as NULL, so a short array has
    // to be caught here.
    if (given < static_cast<std::size_t>(expected))
        return Status::failure(wrong_count(given, expected));
    return Status::success();
}

std::vector<std::string> column_names(sqlite3_stmt* stmt) {
    std::vector<std::string> names;
    const int count = sqlite3_column_count(stmt);
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        // SQLite returns a null name when it runs out of memory; an empty name stands in for it.
        const char* name = sqlite3_column_name(stmt, i);
        names.push_back(to_valid_utf8(name ? name : ""));
    }
    return names;
}

std::vector<int> value_sources(const std::vector<std::string>& names) {
    auto same = [](const std::string& a, const std::string& b) {
        return sqlite3_stricmp(a.c_str(), b.c_str()) == 0;
    };
    std::vector<int> sources(names.size());
    // The search needs no end check, because names[i] at the latest matches itself. For "id",
    // "Name", "NAME" the result is 0, 1, 1.
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::size_t first = 0;
        while (!same(names[first], names[i])) ++first;
        sources[i] = static_cast<int>(first);
    }
    return sources;
}

Json read_row(sqlite3_stmt* stmt, const std::vector<std::string>& names,
              const std::vector<int>& sources) {
    Json row = Json::object();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int column = sources[i];
        Json cell;
        switch (sqlite3_column_type(stmt, column)) {
            case SQLITE_INTEGER:
                cell = static_cast<std::int64_t>(sqlite3_column_int64(stmt, column));
                break;
            case SQLITE_FLOAT: {
                double d = sqlite3_column_double(stmt, column);
                // JSON has no infinity, so such a value leaves the cell null.
                if (std::isfinite(d)) cell = d;
                break;
            }
            case SQLITE_TEXT: {
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
                // The size is asked after the text: sqlite3_column_text may convert the value, and
                // the byte count must describe the converted UTF-8.
                int size = sqlite3_column_bytes(stmt, column);
                cell = to_valid_utf8(std::string_view(text ? text : "", text ? size : 0));
                break;
            }
            case SQLITE_BLOB: {
                auto bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
                int size = sqlite3_column_bytes(stmt, column);
                // An empty blob comes back as a null pointer with size 0; setting the array first
                // makes it [] rather than null.
                cell = Json::array();
                for (int k = 0; k < size; ++k) cell.push_back(bytes[k]);
                break;
            }
            default:
                break;  // NULL stays null
        }
        // Columns with the same spelling share one member. "Name" and "NAME" stay two members,
        // both holding the first column's value.
        row[names[i]] = std::move(cell);
    }
    return row;
}

}  // namespace tamarel::store
