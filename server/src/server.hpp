// The network side: one listener, HTTP for the health probe and CORS preflights, and WebSockets for
// sync. A bad token is refused at the handshake with an HTTP status; nothing here logs a token or a
// request URL.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <set>

#include "outcome.hpp"
#include "relay.hpp"
#include "tokens.hpp"

namespace zeku::sync {

struct ServerLimits {
  std::size_t max_connections = 1024;
  std::int64_t max_queued_bytes = 64 * 1024 * 1024;
  /** Largest WebSocket message read at all; pushes below it but above the update limit get a refusal. */
  std::uint64_t max_message_bytes = 0;
};

class Session;

class Server {
 public:
  Server(boost::asio::io_context& io, Relay& relay, const TokenSet& tokens, ServerLimits limits);
  Outcome<boost::asio::ip::tcp::endpoint> listen(const std::string& host, std::uint16_t port);
  /** Stops accepting, and closes every connection once what was asked of storage is done and answered. */
  void stop();

  // For sessions.
  Relay& relay() { return relay_; }
  const TokenSet& tokens() const { return tokens_; }
  const ServerLimits& limits() const { return limits_; }
  void enter(Session* session) { sessions_.insert(session); }
  void leave(Session* session) { sessions_.erase(session); }

 private:
  void accept();

  boost::asio::ip::tcp::acceptor acceptor_;
  Relay& relay_;
  const TokenSet& tokens_;
  ServerLimits limits_;
  std::set<Session*> sessions_;
  bool stopped_ = false;
};

}  // namespace zeku::sync
