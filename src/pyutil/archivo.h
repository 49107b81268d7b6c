// Files written so that a reader only ever sees the old content or the
// whole new content.
#pragma once

#include <nanobind/nanobind.h>

namespace quirova::py {

namespace nb = nanobind;

// Replaces the file at `path` by `data` atomically: the bytes go to a new
// temporary file in the same folder, are flushed to disk, and the
// temporary file is renamed over `path` (then the folder is flushed so the
// rename survives a crash).  A failure at any point (full disk, write
// error, interruption) leaves the previous file untouched and removes the
// temporary file.  The new file keeps the old one's permission bits, or
// gets the usual ones (0666 less the umask).  A symbolic link at `path` is
// followed: the file it names is replaced.  Errors are the interpreter's
// own (OSError with errno and file name).
void write_file_atomically(nb::handle path, nb::bytes data);

}  // namespace quirova::py
