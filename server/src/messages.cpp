/*
 * Parses one client text into a typed message and builds the JSON replies with nlohmann's
 * ordered_json, so members come out in the order they are set. Parsing uses the non-throwing mode.
 * Malformed JSON, a non-object, an unknown "t" or a missing or ill-typed member all yield nullopt
 * rather than an exception.
 */
#include "messages.hpp"

#include <nlohmann/json.hpp>

#include "base64.hpp"

namespace zeku::sync {
namespace {

using ordered = nlohmann::ordered_json;

// Lengths are in UTF-16 code units, as the client counts them.
std::size_t utf16_length(const std::string& text) {
  // Counts one unit for each byte that starts a UTF-8 sequence and two for each four-byte lead:
  // "é" is 1 unit, and a four-byte emoji is 2.
  std::size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

bool is_doc(const nlohmann::json& value) {
  if (!value.is_string()) return false;
  const std::size_t length = utf16_length(value.get_ref<const std::string&>());
  return length >= 1 && length <= kMaxDocLength;
}

bool request_id_acceptable(const nlohmann::json& object) {
  auto found = object.find("requestId");
  // An absent requestId is fine. A present one must be a non-empty string of at most
  // kMaxRequestIdLength units, or the whole message is refused.
  if (found == object.end()) return true;
  if (!found->is_string()) return false;
  const std::size_t length = utf16_length(found->get_ref<const std::string&>());
  return length >= 1 && length <= kMaxRequestIdLength;
}

std::optional<std::string> request_id_of(const nlohmann::json& object) {
  auto found = object.find("requestId");
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::optional<ClientMessage> parse_client_message(std::string_view raw) {
  nlohmann::json value = nlohmann::json::parse(raw, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  auto t = value.find("t");
  if (t == value.end()) return std::nullopt;
  // A ping needs no doc. Comparing a non-string "t" with a string is simply false, so such a
  // message falls through to the checks below.
  if (*t == "ping") return Ping{};
  auto doc = value.find("doc");
  if (doc == value.end() || !is_doc(*doc)) return std::nullopt;
  if (*t == "sub") {
    if (!request_id_acceptable(value)) return std::nullopt;
    auto since = value.find("since");
    // A missing or non-numeric since means from the start; the relay checks its range later.
    const double cursor = since != value.end() && since->is_number() ? since->get<double>() : 0;
    return Subscribe{doc->get<std::string>(), cursor, request_id_of(value)};
  }
  auto payload = value.find("payload");
  const bool has_payload = payload != value.end() && payload->is_string();
  if (*t == "push" && has_payload) {
    if (!request_id_acceptable(value)) return std::nullopt;
    return Push{doc->get<std::string>(), payload->get<std::string>(), request_id_of(value)};
  }
  auto clock = value.find("clock");
  // A snap carries no requestId, so none is checked or kept.
  if (*t == "snap" && has_payload && clock != value.end() && clock->is_number()) {
    return Snap{doc->get<std::string>(), clock->get<double>(), payload->get<std::string>()};
  }
  return std::nullopt;
}

std::string sync_message(const std::string& doc, const CatchUp& page, const std::optional<std::string>& request_id) {
  ordered message;
  message["t"] = "sync";
  message["doc"] = doc;
  message["clock"] = page.clock;
  ordered list = ordered::array();
  // Each update is base64 encoded in page order.
  for (const std::string& update : page.updates) list.push_back(base64_encode(update));
  message["updates"] = std::move(list);
  if (page.more) message["more"] = true;
  if (request_id) message["requestId"] = *request_id;
  if (!page.more) message["journal"] = ordered{{"count", page.journal.count}, {"bytes", page.journal.bytes}};
  return message.dump();
}

std::string update_message(const std::string& doc, Clock clock, std::string_view bytes) {
  ordered message;
  message["t"] = "update";
  message["doc"] = doc;
  message["clock"] = clock;
  message["payload"] = base64_encode(bytes);
  return message.dump();
}

std::string ack_message(const std::string& doc, Clock clock, const std::optional<std::string>& request_id) {
  ordered message;
  message["t"] = "ack";
  message["doc"] = doc;
  message["clock"] = clock;
  if (request_id) message["requestId"] = *request_id;
  return message.dump();
}

std::string error_message(const std::string& text, const std::optional<std::string>& doc, const std::optional<std::string>& request_id) {
  ordered message;
  message["t"] = "error";
  message["message"] = text;
  if (doc) message["doc"] = *doc;
  if (request_id) message["requestId"] = *request_id;
  return message.dump();
}

// The fixed text matches what ordered dumping of a single "t" member would produce.
std::string pong_message() { return R"({"t":"pong"})"; }

}  // namespace zeku::sync
