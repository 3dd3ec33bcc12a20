/*
 * Reads, prunes and rewrites a JSON file that maps slot names to kept strings. load_slots turns a
 * missing file into an empty object and refuses anything but an object whose every value is a
 * string. Both public functions hold one mutex across the whole load, change and save, so parallel
 * workers cannot undo each other's removals. Opening never hands back a kept value: it drops a
 * found entry and reports "invalidated".
 */
#include "biometric/biometric_store.hpp"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/file_io.hpp"
#include "core/private_files.hpp"

namespace zeku {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Opening and forgetting read, prune and rewrite the file on parallel workers; two at once would
// each write back what the other removed.
std::mutex slots_file;

// Empty object when the file does not exist.
Outcome<json> load_slots(const fs::path& file) {
  // The result is a failure on a read error, an empty optional when the file is absent, and the
  // text otherwise.
  auto contents = read_file_if_present(file);
  if (!contents) return contents.failure();
  if (!contents->has_value()) return json::object();
  // Parsing without exceptions yields a discarded value for malformed text, which fails is_object
  // below, so bad JSON and a wrong shape get the same message.
  json parsed = json::parse(**contents, nullptr, /*allow_exceptions=*/false);
  const bool valid = parsed.is_object() &&
                     std::all_of(parsed.begin(), parsed.end(), [](const json& value) { return value.is_string(); });
  if (!valid) return fail("invalid " + file.filename().string() + ": expected a JSON object of strings");
  return parsed;
}

Status save_slots(const fs::path& file, const json& slots) { return replace_private_file(file, slots.dump(2) + "\n"); }

}  // namespace

Outcome<std::string> open_biometric_slot(const fs::path& file, const std::string& slot) {
  const std::lock_guard<std::mutex> lock(slots_file);
  auto slots = load_slots(file);
  if (!slots) return slots.failure();
  json& all = slots.value();
  auto kept = all.find(slot);
  // A missing slot and a slot kept as an empty string both answer "none" without rewriting the
  // file; get_ref cannot throw because load_slots checked every value is a string.
  if (kept == all.end() || kept->get_ref<const std::string&>().empty()) return std::string("none");
  all.erase(kept);
  // The entry leaves the disk before the answer, so a second open of the same slot answers "none".
  if (auto saved = save_slots(file, all); !saved) return saved.failure();
  return std::string("invalidated");
}

Status forget_biometric_slot(const fs::path& file, const std::string& slot) {
  const std::lock_guard<std::mutex> lock(slots_file);
  auto slots = load_slots(file);
  if (!slots) return slots.failure();
  // erase returns how many entries it removed; with zero the file is not rewritten and forgetting
  // still succeeds.
  if (slots.value().erase(slot) == 0) return success();
  return save_slots(file, slots.value());
}

}  // namespace zeku
