#pragma once

#include <sqlite3.h>

#include <string>

#include "outcome.h"

namespace tamarel::store {

// Each runs on a connection the caller holds exclusively (under the registry
// lock), prepares its statements anew and finalises them before returning.

// One statement with one parameter array (single-row form), or, when the
// first element of `params` is itself an array, once per element inside one
// transaction (multi-row form). Answers true.
Outcome execute(sqlite3* db, const std::string& query, const Json& params);

// One statement; answers the array of row objects.
Outcome select(sqlite3* db, const std::string& query, const Json& params);

// [[query, params], ...] in one transaction. Answers true.
Outcome batch(sqlite3* db, const Json& queries);

// "PRAGMA key = value", with the value as compact JSON. Answers true.
Outcome set_pragma(sqlite3* db, const std::string& key, const Json& value);

}  // namespace tamarel::store
