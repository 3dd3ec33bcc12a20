#pragma once
// Test builds only: the native path dialog answered by a file the test wrote, so everything after
// the dialog (the command's checks, the approved list, the answer to the page) runs as it does for
// a person. Only a build made with ZEKU_SCRIPTED_DIALOGS reads the variable; see gtk/dialogs.cpp.

#include <filesystem>
#include <optional>
#include <string>

#include "core/outcome.hpp"

namespace zeku {

// Names the file that holds the next answer.
inline constexpr const char* path_answer_variable = "ZEKU_TEST_PATH_ANSWER_FILE";

// The file's text without a final line break is the chosen path; an empty or missing file is a
// cancelled dialog. The file is removed, so each answer serves one dialog and the test can see
// that the dialog was asked.
Outcome<std::optional<std::string>> take_path_answer(const std::filesystem::path& file);

}  // namespace zeku
