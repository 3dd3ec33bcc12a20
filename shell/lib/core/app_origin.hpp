#pragma once
// The one origin the interface lives on, and what happens to addresses outside it.

#include <string>
#include <string_view>

#include "core/outcome.hpp"

namespace zeku {

// True for "zeku://app" and anything under it ("zeku://app/…", "zeku://app?…", "zeku://app#…").
bool is_app_origin(std::string_view uri);

// http, https and mailto: the addresses handed to the system's browser or mail program. A mailto
// address must be a plain one (below).
bool is_external_address(std::string_view uri);

bool is_mail_address(std::string_view uri);

// A mailto address whose query holds only the fields a message link needs: subject, body, cc and
// bcc, as name=value pairs joined by "&". Any other field is refused, for some mail programs obey
// fields such as "attach" by attaching local files; so is a "?", ";" or "#" after the first "?",
// which some of them read as the start of further fields.
bool is_plain_mail_address(std::string_view uri);

enum class NavigationVerdict {
  stay,             // load it in the view
  open_externally,  // hand it to the system and keep the view where it is
  download,         // save it in the downloads folder
  ignore,
};

// Only a person's own click may send an address to the system: a script navigating by itself is
// ignored. The interface's own in-memory files ("blob:zeku://app/…") are saved as downloads,
// also after the async work that produced them, when the click is long past.
NavigationVerdict classify_navigation(std::string_view uri, bool new_window, bool user_gesture);

// A path of the interface ("/index.html?note=…") as a full address on the app origin.
Outcome<std::string> app_address(std::string_view path);

}  // namespace zeku
