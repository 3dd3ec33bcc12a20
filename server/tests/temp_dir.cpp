/*
 * Creates a uniquely named directory under the system temporary path on construction, throwing
 * with errno when mkdtemp fails, and removes it with all its contents on destruction.
 */
#include "temp_dir.hpp"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace zeku::sync::test_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zeku-sync-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern holds the created path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error code is ignored so a failed cleanup never throws from the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zeku::sync::test_support
