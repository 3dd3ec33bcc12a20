/*
 * Tests command-line parsing into Config, its defaults and refusals, and reading of the token
 * file.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "config.hpp"
#include "temp_dir.hpp"

using namespace zeku::sync;

TEST(CommandLine, ReadsEveryFlag) {
  // --listen is split at its colon into host and port.
  auto parsed = parse_command_line({"--listen", "0.0.0.0:9000", "--data", "d", "--token-file", "t", "--max-update-bytes", "100",
                                    "--quota-bytes", "0", "--max-connections", "3", "--max-queued-bytes", "7777", "--handshake-timeout-ms", "250",
                                    "--max-pending-per-address", "4", "--max-pending-handshakes", "40"});
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const Config& config = parsed.value();
  EXPECT_EQ(config.host, "0.0.0.0");
  EXPECT_EQ(config.port, 9000);
  EXPECT_EQ(config.data_dir, "d");
  EXPECT_EQ(config.token_file, "t");
  EXPECT_EQ(config.max_update_bytes, 100);
  // A quota of 0 is accepted here, while a zero --max-update-bytes is refused below.
  EXPECT_EQ(config.quota_bytes, 0);
  EXPECT_EQ(config.max_connections, 3u);
  EXPECT_EQ(config.max_queued_bytes, 7777);
  EXPECT_EQ(config.handshake_timeout_ms, 250);
  EXPECT_EQ(config.max_pending_per_address, 4u);
  EXPECT_EQ(config.max_pending_handshakes, 40u);
}

TEST(CommandLine, DefaultsAndHelp) {
  auto parsed = parse_command_line({"--data", "d", "--token-file", "t"});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value().host, "127.0.0.1");
  EXPECT_EQ(parsed.value().port, 8787);
  // value() is taken without checking ok(), so --help alone must parse even without --data or
  // --token-file.
  EXPECT_TRUE(parse_command_line({"--help"}).value().help);
  for (const char* flag : {"--listen", "--data", "--token-file", "--max-update-bytes", "--quota-bytes"}) {
    EXPECT_NE(usage().find(flag), std::string::npos) << flag;
  }
}

TEST(CommandLine, RefusesBadInputWithAReason) {
  // In order the cases lack --token-file, lack --data, name an unknown flag, give --listen without
  // a port, a port above 65535, a zero size, a negative quota, a size with a suffix, a flag with
  // no value, a zero timeout, and an update larger than the send queue.
  const std::vector<std::vector<std::string>> bad = {
      {"--data", "d"},
      {"--token-file", "t"},
      {"--data", "d", "--token-file", "t", "--bogus", "1"},
      {"--data", "d", "--token-file", "t", "--listen", "nohost"},
      {"--data", "d", "--token-file", "t", "--listen", "h:70000"},
      {"--data", "d", "--token-file", "t", "--max-update-bytes", "0"},
      {"--data", "d", "--token-file", "t", "--quota-bytes", "-5"},
      {"--data", "d", "--token-file", "t", "--max-update-bytes", "12k"},
      {"--data", "d", "--token-file"},
      {"--data", "d", "--token-file", "t", "--handshake-timeout-ms", "0"},
      // The largest update must fit through a connection's send queue on its own.
      {"--data", "d", "--token-file", "t", "--max-update-bytes", "3000", "--max-queued-bytes", "4000"},
  };
  for (const auto& args : bad) {
    auto parsed = parse_command_line(args);
    EXPECT_FALSE(parsed.ok());
    if (!parsed.ok()) {
      // Each refusal must carry a message, not merely fail.
      EXPECT_FALSE(parsed.error().empty());
    }
  }
}

TEST(TokenFile, OneTokenPerLineBlankLinesSkipped) {
  test_support::TempDir dir;
  const auto path = (dir.path() / "tokens").string();
  // Surrounding spaces and the carriage return are trimmed and the empty line skipped; a file of
  // only blank lines, or no file, is refused.
  std::ofstream(path) << "alpha\n\n  beta  \r\n";
  auto tokens = read_token_file(path);
  ASSERT_TRUE(tokens.ok());
  EXPECT_EQ(tokens.value(), (std::vector<std::string>{"alpha", "beta"}));
  std::ofstream(path) << "\n \n";
  EXPECT_FALSE(read_token_file(path).ok());
  EXPECT_FALSE(read_token_file((dir.path() / "missing").string()).ok());
}
