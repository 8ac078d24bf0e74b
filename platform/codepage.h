#pragma once

#include <optional>
#include <string>
#include <string_view>

// Conversion between the build's 8-bit code page and UTF-8.

namespace zendrik::codepage {

// Every code-page byte has a UTF-8 form, so this never fails.
std::string ToUtf8(std::string_view text);

// UTF-8 to the code page; a character the code page lacks becomes "?".
// Invalid UTF-8 sequences are treated the same way.
std::string FromUtf8(std::string_view utf8);

// UTF-8 to the code page, or nothing when some character has no place in it.
std::optional<std::string> FromUtf8Exact(std::string_view utf8);

} // namespace zendrik::codepage
