// Reading the element and reference data files: pickles written by the
// host's interpreter, by its Python 2 predecessor, or by the old add-on in
// Windows text mode.  The interpreter's own unpickler reads them; this file
// decides what it is given and which globals it may name.  Errors reach the
// caller as the interpreter's own exceptions (nb::python_error).
#pragma once

#include "pyutil/binding.h"

#include <string>

namespace quirova::datos {

namespace nb = nanobind;

// How load_pickles reads Python 2 values and which globals it accepts.
struct PickleReading {
  // Codec of Python 2 byte strings (str).  A byte the codec leaves
  // undefined (0x81 in cp1252, ...) becomes the code point of the same
  // number, as the Windows code pages do.  Pickled dates and times reach
  // their constructor with their state bytes unchanged whatever the codec.
  const char* encoding = "latin1";
  // Accept plain data only: dict, list, tuple, set, frozenset, str, bytes,
  // int, float, complex, bool, None, datetime's date, time, datetime,
  // timedelta and timezone, and decimal.Decimal.  A pickle that names any
  // other class or function raises pickle.UnpicklingError before anything
  // it names is called, so loading a data file never runs code.
  bool plain_data_only = false;
};

// Reads the file at `path` (a path, never a descriptor: read_file of
// files_py.h) and unpickles `count` values in turn, returned as a tuple.
// Files written by an older interpreter load: Python 2 byte strings decode
// with `how.encoding` (Latin-1 unless told otherwise), and a
// protocol-0/1 pickle whose line ends were turned into CRLF by a
// text-mode write is read back with its original line ends.  A binary
// (protocol 2+) pickle is read exactly as stored.  Missing files,
// short files and bad data raise the interpreter's own errors (OSError
// with errno and path, EOFError, pickle.UnpicklingError, ...).  Data that
// states sizes or memo indices out of proportion to itself (see
// pickle_check.h) raises pickle.UnpicklingError before the unpickler
// reserves memory for them.
//
// On CPython 2 the files are its own pickles (protocols 0 to 2), read by
// its C unpickler (cPickle) with byte strings kept as byte strings
// (`how.encoding` plays no part); the plain-data reading refuses any other
// global through the unpickler's find_global, and every error of the
// reading is cPickle.UnpicklingError, the class that unpickler raises.
nb::tuple load_pickles(nb::handle path, size_t count, const PickleReading& how = {});

}  // namespace quirova::datos
