// Test helpers around the storage thread: a storage that reports what it has made durable and can
// be slowed or held before each commit, and an inbox that plays the network thread, running the
// storage thread's results only when a test says so.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "forwarding_storage.hpp"

namespace zeku::sync::test_support {

class WatchedStorage final : public ForwardingStorage {
 public:
  explicit WatchedStorage(Storage& inner) : ForwardingStorage(inner) {}

  /** Runs on the writer thread before every append transaction. */
  std::function<void()> before_append;
  /** Runs on the writer thread before every catch-up read; true makes that read fail. */
  std::function<bool()> fail_read;

  /** The highest clock of the document whose commit has returned. */
  Clock durable(const std::string& ns, const std::string& doc) {
    std::lock_guard lock(mutex_);
    return durable_[{ns, doc}];
  }
  int append_calls() {
    std::lock_guard lock(mutex_);
    return append_calls_;
  }

  Outcome<std::vector<Clock>> append(const std::vector<Append>& batch) override {
    if (before_append) before_append();
    Outcome<std::vector<Clock>> stored = inner_.append(batch);
    std::lock_guard lock(mutex_);
    ++append_calls_;
    if (stored.ok()) {
      for (std::size_t i = 0; i < batch.size(); ++i) {
        Clock& known = durable_[{batch[i].ns, batch[i].doc}];
        known = std::max(known, stored.value()[i]);
      }
    }
    return stored;
  }
  Outcome<CatchUp> catch_up(const std::string& ns, const std::string& doc, Clock since, std::int64_t page_bytes) override {
    if (fail_read && fail_read()) return Failure{"read failed on purpose"};
    return inner_.catch_up(ns, doc, since, page_bytes);
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Clock> durable_;
  int append_calls_ = 0;
};

class Inbox {
 public:
  void post(std::function<void()> result) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(result));
  }
  /** Runs every result handed back so far, in order; how many. */
  std::size_t run() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(waiting_);
    }
    for (auto& result : now) result();
    return now.size();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> waiting_;
};

}  // namespace zeku::sync::test_support
