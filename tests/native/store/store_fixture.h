#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "sql_store.h"

namespace tamarel::store::testing {

// A fresh folder per test and a store with one database open in it.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamarel-store-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        db = (dir / "test.sqlite").string();
        ASSERT_TRUE(store.open(db, {}).ok());
    }
    void TearDown() override {
        store.close(db);
        std::filesystem::remove_all(dir);
    }

    // Runs a statement that must succeed.
    void run(const std::string& query, const Json& params = Json::array()) {
        Outcome out = store.execute(db, query, params);
        ASSERT_TRUE(out.ok()) << query << ": " << out.error();
    }

    // Rows of a query that must succeed.
    Json rows(const std::string& query, const Json& params = Json::array()) {
        Outcome out = store.select(db, query, params);
        EXPECT_TRUE(out.ok()) << query << ": " << out.error();
        return out.value();
    }

    std::filesystem::path dir;
    std::string db;
    SqlStore store;
};

}  // namespace tamarel::store::testing
