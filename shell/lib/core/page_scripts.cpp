/*
 * Builds the JavaScript that the shell injects into its pages. There are four scripts: a frozen
 * marker naming the window, the page's end of the command channel, the bridge in the isolated
 * world, and the snippet that fires shell events. Page and bridge exchange only request and reply
 * DOM events whose detail is JSON text. The page numbers each request and settles the matching
 * promise when the reply with that id comes back. The bridge forwards the text along with whether
 * a user gesture is active. Every value spliced into a script goes through script_literal.
 */
#include "core/page_scripts.hpp"

#include "core/identity.hpp"

namespace zeku {

namespace {

// ASCII-only JSON: U+2028, U+2029 and every quote are escaped, so the text cannot end the
// literal early whatever the payload holds; invalid UTF-8 is replaced rather than thrown on.
std::string script_literal(const nlohmann::json& value) {
  // An indent of -1 gives a single line, so the result can be embedded in the script text.
  return value.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string shell_marker_script(std::string_view window_label) {
  const nlohmann::json marker = {
      {"label", window_label},
      {"platform", identity::platform},
      {"version", identity::version},
      {"identifier", identity::identifier},
  };
  // Object.defineProperty leaves the property non-writable and non-configurable, and the frozen
  // value cannot be changed, so page scripts can neither replace nor alter the marker.
  return "Object.defineProperty(window, '__ZEKU_SHELL__', {value: Object.freeze(" + script_literal(marker) +
         "), enumerable: true});";
}

std::string page_channel_script() {
  const nlohmann::json names = {{"request", identity::bridge_request_event}, {"reply", identity::bridge_reply_event}};
  // Runs only in the top frame. Ids count up from 1. A reply with an unknown or already settled id
  // is dropped. A message JSON.stringify cannot encode rejects the promise without being sent, and
  // undefined is sent as null. A reply's value is JSON text itself, so it is parsed a second time.
  return "(() => {\n"
         "  if (window.top !== window) return;\n"
         "  const names = " + script_literal(names) + ";\n"
         "  const pending = new Map();\n"
         "  let next = 0;\n"
         "  window.addEventListener(names.reply, (event) => {\n"
         "    if (typeof event.detail !== 'string') return;\n"
         "    const reply = JSON.parse(event.detail);\n"
         "    const waiting = pending.get(reply.id);\n"
         "    if (!waiting) return;\n"
         "    pending.delete(reply.id);\n"
         "    if (reply.ok) waiting.resolve(JSON.parse(reply.value));\n"
         "    else waiting.reject(new Error(reply.error));\n"
         "  });\n"
         "  const postMessage = (message) => new Promise((resolve, reject) => {\n"
         "    let text;\n"
         "    try {\n"
         "      text = JSON.stringify(message === undefined ? null : message);\n"
         "    } catch (error) {\n"
         "      reject(new Error('malformed command message: ' + error.message));\n"
         "      return;\n"
         "    }\n"
         "    const id = ++next;\n"
         "    pending.set(id, { resolve, reject });\n"
         "    window.dispatchEvent(new CustomEvent(names.request, { detail: JSON.stringify({ id, text }) }));\n"
         "  });\n"
         "  const channel = Object.freeze({ postMessage });\n"
         "  const messageHandlers = Object.freeze({ " + std::string(identity::channel_name) + ": channel });\n"
         "  Object.defineProperty(window, 'webkit', { value: Object.freeze({ messageHandlers }) });\n"
         "})();\n";
}

std::string bridge_script() {
  const nlohmann::json names = {{"request", identity::bridge_request_event},
                                {"reply", identity::bridge_reply_event},
                                {"origin", identity::app_origin}};
  // Requests whose detail is not a string, is not valid JSON, or lacks a numeric id and string
  // text get no answer, so the page's promise for them stays pending. Native failures come back as
  // the error's message text.
  return "(() => {\n"
         "  const names = " + script_literal(names) + ";\n"
         "  if (window.top !== window || self.origin !== names.origin || location.origin !== names.origin) return;\n"
         "  const channel = window.webkit.messageHandlers." + std::string(identity::channel_name) + ";\n"
         "  window.addEventListener(names.request, (event) => {\n"
         "    if (typeof event.detail !== 'string') return;\n"
         "    let request;\n"
         "    try {\n"
         "      request = JSON.parse(event.detail);\n"
         "    } catch {\n"
         "      return;\n"
         "    }\n"
         "    if (!request || typeof request.id !== 'number' || typeof request.text !== 'string') return;\n"
         "    const answer = (reply) =>\n"
         "      window.dispatchEvent(new CustomEvent(names.reply, { detail: JSON.stringify({ id: request.id, ...reply }) }));\n"
         "    // Read here, in the bridge's own world, where the page cannot fake it.\n"
         "    const gesture = !!(navigator.userActivation && navigator.userActivation.isActive);\n"
         "    channel.postMessage({ text: request.text, gesture }).then(\n"
         "      (value) => answer({ ok: true, value }),\n"
         "      (error) => answer({ ok: false, error: String(error && error.message !== undefined ? error.message : error) }));\n"
         "  });\n"
         "})();\n";
}

std::string event_dispatch_script(const nlohmann::json& detail) {
  // The detail goes in as an escaped JSON literal, so no payload can end the surrounding script
  // early.
  return "window.dispatchEvent(new CustomEvent('" + std::string(identity::shell_event_name) +
         "', {detail: " + script_literal(detail) + "}));";
}

}  // namespace zeku
