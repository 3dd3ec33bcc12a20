/*
 * Keeps each namespace's documents in SQLite: a docs row holds the document's latest clock and an
 * optional snapshot with the clock it covers, and a journal table holds one payload per document
 * and clock. Appends give each entry its document's next clock inside one immediate transaction.
 * Catch-ups read the snapshot and the journal rows after a clock in pages of bounded encoded size.
 * A stored snapshot deletes the journal rows it covers. Statement and Transaction make every early
 * return finalise and roll back, and a commit hook on the writing connection asks a Checkpointer,
 * which owns a second connection and a thread, to checkpoint the WAL.
 */
#include "sqlite_storage.hpp"

#include <sqlite3.h>

#include <condition_variable>

#include "base64.hpp"
#include <mutex>
#include <thread>
#include <utility>

namespace zeku::sync {
namespace {

// A prepared statement that finalises itself.
class Statement {
 public:
  // ok_ becomes true only when preparation succeeds, and each bind keeps it false after any
  // failure. step then returns SQLITE_ERROR without calling SQLite, so callers check only the step
  // result.
  Statement(sqlite3* db, const char* sql) : db_(db) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return ok_; }
  Statement& text(int index, const std::string& value) {
    // With SQLITE_STATIC, SQLite keeps a pointer instead of a copy, so the bound string must stay
    // unchanged until the statement has been stepped and reset.
    ok_ = ok_ && sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC) == SQLITE_OK;
    return *this;
  }
  Statement& blob(int index, const std::string& value) {
    ok_ = ok_ && sqlite3_bind_blob(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC) == SQLITE_OK;
    return *this;
  }
  Statement& integer(int index, std::int64_t value) {
    ok_ = ok_ && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
    return *this;
  }
  /** SQLITE_ROW, SQLITE_DONE or an error code. */
  int step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  // Resetting and clearing the bindings lets the same prepared statement run again for the next
  // entry of a batch.
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::int64_t column_int(int index) { return sqlite3_column_int64(stmt_, index); }
  std::string column_blob(int index) {
    const void* data = sqlite3_column_blob(stmt_, index);
    const int size = sqlite3_column_bytes(stmt_, index);
    // A NULL column and a zero-length blob both give an empty string.
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
  }
  bool column_null(int index) { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

// Rolls back unless committed: an early return never leaves a transaction open.
class Transaction {
 public:
  // open_ records whether BEGIN succeeded; after a failed begin there is nothing for the
  // destructor to roll back.
  Transaction(sqlite3* db, const char* begin) : db_(db) { open_ = sqlite3_exec(db, begin, nullptr, nullptr, nullptr) == SQLITE_OK; }
  ~Transaction() {
    if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool open() const { return open_; }
  bool commit() {
    if (!open_) return false;
    // Cleared before COMMIT, so the destructor never rolls back a second time. A failed commit is
    // rolled back here, so no transaction stays open.
    open_ = false;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

 private:
  sqlite3* db_;
  bool open_ = false;
};

Failure db_failure(sqlite3* db, const char* what) { return Failure{std::string(what) + ": " + sqlite3_errmsg(db)}; }

// docs.latest is the last clock handed out for a document, and snap_clock 0 with a NULL snapshot
// means no snapshot. Journal rows up to snap_clock are deleted when a snapshot is stored.
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "PRAGMA foreign_keys=OFF;"
    "CREATE TABLE IF NOT EXISTS docs ("
    "  ns TEXT NOT NULL, doc TEXT NOT NULL, latest INTEGER NOT NULL,"
    "  snap_clock INTEGER NOT NULL DEFAULT 0, snapshot BLOB,"
    "  PRIMARY KEY (ns, doc));"
    "CREATE TABLE IF NOT EXISTS journal ("
    "  ns TEXT NOT NULL, doc TEXT NOT NULL, clock INTEGER NOT NULL, payload BLOB NOT NULL,"
    "  PRIMARY KEY (ns, doc, clock));";

struct CloseConnection {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

// SQLite's own default: a checkpoint once the WAL holds this many pages.
constexpr int kCheckpointPages = 1000;
// Should the checkpoint thread fall this far behind, commits checkpoint again themselves.
constexpr int kInlineCheckpointPages = 64 * kCheckpointPages;

}  // namespace

// Checkpoints run from this object's own connection and thread, so the writer's commits wait for
// one only when the WAL grows past kInlineCheckpointPages.
class SqliteStorage::Checkpointer {
 public:
  // thread_ is the last member, so the thread starts only after the connection, mutex, condition
  // and flags exist.
  explicit Checkpointer(Connection db) : db_(std::move(db)), thread_([this] { run(); }) {}
  ~Checkpointer() {
    {
      std::lock_guard lock(mutex_);
      // Setting the flag under the lock means run cannot miss the wake. The join waits out any
      // checkpoint in progress before db_ closes.
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  void request() {
    {
      std::lock_guard lock(mutex_);
      // A flag, not a count: requests made while a checkpoint runs collapse into one further pass.
      wanted_ = true;
    }
    wake_.notify_one();
  }

  /** Called by SQLite after every commit of the writing connection, with the WAL's size. */
  static int on_commit(void* self, sqlite3* writer, const char*, int pages) {
    // With the WAL at 1500 pages, the commit wakes the thread; at 64000 pages the committing
    // connection runs a passive checkpoint itself.
    if (pages >= kInlineCheckpointPages) {
      sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages >= kCheckpointPages) {
      static_cast<Checkpointer*>(self)->request();
    }
    return SQLITE_OK;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || wanted_; });
      if (stopping_) return;
      // Cleared before unlocking, so a request made during the checkpoint causes another pass.
      // Stopping takes precedence over a pending request.
      wanted_ = false;
      lock.unlock();
      // Passive: never blocks the writer; the WAL starts over once a checkpoint got through it all.
      sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
  }

  Connection db_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

Outcome<std::unique_ptr<SqliteStorage>> SqliteStorage::open(const std::string& path) {
  sqlite3* db = nullptr;
  // Opened without SQLite's per-connection mutex, so each connection must be used by one thread at
  // a time.
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // On failure SQLite may still return a handle that carries the message; it is closed either
    // way.
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return Failure{"cannot open the database " + path + ": " + message};
  }
  // From here the storage owns db, so every later failure closes it through the destructor.
  std::unique_ptr<SqliteStorage> storage(new SqliteStorage(db));
  // The writing connection waits up to 5000 ms for a lock instead of failing at once.
  sqlite3_busy_timeout(db, 5000);
  if (auto status = storage->exec(kSchema); !status.ok()) return Failure{"cannot prepare the database " + path + ": " + status.error()};
  sqlite3* second = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &second, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Owning the second handle at once closes it on every return path, including a failed open.
  Connection checkpoints(second);
  if (opened != SQLITE_OK) return Failure{"cannot open the database " + path + " twice: " + (second ? sqlite3_errmsg(second) : sqlite3_errstr(opened))};
  // synchronous is a per-connection setting, so the checkpointing connection needs it set as well.
  if (sqlite3_exec(second, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Failure{"cannot prepare the database " + path + ": " + sqlite3_errmsg(second)};
  }
  storage->checkpointer_ = std::make_unique<Checkpointer>(std::move(checkpoints));
  // Replaces SQLite's own automatic checkpoint, which would run inside the commit.
  sqlite3_wal_hook(db, &Checkpointer::on_commit, storage->checkpointer_.get());
  return storage;
}

SqliteStorage::SqliteStorage(sqlite3* db) : db_(db) {}

SqliteStorage::~SqliteStorage() {
  // Unhooking first keeps a commit made during teardown from reaching a destroyed checkpointer.
  // The reset joins the thread and closes the second connection before the main one closes.
  sqlite3_wal_hook(db_, nullptr, nullptr);
  checkpointer_.reset();
  sqlite3_close(db_);
}

Status SqliteStorage::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) == SQLITE_OK) return success();
  std::string message = error ? error : "unknown error";
  sqlite3_free(error);
  return Failure{message};
}

Outcome<std::vector<Clock>> SqliteStorage::append(const std::vector<Append>& batch) {
  // The whole batch shares one transaction that takes the write lock up front; any failure rolls
  // back every entry and returns no clocks.
  Transaction tx(db_, "BEGIN IMMEDIATE");
  if (!tx.open()) return db_failure(db_, "append");
  // A new document's first entry gets clock 1 and each later one latest + 1. Two entries for a
  // document at latest 7 get 8 and 9; entries for different documents count separately.
  Statement bump(db_,
                 "INSERT INTO docs (ns, doc, latest) VALUES (?1, ?2, 1) "
                 "ON CONFLICT (ns, doc) DO UPDATE SET latest = latest + 1 RETURNING latest");
  Statement insert(db_, "INSERT INTO journal (ns, doc, clock, payload) VALUES (?1, ?2, ?3, ?4)");
  if (!bump.ok() || !insert.ok()) return db_failure(db_, "append");
  std::vector<Clock> clocks;
  clocks.reserve(batch.size());
  for (const Append& entry : batch) {
    bump.text(1, entry.ns).text(2, entry.doc);
    if (bump.step() != SQLITE_ROW) return db_failure(db_, "append");
    const Clock clock = bump.column_int(0);
    // This second step finishes the statement after its one returned row, before reset readies it
    // for the next entry.
    bump.step();
    bump.reset();
    insert.text(1, entry.ns).text(2, entry.doc).integer(3, clock).blob(4, entry.bytes);
    if (insert.step() != SQLITE_DONE) return db_failure(db_, "append");
    insert.reset();
    clocks.push_back(clock);
  }
  if (!tx.commit()) return db_failure(db_, "append commit");
  return clocks;
}

Outcome<CatchUp> SqliteStorage::catch_up(const std::string& ns, const std::string& doc, Clock since, std::int64_t page_bytes) {
  // One read transaction, so the head, the journal rows and the journal size come from the same
  // state of the database.
  Transaction tx(db_, "BEGIN");
  if (!tx.open()) return db_failure(db_, "catch-up");
  CatchUp result;
  Clock latest = 0;
  Clock snap_clock = 0;
  std::int64_t page = 0;
  // Pages are measured by base64 length, the size the payloads take once encoded.
  const auto encoded = [](const std::string& bytes) { return static_cast<std::int64_t>(base64_encoded_size(bytes.size())); };
  {
    Statement head(db_, "SELECT latest, snap_clock, snapshot FROM docs WHERE ns = ?1 AND doc = ?2");
    head.text(1, ns).text(2, doc);
    const int rc = head.step();
    if (rc == SQLITE_ROW) {
      latest = head.column_int(0);
      snap_clock = head.column_int(1);
      // The snapshot goes out only when `since` is older than it, and it always goes in whatever
      // its size. A caller at or past snap_clock gets journal rows only.
      if (since < snap_clock && !head.column_null(2)) {
        result.updates.push_back(head.column_blob(2));
        result.clock = snap_clock;
        page += encoded(result.updates.back());
      }
    } else if (rc != SQLITE_DONE) {
      return db_failure(db_, "catch-up");
    }
  }
  {
    Statement rows(db_, "SELECT clock, payload FROM journal WHERE ns = ?1 AND doc = ?2 AND clock > ?3 ORDER BY clock");
    // Rows start after the later of `since` and snap_clock, because rows up to snap_clock are
    // already deleted and covered by the snapshot.
    rows.text(1, ns).text(2, doc).integer(3, since < snap_clock ? snap_clock : since);
    int rc;
    while ((rc = rows.step()) == SQLITE_ROW) {
      std::string entry = rows.column_blob(1);
      const std::int64_t size = encoded(entry);
      // The first item always goes in, even above the budget. With a 4 MiB budget and rows
      // encoding to 3 MiB then 2 MiB, the second does not fit the remaining 1 MiB, so `more` is
      // set and clock stays at the first row's clock, where the next page starts.
      if (!result.updates.empty() && size > page_bytes - page) {
        result.more = true;
        break;
      }
      page += size;
      result.updates.push_back(std::move(entry));
      result.clock = rows.column_int(0);
    }
    // A page followed by more carries no journal size; the size is counted only on the last page.
    if (result.more) return result;
    if (rc != SQLITE_DONE) return db_failure(db_, "catch-up");
  }
  // The last page reports the document's latest clock, 0 for an unknown document with no updates.
  result.clock = latest;
  {
    Statement size(db_, "SELECT COUNT(*), COALESCE(SUM(LENGTH(payload)), 0) FROM journal WHERE ns = ?1 AND doc = ?2");
    size.text(1, ns).text(2, doc);
    if (size.step() != SQLITE_ROW) return db_failure(db_, "catch-up");
    result.journal = JournalSize{size.column_int(0), size.column_int(1)};
  }
  tx.commit();
  return result;
}

Outcome<SnapshotResult> SqliteStorage::snapshot(const std::string& ns, const std::string& doc, Clock clock, const std::string& bytes,
                                                std::int64_t max_growth) {
  Transaction tx(db_, "BEGIN IMMEDIATE");
  if (!tx.open()) return db_failure(db_, "snapshot");
  Clock latest = 0;
  Clock snap_clock = 0;
  std::int64_t old_snapshot = 0;
  {
    Statement head(db_, "SELECT latest, snap_clock, COALESCE(LENGTH(snapshot), 0) FROM docs WHERE ns = ?1 AND doc = ?2");
    head.text(1, ns).text(2, doc);
    const int rc = head.step();
    if (rc == SQLITE_DONE) return SnapshotResult::rejected;
    if (rc != SQLITE_ROW) return db_failure(db_, "snapshot");
    latest = head.column_int(0);
    snap_clock = head.column_int(1);
    old_snapshot = head.column_int(2);
  }
  // The clock must lie in (snap_clock, latest]: with snap_clock 10 and latest 20, clocks 11 to 20
  // pass, while 10 and 21 are rejected.
  if (clock <= 0 || clock > latest || clock <= snap_clock) return SnapshotResult::rejected;
  std::int64_t covered = 0;
  {
    Statement size(db_, "SELECT COALESCE(SUM(LENGTH(payload)), 0) FROM journal WHERE ns = ?1 AND doc = ?2 AND clock <= ?3");
    size.text(1, ns).text(2, doc).integer(3, clock);
    if (size.step() != SQLITE_ROW) return db_failure(db_, "snapshot");
    covered = size.column_int(0);
  }
  // A 900-byte snapshot covering 600 journal bytes over an old 200-byte snapshot grows storage by
  // 100 and is rejected only when max_growth is below 100. A snapshot no larger than what it
  // replaces always passes.
  const std::int64_t growth = static_cast<std::int64_t>(bytes.size()) - covered - old_snapshot;
  if (growth > 0 && growth > max_growth) return SnapshotResult::rejected;
  Statement store(db_, "UPDATE docs SET snap_clock = ?3, snapshot = ?4 WHERE ns = ?1 AND doc = ?2");
  store.text(1, ns).text(2, doc).integer(3, clock).blob(4, bytes);
  if (store.step() != SQLITE_DONE) return db_failure(db_, "snapshot");
  // Deleting in the same transaction means readers see either the old snapshot with these rows or
  // the new snapshot without them.
  Statement drop(db_, "DELETE FROM journal WHERE ns = ?1 AND doc = ?2 AND clock <= ?3");
  drop.text(1, ns).text(2, doc).integer(3, clock);
  if (drop.step() != SQLITE_DONE) return db_failure(db_, "snapshot");
  if (!tx.commit()) return db_failure(db_, "snapshot commit");
  return SnapshotResult::accepted;
}

Status SqliteStorage::remove(const std::string& ns, const std::string& doc) {
  // Both tables are cleared together, and removing an unknown document succeeds. A later append
  // for the same document starts again at clock 1.
  Transaction tx(db_, "BEGIN IMMEDIATE");
  if (!tx.open()) return db_failure(db_, "remove");
  for (const char* sql : {"DELETE FROM journal WHERE ns = ?1 AND doc = ?2", "DELETE FROM docs WHERE ns = ?1 AND doc = ?2"}) {
    Statement statement(db_, sql);
    statement.text(1, ns).text(2, doc);
    if (statement.step() != SQLITE_DONE) return db_failure(db_, "remove");
  }
  if (!tx.commit()) return db_failure(db_, "remove commit");
  return success();
}

Outcome<Clock> SqliteStorage::latest_clock(const std::string& ns, const std::string& doc) {
  Statement head(db_, "SELECT latest FROM docs WHERE ns = ?1 AND doc = ?2");
  head.text(1, ns).text(2, doc);
  const int rc = head.step();
  if (rc == SQLITE_ROW) return head.column_int(0);
  // An unknown document reads as clock 0.
  if (rc == SQLITE_DONE) return Clock{0};
  return db_failure(db_, "latest clock");
}

Outcome<std::int64_t> SqliteStorage::used_bytes(const std::string& ns) {
  // Raw stored bytes, not encoded ones: every journal payload plus every snapshot of the
  // namespace.
  Statement sum(db_,
                "SELECT (SELECT COALESCE(SUM(LENGTH(payload)), 0) FROM journal WHERE ns = ?1)"
                " + (SELECT COALESCE(SUM(LENGTH(snapshot)), 0) FROM docs WHERE ns = ?1)");
  sum.text(1, ns);
  if (sum.step() != SQLITE_ROW) return db_failure(db_, "used bytes");
  return sum.column_int(0);
}

}  // namespace zeku::sync
