// The embedded storage: one SQLite database in WAL mode, every commit synced before it returns.
#pragma once

#include <memory>
#include <string>

#include "storage.hpp"

struct sqlite3;

namespace zeku::sync {

class SqliteStorage final : public Storage {
 public:
  /** Opens or creates the database file; fails with a readable message. */
  static Outcome<std::unique_ptr<SqliteStorage>> open(const std::string& path);
  ~SqliteStorage() override;
  SqliteStorage(const SqliteStorage&) = delete;
  SqliteStorage& operator=(const SqliteStorage&) = delete;

  Outcome<std::vector<Clock>> append(const std::vector<Append>& batch) override;
  Outcome<CatchUp> catch_up(const std::string& ns, const std::string& doc, Clock since) override;
  Outcome<SnapshotResult> snapshot(const std::string& ns, const std::string& doc, Clock clock, const std::string& bytes,
                                   std::int64_t max_growth) override;
  Status remove(const std::string& ns, const std::string& doc) override;
  Outcome<Clock> latest_clock(const std::string& ns, const std::string& doc) override;
  Outcome<std::int64_t> used_bytes(const std::string& ns) override;

 private:
  explicit SqliteStorage(sqlite3* db) : db_(db) {}
  Status exec(const char* sql);
  sqlite3* db_;
};

}  // namespace zeku::sync
