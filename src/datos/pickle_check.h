// A look at a pickle before the interpreter reads it.  Plain C++ (no
// Python), used by the pickle reader.
//
// The interpreter's unpickler believes the sizes and indices a pickle
// states: a memo index of 500 million in a file of a few hundred bytes
// makes it reserve and clear gigabytes for its memo table (half a minute,
// or the process killed when memory runs out), and a stated length of
// gigabytes makes it reserve that much before finding the data short.  No
// pickler writes such things; only a damaged or hostile file holds them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quirova::datos {

// The first of the `count` pickles stored one after the other in `data`
// that states something out of proportion to the data, as a message for
// pickle.UnpicklingError; empty when there is none.  Out of proportion: a
// memo index (PUT, BINPUT, LONG_BINPUT) not below the size of the data,
// or a counted length (of text, bytes, a long integer, a frame) beyond
// the bytes that follow it, which is reported as the interpreter reports
// data cut short ("pickle data was truncated").  The look stops at an
// opcode it does not know or an argument it cannot read, which the
// unpickler itself then refuses; it never reads outside `data`.
std::string pickle_out_of_proportion(std::string_view data, std::size_t count);

}  // namespace quirova::datos
