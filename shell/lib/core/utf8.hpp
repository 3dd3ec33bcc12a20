#pragma once
// UTF-8 checks for text that comes from the file system, where any bytes may turn up.

#include <string>
#include <string_view>

namespace zeku {

bool is_valid_utf8(std::string_view text);

// `text` unchanged when it is UTF-8; otherwise every byte that does not belong to a valid
// sequence is written as \xHH, so a file name can always be shown and listed.
std::string escape_invalid_utf8(std::string_view text);

}  // namespace zeku
