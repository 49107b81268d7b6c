// Helpers for handling host values through the interpreter's own protocols
// (equality, float(), "%0.2f" %, pickle, ...), shared by the extension
// modules.  Every function raises nb::python_error on a Python failure, so
// the error reaches the caller as the interpreter's own exception.
#pragma once

#include <nanobind/nanobind.h>

#include <string>

namespace quirova::py {

namespace nb = nanobind;

// Imports a module by dotted name (the interpreter's import error on failure).
nb::object import(const char* dotted);

// The built-in name `name` if the host defined it, else `fallback`.
nb::object builtin_or(const char* name, nb::handle fallback);

// os.path.join(parts...)
nb::object path_join(std::initializer_list<nb::handle> parts);

// Reads the file at `path` in binary mode and unpickles `count` values in
// turn, returned as a tuple.  Files written by an older interpreter load:
// Python 2 byte strings decode as Latin-1, and a protocol-0/1 pickle whose
// line ends were turned into CRLF by a text-mode write is read back with
// its original line ends.  A binary (protocol 2+) pickle is read exactly
// as stored.  Missing files, short files and bad data raise the
// interpreter's own errors.
nb::tuple load_pickles(nb::handle path, size_t count);

}  // namespace quirova::py
