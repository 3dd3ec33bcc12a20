/*
 * Accepts TCP connections and runs each one as a Session. A Session reads one HTTP request under a
 * deadline, then either gives a plain answer (preflight, health probe, not-found or a refusal) and
 * closes, or upgrades to a WebSocket bound to the namespace its token names. The Server tracks
 * every session and keeps those without an accepted token in an oldest-first list, also counted
 * per address; a session moves to the authenticated set once its token passes and there is room.
 * Text messages go to the Relay, which answers through deliver and when_sent. Outgoing messages
 * are written one at a time from a queue whose unsent bytes are capped, and reading pauses while
 * the relay reports the peer saturated.
 */
#include "server.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

namespace zeku::sync {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Clients ping every 25 s; a socket silent for this long is dead.
constexpr auto kIdleTimeout = std::chrono::seconds(120);
// These caps apply to the plain HTTP request only; exceeding either makes the read fail, and
// on_request then ends the session without an answer.
constexpr std::uint32_t kHeaderLimit = 8 * 1024;
constexpr std::uint64_t kBodyLimit = 64 * 1024;

}  // namespace

// A Session stays alive only through the shared pointers its pending handlers capture, or through
// paused_ while reading is held. Once none remain, the destructor runs.
class Session final : public std::enable_shared_from_this<Session>, public Peer {
 public:
  Session(tcp::socket socket, Server& server, const asio::ip::address& from) : stream_(std::move(socket)), server_(server) {
    server_.enter(this, from);
  }
  ~Session() override {
    // The peer leaves the relay's subscriptions and owed answers, then the server's sets, so
    // neither keeps a pointer to a destroyed session.
    server_.relay().leave(*this);
    server_.leave(this);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void start() {
    // The deadline covers the whole request and any plain answer to it.
    stream_.expires_after(server_.limits().handshake_timeout);
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_request(ec); });
  }

  void deliver(std::shared_ptr<const std::string> message) override {
    if (closing_ || !ws_) return;
    // queued_ counts bytes handed over but not yet written, including the message in flight. With
    // the default 64 MiB limit and 60 MiB waiting, a 5 MiB message closes the connection instead
    // of being queued.
    queued_ += static_cast<std::int64_t>(message->size());
    // A reader that does not keep up is dropped rather than allowed to hold unbounded memory.
    if (queued_ > server_.limits().max_queued_bytes) {
      shut();
      return;
    }
    queue_.push_back(Outgoing{std::move(message), {}});
    // Only a message arriving on an empty queue starts a write. Later ones are picked up by
    // write_next's completion, because a WebSocket stream allows one write at a time.
    if (queue_.size() == 1) write_next();
  }

  // The callback rides on the last queued message and runs once that message is written; a second
  // callback on the same message runs after the first. With nothing queued it is posted, so it
  // never runs inside this call. On a closing or not yet upgraded session it is dropped.
  void when_sent(std::function<void()> sent) override {
    if (closing_ || !ws_) return;
    if (queue_.empty()) {
      asio::post(stream_executor(), std::move(sent));
      return;
    }
    std::function<void()>& after = queue_.back().sent;
    after = after ? [first = std::move(after), then = std::move(sent)] {
      first();
      then();
    } : std::move(sent);
  }

  void resume() override {
    if (!paused_) return;
    // The local copy keeps the session alive through read_next; if the session is closing,
    // dropping the copy here may end it.
    std::shared_ptr<Session> self = std::move(paused_);
    if (!closing_) read_next();
  }

  void shut() {
    // Closing the socket makes pending reads and writes complete with an error; their handlers
    // return and let go of the session.
    closing_ = true;
    beast::error_code ignored;
    if (ws_) {
      beast::get_lowest_layer(*ws_).socket().close(ignored);
    } else {
      stream_.socket().close(ignored);
    }
    // Let go of a paused session later, never while the relay may be walking its peers.
    if (paused_) asio::post(stream_executor(), [self = std::move(paused_)] {});
  }

 private:
  // After the upgrade, stream_ has been moved into ws_, so the executor must come from whichever
  // one holds the socket.
  asio::any_io_executor stream_executor() { return ws_ ? ws_->get_executor() : stream_.get_executor(); }

  std::string_view target() const { return std::string_view(request_.target().data(), request_.target().size()); }

  void on_request(beast::error_code ec) {
    if (ec) return;
    request_ = parser_->release();
    parser_.reset();
    // Any request asking for an upgrade goes to the token check, whatever its path or method.
    if (websocket::is_upgrade(request_)) return upgrade();
    if (request_.method() == http::verb::options) return respond(http::status::no_content, "");
    if (request_.method() == http::verb::get && path_of(target()) == "/health") {
      return respond(http::status::ok, R"({"ok":true})");
    }
    respond(http::status::not_found, R"({"error":"not-found"})");
  }

  void upgrade() {
    std::optional<std::string> ns = server_.tokens().check(token_from_target(target()));
    if (!ns) return respond(http::status::unauthorized, R"({"error":"unauthorized"})");
    // A refused token gets 401. A good token that arrives while max_connections sessions are
    // authenticated gets 503 and stays pending until the answer is written.
    if (!server_.authenticate(this)) return respond(http::status::service_unavailable, R"({"error":"busy"})");
    ns_ = std::move(*ns);
    ws_.emplace(std::move(stream_));
    // This stops the deadline set in start. From here the WebSocket's own handshake and idle
    // timeouts apply, and with server pings off, a connection lives only while the client's
    // traffic keeps arriving within 120 s.
    beast::get_lowest_layer(*ws_).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = server_.limits().handshake_timeout;
    timeouts.idle_timeout = kIdleTimeout;
    timeouts.keep_alive_pings = false;
    ws_->set_option(timeouts);
    ws_->read_message_max(server_.limits().max_message_bytes);
    ws_->async_accept(request_, [self = shared_from_this()](beast::error_code error) {
      if (error) return;
      self->request_ = {};
      self->read_next();
    });
  }

  void read_next() {
    ws_->async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_message(ec); });
  }

  void on_message(beast::error_code ec) {
    if (ec || closing_) return;
    if (ws_->got_text()) {
      // The text is copied out and the buffer emptied before the next read. Binary messages are
      // read and dropped.
      const std::string text = beast::buffers_to_string(buffer_.data());
      buffer_.consume(buffer_.size());
      server_.relay().receive(*this, ns_, text);
    } else {
      buffer_.consume(buffer_.size());
    }
    // A peer whose storage work piles up is not read until the queue catches up: the socket's own
    // flow control then slows it down. Held here meanwhile, since no read keeps it alive.
    if (server_.relay().saturated(*this)) {
      paused_ = shared_from_this();
      return;
    }
    read_next();
  }

  void write_next() {
    ws_->text(true);
    ws_->async_write(asio::buffer(*queue_.front().message), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      // The front entry is the message just written: its bytes leave queued_ and its callback is
      // taken before the pop. The next write starts before `sent` runs, so anything `sent`
      // delivers queues behind it. On an error or while closing, no further write starts.
      self->queued_ -= static_cast<std::int64_t>(self->queue_.front().message->size());
      std::function<void()> sent = std::move(self->queue_.front().sent);
      self->queue_.pop_front();
      if (self->closing_) return;
      if (!self->queue_.empty()) self->write_next();
      if (sent) sent();
    });
  }

  void respond(http::status status, std::string body) {
    // Every plain answer closes the connection: keep-alive is off, and after the write the sending
    // side is shut down.
    response_.emplace(status, request_.version());
    auto& response = *response_;
    // The web view's origin is the shell's own scheme, so every answer allows any origin.
    response.set(http::field::access_control_allow_origin, "*");
    response.set(http::field::access_control_allow_methods, "GET, POST, PUT, PATCH, DELETE");
    response.set(http::field::access_control_allow_headers, "authorization, content-type");
    response.set(http::field::access_control_max_age, "600");
    response.set(http::field::cache_control, "no-store");
    if (!body.empty()) response.set(http::field::content_type, "application/json");
    response.keep_alive(false);
    response.body() = std::move(body);
    response.prepare_payload();
    http::async_write(stream_, response, [self = shared_from_this()](beast::error_code, std::size_t) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
  }

  // Holds the socket until the upgrade and is moved from afterwards; from then on only ws_ is
  // used.
  beast::tcp_stream stream_;
  Server& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::request<http::string_body> request_;
  std::optional<http::response<http::string_body>> response_;
  std::optional<websocket::stream<beast::tcp_stream>> ws_;
  std::string ns_;
  struct Outgoing {
    std::shared_ptr<const std::string> message;
    std::function<void()> sent;
  };
  std::deque<Outgoing> queue_;
  std::int64_t queued_ = 0;
  bool closing_ = false;
  std::shared_ptr<Session> paused_;
};

