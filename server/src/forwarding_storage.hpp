// A storage that hands every call to another one: the base of wrappers that change one or two
// calls (faults on demand in test builds, watching what became durable in tests).
#pragma once

#include "storage.hpp"

namespace zeku::sync {

class ForwardingStorage : public Storage {
 public:
  explicit ForwardingStorage(Storage& inner) : inner_(inner) {}

  Outcome<std::vector<Clock>> append(const std::vector<Append>& batch) override { return inner_.append(batch); }
  Outcome<CatchUp> catch_up(const std::string& ns, const std::string& doc, Clock since, std::int64_t page_bytes) override {
    return inner_.catch_up(ns, doc, since, page_bytes);
  }
  Outcome<SnapshotResult> snapshot(const std::string& ns, const std::string& doc, Clock clock, const std::string& bytes,
                                   std::int64_t max_growth) override {
    return inner_.snapshot(ns, doc, clock, bytes, max_growth);
  }
  Status remove(const std::string& ns, const std::string& doc) override { return inner_.remove(ns, doc); }
  Outcome<Clock> latest_clock(const std::string& ns, const std::string& doc) override { return inner_.latest_clock(ns, doc); }
  Outcome<std::int64_t> used_bytes(const std::string& ns) override { return inner_.used_bytes(ns); }

 protected:
  Storage& inner_;
};

}  // namespace zeku::sync
