// Single-byte code pages of dBase tables and their conversion to and from UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dbf {

enum class CodePage { Cp437, Cp850, Cp1252 };

// The code page a language driver byte (header byte 29) names; unknown drivers read as cp1252,
// which keeps every byte.
CodePage codePageOfDriver(std::uint8_t driver);

// Bytes of the code page to UTF-8.
std::string toUtf8(CodePage cp, std::string_view bytes);
// UTF-8 to bytes of the code page, one byte per character; a character the page lacks becomes '?'.
std::string fromUtf8(CodePage cp, std::string_view utf8);

// Converts into a field of width bytes, blank-padded. false (the field left partly written) when
// the text does not fit; blanks beyond the width are dropped, as a field does not keep them.
bool fromUtf8Into(CodePage cp, std::string_view utf8, char* dst, size_t width);

} // namespace dbf
