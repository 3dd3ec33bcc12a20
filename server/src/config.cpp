/*
 * Turns the argument list into a Config, keeping the defaults for absent flags, and reads the
 * token file. Each problem comes back as a Failure with a message fit for the user instead of an
 * exception. Options come as flag-value pairs, and the later of two equal flags wins. After the
 * loop the required paths are checked, and the queued-bytes limit is compared with the largest
 * message one update can make.
 */
#include "config.hpp"

#include <charconv>
#include <fstream>

#include "base64.hpp"

namespace zeku::sync {
namespace {

// The whole text must be digits that from_chars reads into an int64 with nothing left over. A '+'
// sign, spaces or an out-of-range number all fail, as does any value below minimum.
Outcome<std::int64_t> positive_number(const std::string& flag, const std::string& text, std::int64_t minimum) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < minimum) {
    return Failure{flag + " needs a whole number of at least " + std::to_string(minimum) + ", not \"" + text + "\""};
  }
  return value;
}

// Room for a message's members around its payload: a document name escaped at worst, a clock.
constexpr std::int64_t kMessageOverhead = 4096;

// Strips spaces, tabs, CR and LF at both ends: "  abc \r" becomes "abc", and an all-blank line
// becomes empty.
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string usage() {
  return "Usage: zeku-sync-server --data DIR --token-file FILE [options]\n"
         "Stores and relays Zeku's sync updates without reading them.\n\n"
         "  --listen HOST:PORT      address to listen on (default 127.0.0.1:8787; port 0 picks a free one)\n"
         "  --data DIR              folder of the database, created when missing\n"
         "  --token-file FILE       accepted tokens, one per line\n"
         "  --max-update-bytes N    largest single change, in bytes (default 8388608)\n"
         "  --quota-bytes N         bytes the stored documents may take, 0 for no limit (default 0)\n"
         "  --max-connections N     connections with an accepted token at once (default 1024)\n"
         "  --max-queued-bytes N    unsent bytes one connection may hold before it is closed (default 67108864)\n"
         "  --handshake-timeout-ms N  time a new socket has to present an accepted token (default 5000)\n"
         "  --max-pending-per-address N  sockets from one address still in their handshake (default 8)\n"
         "  --max-pending-handshakes N  sockets still in their handshake in all; the oldest makes room (default 256)\n"
         "  --help                  print this text\n";
}

Outcome<Config> parse_command_line(const std::vector<std::string>& args) {
  Config config;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Help is answered as soon as it is met, before the required flags are checked, but a bad
    // option before it still fails first.
    if (flag == "--help" || flag == "-h") {
      config.help = true;
      return config;
    }
    // Every other flag takes the next argument as its value, so a flag in last place is refused
    // here whether it is known or not.
    if (i + 1 >= args.size()) return Failure{"unknown option or missing value: " + flag};
    const std::string& value = args[++i];
    if (flag == "--listen") {
      // The last colon splits host from port, so "[::1]:8787" gives host "::1" once the brackets
      // are stripped; a leading colon means no host at all.
      const auto colon = value.rfind(':');
      if (colon == std::string::npos || colon == 0) return Failure{"--listen needs HOST:PORT, not \"" + value + "\""};
      Outcome<std::int64_t> port = positive_number("--listen", value.substr(colon + 1), 0);
      if (!port.ok() || port.value() > 65535) return Failure{"--listen needs a port from 0 to 65535, not \"" + value + "\""};
      config.host = value.substr(0, colon);
      if (config.host.size() > 2 && config.host.front() == '[' && config.host.back() == ']') config.host = config.host.substr(1, config.host.size() - 2);
      config.port = static_cast<std::uint16_t>(port.value());
    } else if (flag == "--data") {
      config.data_dir = value;
    } else if (flag == "--token-file") {
      config.token_file = value;
    } else if (flag == "--max-update-bytes" || flag == "--quota-bytes" || flag == "--max-connections" || flag == "--max-queued-bytes" ||
               flag == "--handshake-timeout-ms" || flag == "--max-pending-per-address" || flag == "--max-pending-handshakes") {
      // Only the quota may be zero, its way of saying no limit; every other number needs at least
      // 1.
      Outcome<std::int64_t> number = positive_number(flag, value, flag == "--quota-bytes" ? 0 : 1);
      if (!number.ok()) return Failure{number.error()};
      if (flag == "--max-update-bytes") config.max_update_bytes = number.value();
      if (flag == "--quota-bytes") config.quota_bytes = number.value();
      if (flag == "--max-connections") config.max_connections = static_cast<std::size_t>(number.value());
      if (flag == "--max-queued-bytes") config.max_queued_bytes = number.value();
      if (flag == "--handshake-timeout-ms") config.handshake_timeout_ms = number.value();
      if (flag == "--max-pending-per-address") config.max_pending_per_address = static_cast<std::size_t>(number.value());
      if (flag == "--max-pending-handshakes") config.max_pending_handshakes = static_cast<std::size_t>(number.value());
    } else {
      return Failure{"unknown option: " + flag};
    }
  }
  if (config.data_dir.empty()) return Failure{"--data DIR is required"};
  if (config.token_file.empty()) return Failure{"--token-file FILE is required"};
  // Every stored entry must fit through a connection on its own, as a live update or a page of one.
  const std::int64_t largest = static_cast<std::int64_t>(base64_encoded_size(static_cast<std::size_t>(config.max_update_bytes))) + kMessageOverhead;
  if (config.max_queued_bytes < largest) {
    return Failure{"--max-queued-bytes must be at least " + std::to_string(largest) + " to carry the largest update of --max-update-bytes"};
  }
  return config;
}

Outcome<std::vector<std::string>> read_token_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return Failure{"cannot read the token file " + path};
  std::vector<std::string> tokens;
  std::string line;
  // Lines are kept in file order, and duplicates are not merged.
  while (std::getline(in, line)) {
    std::string token = trim(line);
    if (!token.empty()) tokens.push_back(std::move(token));
  }
  if (tokens.empty()) return Failure{"the token file " + path + " holds no token"};
  return tokens;
}

}  // namespace zeku::sync
