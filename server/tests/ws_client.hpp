// Test helpers: the real server as a child process, a blocking WebSocket client and a plain HTTP
// request, all over loopback.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zeku::sync::test_support {

struct ServerProcess {
  pid_t pid = -1;
  std::uint16_t port = 0;
  std::string output;  // what it printed before it was ready, or everything when it exited
  int exit_code = -1;  // when it exited before becoming ready
};

/** Starts the server with these arguments and waits for its ready line (or its exit). */
ServerProcess start_server(const std::vector<std::string>& args, const std::string& binary = ZEKU_SYNC_SERVER_BIN);
/** Sends the signal and waits; the exit status as `waitpid` reports it. */
int stop_server(ServerProcess& server, int signal);

struct HttpAnswer {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

HttpAnswer http_request(std::uint16_t port, boost::beast::http::verb verb, const std::string& target,
                        const std::map<std::string, std::string>& headers = {});

class WsClient {
 public:
  /** Connects and completes the handshake; throws with the HTTP status when the server refuses. */
  WsClient(std::uint16_t port, const std::string& token);
  /** The same from a chosen local address (any of 127.0.0.0/8 on loopback). */
  WsClient(std::uint16_t port, const std::string& token, const std::string& from);
  void send(const nlohmann::json& message);
  void send_text(const std::string& text);
  /** The next text message, or nothing when the socket closed or `timeout_ms` passed. */
  std::optional<nlohmann::json> receive(int timeout_ms = 5000);
  bool closed() const { return closed_; }

 private:
  boost::asio::io_context io_;
  std::unique_ptr<boost::beast::websocket::stream<boost::beast::tcp_stream>> ws_;
  boost::beast::flat_buffer buffer_;
  bool closed_ = false;
};

/** A TCP connection that sends nothing, from a chosen local address. */
class SilentSocket {
 public:
  SilentSocket(std::uint16_t port, const std::string& from);
  /** Whether the server closed it within `timeout_ms` (reading end of stream or a reset). */
  bool closed_by_server(int timeout_ms);

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_{io_};
};

/** The HTTP status of a refused WebSocket handshake, or 101 when it was accepted. */
int handshake_status(std::uint16_t port, const std::string& target);

}  // namespace zeku::sync::test_support
