#include "pyutil/archivo.h"

#include <fcntl.h>

namespace quirova::py {

void write_file_atomically(nb::handle path, nb::bytes data) {
  nb::module_ os = nb::module_::import_("os");
  nb::object ospath = os.attr("path");
  nb::object target = ospath.attr("realpath")(path);
  nb::object folder = ospath.attr("dirname")(target);
  nb::object base = ospath.attr("basename")(target);

  nb::object mode = nb::none();
  try {
    mode = os.attr("stat")(target).attr("st_mode");
  } catch (nb::python_error& e) {
    if (!e.matches(PyExc_FileNotFoundError)) throw;
  }

  // A fresh name beside the target, created exclusively with the usual
  // permissions (the umask applies as for an ordinary open).
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  nb::object tmp, fd;
  for (int attempt = 0;; ++attempt) {
    nb::object token = os.attr("urandom")(6).attr("hex")();
    tmp = ospath.attr("join")(folder, nb::str(".{}.{}.tmp").format(base, token));
    try {
      fd = os.attr("open")(tmp, flags, 0666);
      break;
    } catch (nb::python_error& e) {
      if (!e.matches(PyExc_FileExistsError) || attempt >= 100) throw;
    }
  }

  try {
    if (!mode.is_none()) os.attr("fchmod")(fd, nb::module_::import_("stat").attr("S_IMODE")(mode));
    nb::object view = nb::module_::import_("builtins").attr("memoryview")(data);
    const size_t total = nb::len(data);
    size_t done = 0;
    while (done < total) {
      nb::object rest = nb::steal(PySequence_GetSlice(view.ptr(), (Py_ssize_t)done, (Py_ssize_t)total));
      if (!rest.ptr()) throw nb::python_error();
      done += nb::cast<size_t>(os.attr("write")(fd, rest));
    }
    os.attr("fsync")(fd);
    nb::object f = fd;
    fd = nb::none();
    os.attr("close")(f);
    os.attr("replace")(tmp, target);
  } catch (...) {
    // Keep the first error; clean up without raising another.
    if (!fd.is_none()) {
      PyObject* r = PyObject_CallMethod(os.ptr(), "close", "O", fd.ptr());
      Py_XDECREF(r);
    }
    PyObject* r = PyObject_CallMethod(os.ptr(), "unlink", "O", tmp.ptr());
    Py_XDECREF(r);
    PyErr_Clear();
    throw;
  }

  // Flush the folder entry too; a folder that cannot be opened or flushed
  // (some file systems) does not undo a save that is already complete.
  PyObject* dfd = PyObject_CallMethod(os.ptr(), "open", "Oi", folder.ptr(), O_RDONLY | O_CLOEXEC);
  if (dfd) {
    PyObject* r = PyObject_CallMethod(os.ptr(), "fsync", "O", dfd);
    Py_XDECREF(r);
    r = PyObject_CallMethod(os.ptr(), "close", "O", dfd);
    Py_XDECREF(r);
    Py_DECREF(dfd);
  }
  PyErr_Clear();
}

}  // namespace quirova::py
