// Text conversion for the device strings hidapi delivers as wchar_t.
#pragma once

#include <cstddef>
#include <string>

namespace kestrova::platform {

// UTF-8 of a wide text up to its terminating zero or `maxChars` characters.
// wchar_t holds UTF-32 (Linux, macOS) or UTF-16 (Windows); invalid code
// points and unpaired surrogates become U+FFFD.
std::string WideToUtf8(const wchar_t* text, std::size_t maxChars);

}  // namespace kestrova::platform
