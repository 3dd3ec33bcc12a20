#pragma once
// UTF-8 checks for text that comes from the file system, where any bytes may turn up.

#include <string>
#include <string_view>

namespace zeku {

bool is_valid_utf8(std::string_view text);

}  // namespace zeku
