// For tests of clients against the real process only: a storage whose catch-up reads fail on
// demand. It is compiled into the test build of the server (zeku-sync-server-faults), never into
// zeku-sync-server. The plan is a file of one letter per coming read: "f" fails that read, any other
// letter lets it through; each read takes the first letter and the file is deleted once empty. A
// missing file lets every read through.
#pragma once

#include <mutex>
#include <string>

#include "storage.hpp"

namespace zeku::sync {

class ReadFaults final : public Storage {
 public:
  ReadFaults(Storage& inner, std::string plan_file) : inner_(inner), plan_file_(std::move(plan_file)) {}

  Outcome<std::vector<Clock>> append(const std::vector<Append>& batch) override { return inner_.append(batch); }
  Outcome<CatchUp> catch_up(const std::string& ns, const std::string& doc, Clock since, std::int64_t page_bytes) override;
  Outcome<SnapshotResult> snapshot(const std::string& ns, const std::string& doc, Clock clock, const std::string& bytes,
                                   std::int64_t max_growth) override {
    return inner_.snapshot(ns, doc, clock, bytes, max_growth);
  }
  Status remove(const std::string& ns, const std::string& doc) override { return inner_.remove(ns, doc); }
  Outcome<Clock> latest_clock(const std::string& ns, const std::string& doc) override { return inner_.latest_clock(ns, doc); }
  Outcome<std::int64_t> used_bytes(const std::string& ns) override { return inner_.used_bytes(ns); }

 private:
  /** Takes the next letter of the plan: whether this read fails. */
  bool next_fails();

  Storage& inner_;
  const std::string plan_file_;
  std::mutex mutex_;
};

}  // namespace zeku::sync
