// zeku-sync-server: stores and relays sync updates without reading them.
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>

#include "config.hpp"
#include "relay.hpp"
#include "server.hpp"
#include "sqlite_storage.hpp"
#include "storage_queue.hpp"
#include "tokens.hpp"
#ifdef ZEKU_SYNC_FAULTS
#include "read_faults.hpp"
#endif

using namespace zeku::sync;

namespace {

// Prints the message to standard error with the program's name; 2 is the exit status of every
// startup failure here.
int fail(const std::string& message) {
  std::cerr << "zeku-sync-server: " << message << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string help_text = usage();
#ifdef ZEKU_SYNC_FAULTS
  // The test build's one extra switch, taken out before the ordinary command line is read.
  std::string read_plan;
  // Only the first --fail-reads-file that has a value is taken out, so the parser, which knows no
  // such flag, never sees it.
  for (auto flag = args.begin(); flag != args.end(); ++flag) {
    if (*flag != "--fail-reads-file" || std::next(flag) == args.end()) continue;
    read_plan = *std::next(flag);
    args.erase(flag, flag + 2);
    break;
  }
  help_text += "  --fail-reads-file FILE  (test build) one letter per coming catch-up read: f fails it\n";
#endif
  Outcome<Config> parsed = parse_command_line(args);
  if (!parsed.ok()) return fail(parsed.error() + "\n\n" + help_text);
  const Config& config = parsed.value();
  if (config.help) {
    std::cout << help_text;
    return 0;
  }
  Outcome<std::vector<std::string>> tokens = read_token_file(config.token_file);
  if (!tokens.ok()) return fail(tokens.error());

  std::error_code fs_error;
  std::filesystem::create_directories(config.data_dir, fs_error);
  // The check after creation refuses a path that exists but is not a folder.
  if (fs_error || !std::filesystem::is_directory(config.data_dir)) {
    return fail("the data folder " + config.data_dir + " cannot be used: " + (fs_error ? fs_error.message() : "not a folder"));
  }
  Outcome<std::unique_ptr<SqliteStorage>> storage = SqliteStorage::open((std::filesystem::path(config.data_dir) / "zeku-sync.sqlite3").string());
  if (!storage.ok()) return fail(storage.error());

  Storage* store = storage.value().get();
#ifdef ZEKU_SYNC_FAULTS
  std::optional<ReadFaults> faults;
  // The optional keeps the wrapper alive for the rest of main, and store points at it so that
  // every later reader goes through the plan.
  if (!read_plan.empty()) store = &faults.emplace(*store, read_plan);
#endif

  const TokenSet token_set(tokens.value());
  // Declared before the queue: the writer thread hands results to it until the queue is gone.
  boost::asio::io_context io;
  StorageQueue queue(*store, config.quota_bytes, [&io](std::function<void()> done) { boost::asio::post(io, std::move(done)); });
  RelayLimits relay_limits;
  relay_limits.max_update_bytes = config.max_update_bytes;
  // Example: the default 67108864 queued bytes give a quarter, 16777216, which the 4194304 cap
  // brings down to 4 MiB per catch-up page.
  relay_limits.page_bytes = catch_up_page_bytes(config.max_queued_bytes);
  Relay relay(queue, relay_limits);
  ServerLimits limits;
  limits.max_connections = config.max_connections;
  limits.handshake_timeout = std::chrono::milliseconds(config.handshake_timeout_ms);
  limits.max_pending_per_address = config.max_pending_per_address;
  limits.max_pending = config.max_pending_handshakes;
  limits.max_queued_bytes = config.max_queued_bytes;
  limits.max_message_bytes = static_cast<std::uint64_t>(config.max_update_bytes) / 3 * 4 * 4 + 64 * 1024;
  Server server(io, relay, token_set, limits);
  // With port 0 in the config a free port is picked, and the endpoint returned here gives the
  // actual one printed below.
  Outcome<boost::asio::ip::tcp::endpoint> endpoint = server.listen(config.host, config.port);
  if (!endpoint.ok()) return fail(endpoint.error());

  boost::asio::signal_set signals(io, SIGTERM, SIGINT);
  // Stopping the server lets io.run return once its remaining work is done; the signal number is
  // ignored.
  signals.async_wait([&](const boost::system::error_code&, int) { server.stop(); });
  // Writing to a socket whose peer has gone would otherwise end the process with SIGPIPE; with the
  // signal ignored, the write fails with an error instead.
  std::signal(SIGPIPE, SIG_IGN);

  std::cout << "zeku-sync-server ready on " << endpoint.value().address().to_string() << ":" << endpoint.value().port() << std::endl;
  // Runs every network and completion handler on this thread until nothing is left to do.
  io.run();
  // Whatever was still queued is stored before the process ends.
  queue.wait_idle();
  std::cout << "zeku-sync-server stopped" << std::endl;
  return 0;
}
