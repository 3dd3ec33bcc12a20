// Storage on a thread of its own. Every storage operation joins one FIFO queue served by a single
// writer thread, so the network thread keeps reading while SQLite syncs, and the order in which
// operations were asked for is the order in which they touch storage and in which their results
// come back. Appends that wait together share one transaction and one sync (group commit); each
// result is handed back only after the commit that holds it.
//
// Results come back through `post`, which must run them on the thread that asked, in the order
// given (an io_context run by one thread, or a strand, does).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "storage.hpp"

namespace zeku::sync {

inline constexpr std::string_view kAccountFull = "account-full";
inline constexpr std::string_view kStorageFailed = "storage-failed";

class StorageQueue {
 public:
  using Post = std::function<void(std::function<void()>)>;
  /** The clock given to the entry, or the refusal code ("account-full", "storage-failed"). */
  using AppendDone = std::function<void(const Append& entry, const Outcome<Clock>& clock)>;
  using CatchUpDone = std::function<void(Outcome<CatchUp>)>;

  /** Bytes a namespace may hold; 0 for no limit. Most appends one commit may hold. */
  StorageQueue(Storage& storage, std::int64_t quota_bytes, Post post, std::size_t max_group = 512);
  /** Finishes every queued operation; results not yet run are dropped with `post`'s queue. */
  ~StorageQueue();
  StorageQueue(const StorageQueue&) = delete;
  StorageQueue& operator=(const StorageQueue&) = delete;

  /** Stores the entry durably unless it would take its namespace over the quota. */
  void append(Append entry, AppendDone done);
  /** Reads one page of the document after `since`, seeing every append queued before it. */
  void catch_up(std::string ns, std::string doc, Clock since, std::int64_t page_bytes, CatchUpDone done);
  /** Replaces the journal up to `clock` when the storage's rules and the quota allow. */
  void snapshot(std::string ns, std::string doc, Clock clock, std::string bytes, std::function<void(Outcome<SnapshotResult>)> done);
  /** Runs `done` once everything queued before it has been done and its results handed back. */
  void barrier(std::function<void()> done);
  /** Blocks until the writer has nothing left to do (tests and shutdown). */
  void wait_idle();

 private:
  struct AppendJob {
    Append entry;
    AppendDone done;
  };
  struct CatchUpJob {
    std::string ns;
    std::string doc;
    Clock since;
    std::int64_t page_bytes;
    CatchUpDone done;
  };
  struct SnapshotJob {
    std::string ns;
    std::string doc;
    Clock clock;
    std::string bytes;
    std::function<void(Outcome<SnapshotResult>)> done;
  };
  struct BarrierJob {
    std::function<void()> done;
  };
  using Job = std::variant<AppendJob, CatchUpJob, SnapshotJob, BarrierJob>;

  void enqueue(Job job);
  void run();
  /** Stores a run of consecutive appends in one commit; the results to hand back. */
  std::function<void()> commit(std::deque<Job>& jobs);
  std::function<void()> serve(Job& job);
  /** Bytes the namespace holds, read once and then kept up to date here; nothing on a read failure. */
  std::optional<std::int64_t> used(const std::string& ns);

  Storage& storage_;
  const std::int64_t quota_bytes_;
  const Post post_;
  const std::size_t max_group_;
  // Touched by the writer thread only.
  std::map<std::string, std::int64_t> used_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace zeku::sync
