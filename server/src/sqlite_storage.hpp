// The embedded storage: one SQLite database in WAL mode, every commit synced before it returns. The
// WAL is copied back into the database by a thread and connection of its own, so a commit waits
// only for its own sync, never for a checkpoint's.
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
  Outcome<CatchUp> catch_up(const std::string& ns, const std::string& doc, Clock since, std::int64_t page_bytes) override;
  Outcome<SnapshotResult> snapshot(const std::string& ns, const std::string& doc, Clock clock, const std::string& bytes,
                                   std::int64_t max_growth) override;
  Status remove(const std::string& ns, const std::string& doc) override;
  Outcome<Clock> latest_clock(const std::string& ns, const std::string& doc) override;
  Outcome<std::int64_t> used_bytes(const std::string& ns) override;

 private:
  class Checkpointer;
  explicit SqliteStorage(sqlite3* db);
  Status exec(const char* sql);
  sqlite3* db_;
  std::unique_ptr<Checkpointer> checkpointer_;
};

}  // namespace zeku::sync
