#include "datos/files_py.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pyutil/host.h"
#include "pyutil/arguments.h"

namespace quirova::datos {

namespace qp = quirova::py;

namespace {

// Whether a failure is the system's error `codigo` (FileNotFoundError and
// FileExistsError on CPython 3; an OSError with that errno on CPython 2,
// which has no such subclasses).
bool es_error(nb::python_error& e, int codigo) {
#if PY_MAJOR_VERSION >= 3
  if (codigo == ENOENT) return e.matches(PyExc_FileNotFoundError);
  if (codigo == EEXIST) return e.matches(PyExc_FileExistsError);
#endif
  if (!e.matches(PyExc_EnvironmentError)) return false;
  nb::object numero = qp::attr_or(e.value(), "errno", nb::none());
  return qp::equal(numero, nb::int_(codigo));
}

}  // namespace

nb::object file_path(nb::handle path, const char* what) {
  PyObject* o = path.ptr();
  if (PyUnicode_Check(o) || PyBytes_Check(o)) return nb::borrow(path);
#if PY_MAJOR_VERSION < 3
  // CPython 2 has no path protocol: a path is byte text or unicode.
  PyErr_Format(PyExc_TypeError, "%s must be a path (str or unicode), not %.200s", what,
               Py_TYPE(o)->tp_name);
  throw nb::python_error();
#else
  if (!qp::has_attr(nb::handle(reinterpret_cast<PyObject*>(Py_TYPE(o))), "__fspath__")) {
    PyErr_Format(PyExc_TypeError, "%s must be a path (str, bytes or os.PathLike object), not %.200s",
                 what, Py_TYPE(o)->tp_name);
    throw nb::python_error();
  }
  PyObject* r = PyOS_FSPath(o);  // checks that __fspath__ gives str or bytes
  if (!r) throw nb::python_error();
  return nb::steal(r);
#endif
}

std::string file_path_bytes(nb::handle path, const char* what) {
  nb::object p = file_path(path, what);
#if PY_MAJOR_VERSION >= 3
  nb::object encoded = PyBytes_Check(p.ptr()) ? p : nb::steal(PyUnicode_EncodeFSDefault(p.ptr()));
#else
  // unicode in the file system's encoding, as CPython 2's open() encodes it.
  nb::object encoded =
      PyBytes_Check(p.ptr())
          ? p
          : nb::steal(PyUnicode_AsEncodedString(
                p.ptr(), Py_FileSystemDefaultEncoding ? Py_FileSystemDefaultEncoding : "utf-8", "strict"));
#endif
  if (!encoded.ptr()) throw nb::python_error();
  std::string r(PyBytes_AS_STRING(encoded.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(encoded.ptr())));
  if (r.find('\0') != std::string::npos) {
    PyErr_SetString(PyExc_ValueError, "embedded null byte");
    throw nb::python_error();
  }
  return r;
}

nb::bytes read_file(nb::handle path, const char* what) {
  const std::string ruta = file_path_bytes(path, what);
  auto falla = [&path](int codigo) {
    errno = codigo;
#if PY_MAJOR_VERSION >= 3
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path.ptr());
#else
    // IOError, as CPython 2's open() raises it (it has no subclasses per
    // errno).
    PyErr_SetFromErrnoWithFilenameObject(PyExc_IOError, path.ptr());
#endif
    throw nb::python_error();
  };
  // A system call interrupted by a signal runs the interpreter's signal
  // handlers (which may raise) and is made again, as the interpreter's own
  // file objects do.
  auto interrumpida = [&falla](int codigo) {
    if (codigo != EINTR) falla(codigo);
    if (PyErr_CheckSignals() < 0) throw nb::python_error();
  };
  int fd = -1, codigo = 0;
  for (;;) {
    {
      nb::gil_scoped_release libre;
      fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
      codigo = errno;
    }
    if (fd >= 0) break;
    interrumpida(codigo);
  }
  struct Cierra {
    int fd;
    ~Cierra() { ::close(fd); }
  } cierra{fd};

  std::string contenido;
  struct stat st;
  size_t usado = 0;
  contenido.resize(fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : 1 << 16);
  for (;;) {
    if (usado == contenido.size()) contenido.resize(2 * contenido.size());
    ssize_t n;
    {
      nb::gil_scoped_release libre;
      n = ::read(fd, &contenido[usado], contenido.size() - usado);
      codigo = errno;
    }
    if (n > 0) {
      usado += static_cast<size_t>(n);
    } else if (n == 0) {
      break;  // the end of the file
    } else {
      interrumpida(codigo);
    }
  }
  return nb::bytes(contenido.data(), usado);
}

