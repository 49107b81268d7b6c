// Files the modules open: always from a path, never from a descriptor, and
// written so that a reader only ever sees the old content or the whole new
// content.
#pragma once

#include "pyutil/binding.h"

#include <string>

namespace quirova::datos {

namespace nb = nanobind;

// The path `path` names, as str or bytes: a str, a bytes, or an os.PathLike
// object (its __fspath__), read through the interpreter's own protocol, so
// no library function the host may have replaced takes part.  Anything else
// (an int, an object with __index__, ...) raises TypeError naming `what`:
// open() would take a number for a file descriptor of the process, read it
// and close it.
nb::object file_path(nb::handle path, const char* what);

// file_path encoded as the system takes it (str with the file-system
// encoding), for C++ code that opens the file itself; a NUL byte raises
// ValueError as open() does.
std::string file_path_bytes(nb::handle path, const char* what);

// The whole content of the file at `path` (see file_path), read with the
// interpreter's lock released.  Errors are the interpreter's own, as open()
// and read() raise them (OSError of the errno's kind, with the path;
// IOError with the errno and the path on CPython 2).
nb::bytes read_file(nb::handle path, const char* what);

// Replaces the file at `path` by `data` atomically: the bytes go to a new
// temporary file in the same folder, are flushed to disk, and the
// temporary file is renamed over `path` (then the folder is flushed so the
// rename survives a crash).  A failure at any point (full disk, write
// error, interruption) leaves the previous file untouched and removes the
// temporary file.  The new file keeps the old one's permission bits, or
// gets the usual ones (0666 less the umask).  A symbolic link at `path` is
// followed: the file it names is replaced.  Errors are the interpreter's
// own (OSError with errno and file name); a write that makes no progress
// (os.write reporting 0 bytes) raises OSError (EIO) instead of trying again
// for ever.  `path` and the paths made from it are checked with file_path.
void write_file_atomically(nb::handle path, nb::bytes data);

}  // namespace quirova::datos
