// The client messages the server accepts and the server messages it writes. The parse trusts
// nothing and keeps only the members each message defines; replies keep the members in the
// documented order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "storage.hpp"

namespace zeku::sync {

constexpr std::size_t kMaxDocLength = 200;
constexpr std::size_t kMaxRequestIdLength = 100;

struct Subscribe {
  std::string doc;
  double since = 0;
  std::optional<std::string> request_id;
};
struct Push {
  std::string doc;
  std::string payload;
  std::optional<std::string> request_id;
};
struct Snap {
  std::string doc;
  double clock = 0;
  std::string payload;
};
struct Ping {};

using ClientMessage = std::variant<Subscribe, Push, Snap, Ping>;

std::optional<ClientMessage> parse_client_message(std::string_view raw);

/** One page of a catch-up: an earlier page says `more` and has no `journal`, the last one the reverse. */
std::string sync_message(const std::string& doc, const CatchUp& page, const std::optional<std::string>& request_id);
std::string update_message(const std::string& doc, Clock clock, std::string_view bytes);
std::string ack_message(const std::string& doc, Clock clock, const std::optional<std::string>& request_id);
std::string error_message(const std::string& message, const std::optional<std::string>& doc, const std::optional<std::string>& request_id);
std::string pong_message();

}  // namespace zeku::sync
