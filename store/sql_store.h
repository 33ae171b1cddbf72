#pragma once

#include <string>

#include "db_instances.h"
#include "outcome.h"

namespace tamarel::store {

// The bridge's commands, one method each, on one registry.
class SqlStore {
  public:
    Outcome open(const std::string& db_path, const OpenOptions& options);
    // Opens "store.sqlite" in `data_dir`, creating the directory first.
    // Answers the database path.
    Outcome load(const std::string& data_dir, const OpenOptions& options);
    Outcome close(const std::string& db_path);
    Outcome execute(const std::string& db_path, const std::string& query, const Json& params);
    Outcome select(const std::string& db_path, const std::string& query, const Json& params);
    Outcome batch(const std::string& db_path, const Json& queries);
    Outcome set_pragma(const std::string& db_path, const std::string& key, const Json& value);

    DbInstances& instances() { return instances_; }

  private:
    DbInstances instances_;
};

}  // namespace tamarel::store
