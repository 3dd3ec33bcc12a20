/*
 * Implements the loopback test helpers. start_server forks and execs the server with stdout and
 * stderr sent into a pipe, reads until a complete line containing "ready on " and takes the port
 * after its last colon; stop_server signals and reaps the child. http_request makes one blocking
 * HTTP/1.1 exchange. WsClient runs each receive on its own io_context with a timeout, SilentSocket
 * only connects and polls for the server closing it, and handshake_status sends an upgrade request
 * through http_request so it can read the raw status.
 */
#include "ws_client.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace zeku::sync::test_support {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

ServerProcess start_server(const std::vector<std::string>& args, const std::string& binary) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  ServerProcess server;
  server.pid = fork();
  if (server.pid == 0) {
    // In the child, both standard output and standard error go into the pipe, so the ready line
    // and any error text land in output.
    dup2(pipe_fds[1], 1);
    dup2(pipe_fds[1], 2);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    std::vector<char*> argv;
    std::string bin = binary;
    // execv takes non-const char pointers, so the binary and arguments are copied into strings
    // that live until execv.
    argv.push_back(bin.data());
    std::vector<std::string> copy = args;
    for (std::string& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    // Exit code 127 marks a failed execv; the parent sees it when the pipe reaches end of file and
    // it reaps the child.
    _exit(127);
  }
  // The parent closes its write end so read returns 0 once the child exits, which ends the loop.
  close(pipe_fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char chunk[512];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{pipe_fds[0], POLLIN, 0};
    // Polling in 100 ms steps rechecks the 10-second deadline even when nothing is printed.
    if (poll(&pfd, 1, 100) <= 0) continue;
    const ssize_t n = read(pipe_fds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    server.output.append(chunk, static_cast<std::size_t>(n));
    const auto ready = server.output.find("ready on ");
    if (ready != std::string::npos && server.output.find('\n', ready) != std::string::npos) {
      const auto colon = server.output.rfind(':', server.output.find('\n', ready));
      server.port = static_cast<std::uint16_t>(std::stoi(server.output.substr(colon + 1)));
      close(pipe_fds[0]);
      return server;
    }
  }
  // Reached when no ready line came: the child is reaped and its exit code kept (-1 if a signal
  // ended it), and pid -1 marks that nothing is running.
  close(pipe_fds[0]);
  int status = 0;
  waitpid(server.pid, &status, 0);
  server.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  server.pid = -1;
  return server;
}

int stop_server(ServerProcess& server, int signal) {
  // A server that never became ready has pid -1, so nothing is signalled.
  if (server.pid <= 0) return -1;
  kill(server.pid, signal);
  int status = 0;
  waitpid(server.pid, &status, 0);
  server.pid = -1;
  return status;
}

HttpAnswer http_request(std::uint16_t port, http::verb verb, const std::string& target, const std::map<std::string, std::string>& headers) {
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  // 11 selects HTTP/1.1.
  http::request<http::string_body> request(verb, target, 11);
  request.set(http::field::host, "127.0.0.1");
  for (const auto& [name, value] : headers) request.set(name, value);
  http::write(stream, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response);
  HttpAnswer answer;
  answer.status = static_cast<int>(response.result_int());
  for (const auto& field : response) {
    std::string name(field.name_string());
    // Names are lower-cased so tests can look up headers however the server spelled them.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    answer.headers[name] = std::string(field.value());
  }
  answer.body = response.body();
  return answer;
}

WsClient::WsClient(std::uint16_t port, const std::string& token) : WsClient(port, token, "127.0.0.1") {}

WsClient::WsClient(std::uint16_t port, const std::string& token, const std::string& from) {
  ws_ = std::make_unique<websocket::stream<beast::tcp_stream>>(io_);
  tcp::socket& socket = beast::get_lowest_layer(*ws_).socket();
  socket.open(tcp::v4());
  // Binding to a chosen loopback address before connecting makes the server see that address as
  // the client's.
  socket.bind(tcp::endpoint(boost::asio::ip::make_address(from), 0));
  beast::get_lowest_layer(*ws_).connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  websocket::response_type response;
  beast::error_code ec;
  ws_->handshake(response, "127.0.0.1", "/sync?token=" + token, ec);
  if (ec) throw std::runtime_error("handshake refused with HTTP " + std::to_string(response.result_int()));
  // Raises the read limit to 256 MiB so large messages arrive whole instead of failing the read.
  ws_->read_message_max(256 * 1024 * 1024);
}

void WsClient::send(const nlohmann::json& message) { send_text(message.dump()); }

void WsClient::send_text(const std::string& text) {
  ws_->text(true);
  beast::error_code ec;
  ws_->write(boost::asio::buffer(text), ec);
  if (ec) closed_ = true;
}

std::optional<nlohmann::json> WsClient::receive(int timeout_ms) {
  if (closed_) return std::nullopt;
  beast::error_code result = boost::asio::error::would_block;
  // would_block stands for "handler not run yet" until the handler stores the real result.
  ws_->async_read(buffer_, [&](beast::error_code ec, std::size_t) { result = ec; });
  // restart is needed because an earlier run_for leaves the context stopped.
  io_.restart();
  io_.run_for(std::chrono::milliseconds(timeout_ms));
  if (result == boost::asio::error::would_block) {
    // Timed out: cancel the read and let it finish, so the stream stays usable.
    beast::get_lowest_layer(*ws_).cancel();
    io_.restart();
    io_.run();
    // After a timeout the client counts as closed, so later receives return nothing at once.
    closed_ = true;
    return std::nullopt;
  }
  if (result) {
    closed_ = true;
    return std::nullopt;
  }
  std::string text = beast::buffers_to_string(buffer_.data());
  // The buffer is emptied so the next read holds only the next message.
  buffer_.consume(buffer_.size());
  return nlohmann::json::parse(text);
}

SilentSocket::SilentSocket(std::uint16_t port, const std::string& from) {
  socket_.open(tcp::v4());
  socket_.bind(tcp::endpoint(boost::asio::ip::make_address(from), 0));
  socket_.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
}

bool SilentSocket::closed_by_server(int timeout_ms) {
  pollfd pfd{socket_.native_handle(), POLLIN, 0};
  if (poll(&pfd, 1, timeout_ms) <= 0) return false;
  char byte;
  // poll reported the socket readable; recv returning 0 (end of stream) or -1 (such as a reset)
  // counts as closed, while a received byte does not.
  return ::recv(socket_.native_handle(), &byte, 1, MSG_DONTWAIT) <= 0;
}

int handshake_status(std::uint16_t port, const std::string& target) {
  // A plain upgrade request, so the refusal's status line is read as the server sent it.
  return http_request(port, http::verb::get, target,
                      {{"Connection", "Upgrade"},
                       {"Upgrade", "websocket"},
                       {"Sec-WebSocket-Version", "13"},
                       {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}})
      .status;
}

}  // namespace zeku::sync::test_support