void write_file_atomically(nb::handle path, nb::bytes data) {
  nb::object os = qp::import_module("os");
  nb::object ospath = qp::attr(os, "path");
  nb::object real = qp::call_method(ospath, "realpath", {file_path(path, "the file to write")});
  nb::object target = file_path(real, "the real path of the file to write");
  nb::object folder =
      file_path(qp::call_method(ospath, "dirname", {target}), "the folder of the file to write");
  nb::object base = qp::call_method(ospath, "basename", {target});

  nb::object mode = nb::none();
  try {
    mode = qp::attr(qp::call_method(os, "stat", {target}), "st_mode");
  } catch (nb::python_error& e) {
    if (!es_error(e, ENOENT)) throw;
  }

  // A fresh name beside the target, created exclusively with the usual
  // permissions (the umask applies as for an ordinary open).
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  nb::object tmp, fd;
  for (int attempt = 0;; ++attempt) {
    nb::object aleatorio = qp::call_method(os, "urandom", {nb::int_(6)});
#if PY_MAJOR_VERSION >= 3
    nb::object token = qp::call_method(aleatorio, "hex");
#else
    nb::object token = qp::call_method(aleatorio, "encode", {qp::text("hex")});
#endif
#if PY_MAJOR_VERSION >= 3
    nb::object nombre = qp::call_method(qp::text(".{}.{}.tmp"), "format", {base, token});
#else
    // The name's kind is the path's: byte text's format would encode a
    // unicode name as ASCII and fail on any other letter.
    nb::object patron = PyUnicode_Check(base.ptr()) ? nb::object(nb::str(".{}.{}.tmp"))
                                                    : nb::object(qp::text(".{}.{}.tmp"));
    nb::object nombre = qp::call_method(patron, "format", {base, token});
#endif
    tmp = file_path(qp::call_method(ospath, "join", {folder, nombre}), "the temporary file");
    try {
      fd = qp::call_method(os, "open", {tmp, nb::int_(flags), nb::int_(0666)});
      break;
    } catch (nb::python_error& e) {
      if (!es_error(e, EEXIST) || attempt >= 100) throw;
    }
  }

  try {
    if (!mode.is_none())
      qp::call_method(os, "fchmod",
                      {fd, qp::call_method(qp::import_module("stat"), "S_IMODE", {mode})});
    nb::object view = qp::call(qp::builtin("memoryview"), {data});
    const size_t total = nb::len(data);
    size_t done = 0;
    while (done < total) {
      nb::object rest = nb::steal(PySequence_GetSlice(view.ptr(), (Py_ssize_t)done, (Py_ssize_t)total));
      if (!rest.ptr()) throw nb::python_error();
      // A write that reports no progress, or more than it was given, fails
      // instead of being tried again for ever.
      const Py_ssize_t n =
          qp::index_value(qp::call_method(os, "write", {fd, rest}), "the byte count of os.write()");
      if (n <= 0 || static_cast<size_t>(n) > total - done) {
        nb::str why = n == 0 ? nb::str("write made no progress ({} of {} bytes written)").format(done, total)
                             : nb::str("os.write() reported {} bytes written of {}").format(n, total - done);
        PyErr_SetObject(PyExc_OSError, nb::make_tuple(EIO, why, tmp).ptr());
        throw nb::python_error();
      }
      done += static_cast<size_t>(n);
    }
    qp::call_method(os, "fsync", {fd});
    nb::object f = fd;
    fd = nb::none();
    qp::call_method(os, "close", {f});
#if PY_MAJOR_VERSION >= 3
    qp::call_method(os, "replace", {tmp, target});
#else
    // CPython 2 has no os.replace; its os.rename replaces the target on
    // POSIX systems (not on Windows, whose CPython 2 refuses an existing
    // target).
    qp::call_method(os, "rename", {tmp, target});
#endif
  } catch (...) {
    // Keep the first error; clean up without raising another.
    if (!fd.is_none()) {
      PyObject* r = PyObject_CallMethodObjArgs(os.ptr(), qp::text("close").ptr(), fd.ptr(), nullptr);
      Py_XDECREF(r);
    }
    PyObject* r = PyObject_CallMethodObjArgs(os.ptr(), qp::text("unlink").ptr(), tmp.ptr(), nullptr);
    Py_XDECREF(r);
    PyErr_Clear();
    throw;
  }

  // Flush the folder entry too; a folder that cannot be opened or flushed
  // (some file systems) does not undo a save that is already complete.
  nb::object banderas = nb::int_(O_RDONLY | O_CLOEXEC);
  PyObject* dfd = PyObject_CallMethodObjArgs(os.ptr(), qp::text("open").ptr(), folder.ptr(), banderas.ptr(), nullptr);
  if (dfd) {
    PyObject* r = PyObject_CallMethodObjArgs(os.ptr(), qp::text("fsync").ptr(), dfd, nullptr);
    Py_XDECREF(r);
    r = PyObject_CallMethodObjArgs(os.ptr(), qp::text("close").ptr(), dfd, nullptr);
    Py_XDECREF(r);
    Py_DECREF(dfd);
  }
  PyErr_Clear();
}

}  // namespace quirova::datos