Server::Server(asio::io_context& io, Relay& relay, const TokenSet& tokens, ServerLimits limits)
    : acceptor_(io), relay_(relay), tokens_(tokens), limits_(limits) {}

// The host must be an IP literal; no name is resolved. The returned endpoint is the one actually
// bound, so port 0 yields the port the system picked.
Outcome<tcp::endpoint> Server::listen(const std::string& host, std::uint16_t port) {
  beast::error_code ec;
  const auto address = asio::ip::make_address(host, ec);
  if (ec) return Failure{"cannot listen on \"" + host + "\": not an IP address"};
  const tcp::endpoint endpoint(address, port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return Failure{"cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message()};
  accept();
  return acceptor_.local_endpoint();
}

void Server::accept() {
  // Each completion arms the next accept, even after an error, until stop sets stopped_.
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (stopped_) return;
    if (!ec) {
      beast::error_code ignored;
      const tcp::endpoint peer = socket.remote_endpoint(ignored);
      // A socket whose remote address cannot be read, or which admit refuses, is closed without a
      // Session.
      if (ignored || !admit(peer.address())) {
        socket.close(ignored);
      } else {
        // Every message is one whole write and should leave at once, not wait for the peer's
        // delayed acknowledgement of the previous one.
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Session>(std::move(socket), *this, peer.address())->start();
      }
    }
    accept();
  });
}

