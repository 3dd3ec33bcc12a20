/*
 * Serializes every storage operation through one writer thread that drains a FIFO queue guarded by
 * mutex_. Callers enqueue a job and wake the writer. Each step takes either a run of consecutive
 * appends, committed together by commit, or one other job, handled by serve. The step yields one
 * closure of results, which goes to post_ only after the storage call has returned. The
 * per-namespace byte counts in used_ are filled on demand and touched only by the writer, so they
 * need no lock.
 */
#include "storage_queue.hpp"

#include <utility>
#include <vector>

namespace zeku::sync {

StorageQueue::StorageQueue(Storage& storage, std::int64_t quota_bytes, Post post, std::size_t max_group)
    : storage_(storage), quota_bytes_(quota_bytes), post_(std::move(post)), max_group_(max_group < 1 ? 1 : max_group), writer_([this] { run(); }) {}

StorageQueue::~StorageQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // run returns only once jobs_ is empty, so work queued before destruction still reaches storage
  // before the join.
  writer_.join();
}

void StorageQueue::enqueue(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void StorageQueue::append(Append entry, AppendDone done) { enqueue(AppendJob{std::move(entry), std::move(done)}); }

void StorageQueue::catch_up(std::string ns, std::string doc, Clock since, std::int64_t page_bytes, CatchUpDone done) {
  enqueue(CatchUpJob{std::move(ns), std::move(doc), since, page_bytes, std::move(done)});
}

void StorageQueue::snapshot(std::string ns, std::string doc, Clock clock, std::string bytes, std::function<void(Outcome<SnapshotResult>)> done) {
  enqueue(SnapshotJob{std::move(ns), std::move(doc), clock, std::move(bytes), std::move(done)});
}

void StorageQueue::barrier(std::function<void()> done) { enqueue(BarrierJob{std::move(done)}); }

void StorageQueue::wait_idle() {
  std::unique_lock lock(mutex_);
  // idle_ is notified only after busy_ is cleared with the queue empty, so this also waits out a
  // step in progress with nothing behind it.
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void StorageQueue::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // An empty queue after waking means stopping_ was set; while jobs remain, the loop keeps
    // serving them even when stopping.
    if (jobs_.empty()) return;  // stopping, and everything asked for is done
    // One step at a time from the head of the queue: a run of appends that waited together, or one
    // other operation. Appends arriving while this step syncs join the next group.
    std::deque<Job> step;
    if (std::holds_alternative<AppendJob>(jobs_.front())) {
      while (!jobs_.empty() && step.size() < max_group_ && std::holds_alternative<AppendJob>(jobs_.front())) {
        step.push_back(std::move(jobs_.front()));
        jobs_.pop_front();
      }
    } else {
      step.push_back(std::move(jobs_.front()));
      jobs_.pop_front();
    }
    busy_ = true;
    lock.unlock();
    std::function<void()> results = std::holds_alternative<AppendJob>(step.front()) ? commit(step) : serve(step.front());
    // Handed back only now: whatever an append's result says is already durable.
    post_(std::move(results));
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

std::optional<std::int64_t> StorageQueue::used(const std::string& ns) {
  auto found = used_.find(ns);
  if (found != used_.end()) return found->second;
  Outcome<std::int64_t> read = storage_.used_bytes(ns);
  // A failed read caches nothing, so the next call for that namespace asks storage again.
  if (!read.ok()) return std::nullopt;
  used_[ns] = read.value();
  return read.value();
}

std::function<void()> StorageQueue::commit(std::deque<Job>& jobs) {
  std::vector<Append> entries;
  std::vector<AppendDone> dones;
  entries.reserve(jobs.size());
  dones.reserve(jobs.size());
  for (Job& job : jobs) {
    auto& append = std::get<AppendJob>(job);
    entries.push_back(std::move(append.entry));
    dones.push_back(std::move(append.done));
  }
  // The quota counts what is stored and what this group adds before it, in queue order.
  std::vector<std::string_view> refusals(entries.size());
  std::map<std::string, std::int64_t> adding;
  bool any_refused = false;
  if (quota_bytes_ > 0) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Append& entry = entries[i];
      const auto size = static_cast<std::int64_t>(entry.bytes.size());
      std::optional<std::int64_t> held = used(entry.ns);
      if (!held) {
        refusals[i] = kStorageFailed;
      } else if (*held + adding[entry.ns] + size > quota_bytes_) {
        refusals[i] = kAccountFull;
      } else {
        adding[entry.ns] += size;
      }
      any_refused = any_refused || !refusals[i].empty();
    }
  }
  // Starting from an empty success lets a group whose every entry was refused store nothing yet
  // report each refusal.
  Outcome<std::vector<Clock>> stored = std::vector<Clock>{};
  if (!any_refused) {
    stored = storage_.append(entries);
  } else {
    std::vector<Append> accepted;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (refusals[i].empty()) accepted.push_back(entries[i]);
    }
    if (!accepted.empty()) stored = storage_.append(accepted);
  }
  std::vector<Outcome<Clock>> results;
  results.reserve(entries.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!refusals[i].empty()) {
      results.emplace_back(Failure{std::string(refusals[i])});
    } else if (!stored.ok()) {
      // Nothing of the transaction was stored: every pusher in it hears so.
      results.emplace_back(Failure{std::string(kStorageFailed)});
    } else {
      // next walks only the accepted entries, relying on storage giving one clock per stored entry
      // in input order.
      results.emplace_back(stored.value()[next++]);
    }
  }
  if (stored.ok()) {
    // Only namespaces already cached move; a failed commit stored nothing and adds nothing, and
    // with no quota adding stays empty.
    for (auto& [ns, bytes] : adding) {
      if (auto found = used_.find(ns); found != used_.end()) found->second += bytes;
    }
  }
  return [entries = std::move(entries), dones = std::move(dones), results = std::move(results)] {
    for (std::size_t i = 0; i < entries.size(); ++i) dones[i](entries[i], results[i]);
  };
}

std::function<void()> StorageQueue::serve(Job& job) {
  if (auto* read = std::get_if<CatchUpJob>(&job)) {
    // The catch-up is read now, on the writer thread, while the closure is built; only its
    // delivery waits for post.
    return [done = std::move(read->done), state = storage_.catch_up(read->ns, read->doc, read->since, read->page_bytes)]() mutable { done(std::move(state)); };
  }
  if (auto* snap = std::get_if<SnapshotJob>(&job)) {
    std::int64_t room = INT64_MAX;
    if (quota_bytes_ > 0) {
      std::optional<std::int64_t> held = used(snap->ns);
      if (!held) return [done = std::move(snap->done)] { done(Failure{std::string(kStorageFailed)}); };
      // The room left under the quota becomes the snapshot's max_growth; with no quota it is
      // unbounded.
      room = quota_bytes_ - *held;
    }
    Outcome<SnapshotResult> result = storage_.snapshot(snap->ns, snap->doc, snap->clock, snap->bytes, room);
    // What the snapshot freed is read afresh when next needed.
    if (result.ok() && result.value() == SnapshotResult::accepted) used_.erase(snap->ns);
    return [done = std::move(snap->done), result = std::move(result)] { done(result); };
  }
  // A barrier does no storage work: its callback is itself the result, posted behind every earlier
  // result.
  return std::move(std::get<BarrierJob>(job).done);
}

}  // namespace zeku::sync
