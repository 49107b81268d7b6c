// Line ends of files written in text mode on Windows, where every LF went
// out as CR LF.  Plain C++ (no Python), used by the pickle reader.
#pragma once

#include <string>
#include <string_view>

namespace quirova::datos {

// True when `data` looks like a text-mode write on Windows: it has line
// feeds and every one of them follows a carriage return.
bool looks_text_mode_written(std::string_view data);

// `data` with each CR LF pair turned back into LF, the inverse of a
// text-mode write: crlf_to_lf(s with every LF written as CR LF) == s for
// any s.  A CR that is not followed by LF stays.
std::string crlf_to_lf(std::string_view data);

}  // namespace quirova::datos