// With all 256 default pending slots taken, a socket from an address holding fewer than 8 pending
// ones evicts and shuts the oldest pending session. An address already holding 8 is refused even
// when global room exists.
bool Server::admit(const asio::ip::address& from) {
  auto waiting = pending_from_.find(from);
  if (waiting != pending_from_.end() && waiting->second >= limits_.max_pending_per_address) return false;
  if (pending_.size() >= limits_.max_pending) {
    Session* oldest = pending_.front().session;
    forget_pending(oldest);
    oldest->shut();
  }
  return true;
}

void Server::enter(Session* session, const asio::ip::address& from) {
  sessions_.insert(session);
  // List iterators stay valid across other inserts and erases, so the stored slot lets
  // forget_pending remove this entry without a search.
  pending_slot_[session] = pending_.insert(pending_.end(), Pending{session, from});
  ++pending_from_[from];
}

// Does nothing for a session that is no longer pending, so authenticate and leave can both call
// it.
void Server::forget_pending(Session* session) {
  auto slot = pending_slot_.find(session);
  if (slot == pending_slot_.end()) return;
  auto from = pending_from_.find(slot->second->from);
  if (--from->second == 0) pending_from_.erase(from);
  pending_.erase(slot->second);
  pending_slot_.erase(slot);
}

bool Server::authenticate(Session* session) {
  // A refusal leaves the session pending and counted against its address.
  if (authenticated_.size() >= limits_.max_connections) return false;
  forget_pending(session);
  authenticated_.insert(session);
  return true;
}

void Server::leave(Session* session) {
  forget_pending(session);
  authenticated_.erase(session);
  sessions_.erase(session);
}

void Server::stop() {
  // Setting the flag before the close means an accept completing afterwards opens no session.
  stopped_ = true;
  beast::error_code ignored;
  acceptor_.close(ignored);
  // Pushes already read are stored and acknowledged before the sockets close.
  relay_.drain([this] {
    // Runs only after the storage queue has answered everything asked so far; the loop walks a
    // copy of the set.
    for (Session* session : std::set<Session*>(sessions_)) session->shut();
  });
}

}  // namespace zeku::sync
