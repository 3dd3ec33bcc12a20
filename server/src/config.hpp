// The command line: every tool and test starts the server the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outcome.hpp"

namespace zeku::sync {

struct Config {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8787;
  std::string data_dir;
  std::string token_file;
  std::int64_t max_update_bytes = 8 * 1024 * 1024;
  std::int64_t quota_bytes = 0;
  std::size_t max_connections = 1024;
  std::int64_t max_queued_bytes = 64 * 1024 * 1024;
  std::int64_t handshake_timeout_ms = 5000;
  std::size_t max_pending_per_address = 8;
  std::size_t max_pending_handshakes = 256;
  bool help = false;
};

std::string usage();
Outcome<Config> parse_command_line(const std::vector<std::string>& args);
/** The accepted tokens, one per line; blank lines are skipped. No token at all is an error. */
Outcome<std::vector<std::string>> read_token_file(const std::string& path);

}  // namespace zeku::sync
