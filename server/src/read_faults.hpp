// For tests of clients against the real process only: a storage whose catch-up reads fail on
// demand. It is compiled into the test build of the server (zeku-sync-server-faults), never into
// zeku-sync-server. The plan is a file of one letter per coming read: "f" fails that read, any other
// letter lets it through; each read takes the first letter and the file is deleted once empty. A
// missing file lets every read through.
#pragma once

#include <mutex>
#include <string>

#include "forwarding_storage.hpp"

namespace zeku::sync {

class ReadFaults final : public ForwardingStorage {
 public:
  ReadFaults(Storage& inner, std::string plan_file) : ForwardingStorage(inner), plan_file_(std::move(plan_file)) {}

  Outcome<CatchUp> catch_up(const std::string& ns, const std::string& doc, Clock since, std::int64_t page_bytes) override;

 private:
  /** Takes the next letter of the plan: whether this read fails. */
  bool next_fails();

  const std::string plan_file_;
  std::mutex mutex_;
};

}  // namespace zeku::sync
