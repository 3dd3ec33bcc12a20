/*
 * Keeps a JSON list of approved folder paths and opens folders only through it.
 * approve_chosen_folder resolves a picked folder, adds it to the list and opens it.
 * open_approved_folder resolves a path and opens it only when that exact canonical string is
 * listed. Rewrites of the list are serialized by one mutex, held across the read, the change and
 * the write.
 */
#include "core/approved_folders.hpp"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/file_io.hpp"
#include "core/private_files.hpp"
#include "core/path_resolution.hpp"

namespace zeku {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Approvals read, extend and rewrite the list; two at once would lose one of them.
std::mutex approvals;

Outcome<OpenedFolder> opened(fs::path canonical, ResolveMode resolve) {
  auto fd = open_allowed_folder(canonical, resolve);
  if (!fd) return fd.failure();
  return OpenedFolder{std::move(canonical), std::move(fd).value()};
}

}  // namespace

Outcome<std::vector<std::string>> load_approved_folders(const fs::path& file) {
  auto contents = read_file_if_present(file);
  if (!contents) return contents.failure();
  if (!contents->has_value()) return std::vector<std::string>();

  // Parsing without exceptions yields a discarded value on bad JSON. That value is not an array,
  // so it falls into the same error as a wrong shape.
  const json parsed = json::parse(**contents, nullptr, /*allow_exceptions=*/false);
  const bool strings_only =
      parsed.is_array() && std::all_of(parsed.begin(), parsed.end(), [](const json& item) { return item.is_string(); });
  if (!strings_only) return fail("invalid " + file.filename().string() + ": expected a JSON array of strings");
  return parsed.get<std::vector<std::string>>();
}

Status approve_folder(const fs::path& file, const std::string& canonical) {
  const std::lock_guard<std::mutex> lock(approvals);
  auto folders = load_approved_folders(file);
  if (!folders) return folders.failure();
  std::vector<std::string> list = std::move(folders).value();
  list.push_back(canonical);
  // Sorting and then removing equal neighbours keeps the file sorted and free of duplicates.
  // Approving a listed folder again writes the same content.
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());

  std::string text;
  // dump throws for strings that are not valid UTF-8. That case is returned as a failure, and the
  // file is left untouched.
  try {
    text = json(list).dump(2) + "\n";
  } catch (const json::exception&) {
    return fail("folder path is not valid UTF-8: " + canonical);
  }
  return replace_private_file(file, text);
}

Outcome<OpenedFolder> approve_chosen_folder(const fs::path& file, const fs::path& chosen, ResolveMode resolve) {
  auto canonical = canonical_path(chosen);
  if (!canonical) return canonical.failure();
  // The approval is written before opening, so the folder stays listed even when opening it then
  // fails.
  if (auto approved = approve_folder(file, canonical->string()); !approved) return approved.failure();
  return opened(std::move(canonical).value(), resolve);
}

Outcome<OpenedFolder> open_approved_folder(const fs::path& file, const fs::path& path, ResolveMode resolve) {
  auto canonical = canonical_path(path);
  if (!canonical) return canonical.failure();
  auto folders = load_approved_folders(file);
  if (!folders) return folders.failure();
  // The comparison is exact on canonical strings, which is why the path is resolved first: a link
  // to an approved folder resolves to the listed path.
  if (std::find(folders->begin(), folders->end(), canonical->string()) == folders->end()) {
    return fail(std::string(not_approved_message));
  }
  return opened(std::move(canonical).value(), resolve);
}

}  // namespace zeku
