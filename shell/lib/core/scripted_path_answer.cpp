/*
 * Reads a one-shot test answer file for the path dialog, deletes it, and returns its text minus
 * one final line break, or nothing when the file is missing or empty.
 */
#include "core/scripted_path_answer.hpp"

#include <system_error>

#include "core/file_io.hpp"

namespace zeku {

namespace fs = std::filesystem;

Outcome<std::optional<std::string>> take_path_answer(const fs::path& file) {
  auto contents = read_file_if_present(file);
  if (!contents) return contents.failure();
  // A missing file means a cancelled dialog, and there is nothing to remove.
  if (!contents->has_value()) return std::optional<std::string>();

  // An answer left in place would answer the next dialog too.
  std::error_code error;
  fs::remove(file, error);
  if (error) return fail("could not remove " + file.string() + ": " + error.message());

  std::string chosen = std::move(contents).value().value();
  // Only one final line break is dropped, so "a\n\n" gives "a\n".
  if (chosen.ends_with('\n')) chosen.pop_back();
  if (chosen.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(chosen));
}

}  // namespace zeku
