/*
 * Wraps a storage so that each catch-up first consumes one letter of a plan file. The file is
 * reread and rewritten on every call, under a mutex, so that concurrent reads each take a distinct
 * letter.
 */
#include "read_faults.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zeku::sync {

bool ReadFaults::next_fails() {
  std::lock_guard lock(mutex_);
  std::error_code ignored;
  std::ifstream in(plan_file_, std::ios::binary);
  if (!in) return false;
  std::string plan((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  while (!plan.empty() && (plan.back() == '\n' || plan.back() == '\r' || plan.back() == ' ')) plan.pop_back();
  if (plan.empty()) {
    std::filesystem::remove(plan_file_, ignored);
    return false;
  }
  const bool fails = plan.front() == 'f';
  plan.erase(0, 1);
  if (plan.empty()) {
    std::filesystem::remove(plan_file_, ignored);
  } else {
    std::ofstream(plan_file_, std::ios::binary | std::ios::trunc) << plan;
  }
  return fails;
}

Outcome<CatchUp> ReadFaults::catch_up(const std::string& ns, const std::string& doc, Clock since, std::int64_t page_bytes) {
  if (next_fails()) return Failure{"catch-up: failed on purpose by the read plan"};
  return inner_.catch_up(ns, doc, since, page_bytes);
}

}  // namespace zeku::sync
