#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"

namespace tamarel::store {

// Binds the values of a JSON array to ?1, ?2, ... in order. A null statement
// (a text of blanks or comments) takes no parameter. Fails when the count
// does not match or a value cannot be bound.
Status bind_params(sqlite3* db, sqlite3_stmt* stmt, const Json& params);

// Result column names in order, made valid UTF-8.
std::vector<std::string> column_names(sqlite3_stmt* stmt);

// For each column, the first column whose name is equal to its own without
// regard to ASCII letter case: that column gives the value of the member.
std::vector<int> value_sources(const std::vector<std::string>& names);

// The current row of `stmt` as an object keyed by column name.
Json read_row(sqlite3_stmt* stmt, const std::vector<std::string>& names,
              const std::vector<int>& sources);

}  // namespace tamarel::store
