// The network side: one listener, HTTP for the health probe and CORS preflights, and WebSockets for
// sync. A bad token is refused at the handshake with an HTTP status; nothing here logs a token or a
// request URL.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <unordered_map>

#include "outcome.hpp"
#include "relay.hpp"
#include "tokens.hpp"

namespace zeku::sync {

struct ServerLimits {
  /** Connections that presented an accepted token, at once. */
  std::size_t max_connections = 1024;
  /**
   * Sockets that have not yet presented an accepted token are held apart: each only this long, at
   * most this many from one address, and this many in all, the oldest let go for a new one. A flood
   * of silent sockets so never takes the place of a client with a token.
   */
  std::chrono::milliseconds handshake_timeout{5000};
  std::size_t max_pending_per_address = 8;
  std::size_t max_pending = 256;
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
  void enter(Session* session, const boost::asio::ip::address& from);
  /** Moves a pending session among the authenticated ones; false when they are at their limit. */
  bool authenticate(Session* session);
  void leave(Session* session);

 private:
  struct Pending {
    Session* session;
    boost::asio::ip::address from;
  };
  void accept();
  /** Whether a socket from this address may wait for its handshake; makes room when all wait. */
  bool admit(const boost::asio::ip::address& from);
  void forget_pending(Session* session);

  boost::asio::ip::tcp::acceptor acceptor_;
  Relay& relay_;
  const TokenSet& tokens_;
  ServerLimits limits_;
  std::set<Session*> sessions_;
  std::set<Session*> authenticated_;
  // Oldest first, so that the one waiting longest makes room.
  std::list<Pending> pending_;
  std::unordered_map<Session*, std::list<Pending>::iterator> pending_slot_;
  std::map<boost::asio::ip::address, std::size_t> pending_from_;
  bool stopped_ = false;
};

}  // namespace zeku::sync
