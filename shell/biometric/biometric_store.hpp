#pragma once
// biometric.json: slot name → kept value. This platform has no biometric store, so the file is
// only ever read and pruned; a value found there is a leftover that can no longer be opened.

#include <filesystem>
#include <string>

#include "core/outcome.hpp"

namespace zeku {

// "none" when nothing (or an empty value) is kept; "invalidated" after removing a leftover.
Outcome<std::string> open_biometric_slot(const std::filesystem::path& file, const std::string& slot);

Status forget_biometric_slot(const std::filesystem::path& file, const std::string& slot);

}  // namespace zeku
