#include "core/download_names.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zeku {
namespace {

TEST(DownloadNames, KeepOnlyAPlainFileName) {
  const std::pair<std::string, std::string> cases[] = {
      {"zeku-backup-manual-2026-12-15-10-00-00.zeku", "zeku-backup-manual-2026-12-15-10-00-00.zeku"},
      {"zeku-key-Рабочее-пространство.zekukey", "zeku-key-Рабочее-пространство.zekukey"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\evil.exe", "evil.exe"},
      {"..", "download"},
      {"", "download"},
      {"  . hidden ", "hidden"},
      {std::string("a\nb\x7f\x01.txt"), "ab.txt"},
  };
  for (const auto& [suggested, saved] : cases) EXPECT_EQ(safe_download_name(suggested), saved) << suggested;
}

TEST(DownloadNames, LongNamesAreCutOnACharacterBoundaryAndKeepTheirExtension) {
  std::string stem;
  for (int i = 0; i < 200; ++i) stem += "€";  // three bytes each
  const std::string name = safe_download_name(stem + ".zeku");
  EXPECT_EQ(name.size(), 254u);  // 250 bytes of stem would split a sign
  EXPECT_EQ(name.substr(name.size() - 5), ".zeku");
  EXPECT_EQ(name.substr(0, 249), stem.substr(0, 249));
}

TEST(DownloadNames, NeverReuseATakenName) {
  std::set<std::string> taken = {"zeku-vault.zekuvault", "zeku-vault (1).zekuvault", "notes"};
  const auto is_taken = [&](const std::string& name) { return taken.count(name) > 0; };
  EXPECT_EQ(unique_download_name("fresh.zekukey", is_taken), "fresh.zekukey");
  EXPECT_EQ(unique_download_name("zeku-vault.zekuvault", is_taken), "zeku-vault (2).zekuvault");
  EXPECT_EQ(unique_download_name("notes", is_taken), "notes (1)");
  // A name at the length limit still gets its number, by giving up some of its stem.
  const std::string longest(250, 'a');
  taken.insert(longest + ".zeku");
  const std::string copy = unique_download_name(longest + ".zeku", is_taken);
  EXPECT_EQ(copy.size(), 255u);
  EXPECT_EQ(copy.substr(copy.size() - 9), " (1).zeku");
}

}  // namespace
}  // namespace zeku
