// Quirova.librerias.interfazVok_v23447.libreriaVOKA.almacenElementos: the
// host's construction-element library on top of its table-backed model
// classes (given as arguments): group and word deletion, element data
// files, loading element records, and the element server's version check
// and download.
#include "pyutil/binding.h"

#include <cerrno>

#include "datos/files_py.h"
#include "datos/pickle_reader_py.h"
#include "http/remoto_py.h"
#include "pyutil/host.h"
#include "pyutil/module.h"
#include "pyutil/arguments.h"

namespace nb = nanobind;
namespace qd = quirova::datos;
namespace qh = quirova::http;
namespace qp = quirova::py;

namespace {

// Element data files: pickles of plain data; Python 2 byte strings are
// text of the host's code page.
const qd::PickleReading kPickleElementos{"cp1252", true};

// cls(**campos), with the interpreter's own checks on the keywords.
void construct(nb::handle cls, nb::handle campos) {
  // The fields are merged into a new dictionary, so the caller's record is not the object handed
  // to the class. PyDict_Merge takes any object with keys() and item access, not just a dict.
  nb::object kw = nb::steal(PyDict_New());
  if (!kw.ptr() || PyDict_Merge(kw.ptr(), campos.ptr(), 1) != 0) {
    // PyDict_Merge raises AttributeError for an object without keys(). Only that error is
    // reworded, to the TypeError Python gives for f(**x): a record that is the number 5 yields
    // "argument after ** must be a mapping, not int". Other errors pass through unchanged.
    if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
      // The pending error is cleared first because the lines below call into Python to find the
      // class's name, which must not be done while an exception is set.
      PyErr_Clear();
#if PY_MAJOR_VERSION >= 3
      PyErr_Format(PyExc_TypeError, "%s() argument after ** must be a mapping, not %s",
                   qp::utf8_text(nb::str(qp::attr_or(cls, "__name__", qp::text("?")))).c_str(),
                   Py_TYPE(campos.ptr())->tp_name);
#else
      // CPython 2's text for f(**x): the callable's name and kind.
      PyErr_Format(PyExc_TypeError, "%.200s%.200s argument after ** must be a mapping, not %.200s",
                   PyEval_GetFuncName(cls.ptr()), PyEval_GetFuncDesc(cls.ptr()),
                   Py_TYPE(campos.ptr())->tp_name);
#endif
    }
    throw nb::python_error();
  }
  PyObject *key, *value;
  Py_ssize_t pos = 0;
  // PyDict_Next hands out borrowed references and requires that the dictionary does not change
  // during the walk. The loop only inspects key types, so both conditions hold. A record such as
  // {1: "a"} is refused here, before the class is called.
  while (PyDict_Next(kw.ptr(), &pos, &key, &value)) {
    // Keyword names are text: str (byte text or unicode on CPython 2).
    if (!qp::is_text(key)) {
      PyErr_SetString(PyExc_TypeError, "keywords must be strings");
      throw nb::python_error();
    }
  }
  // The empty tuple means no positional arguments. The new instance is not returned or kept here.
  qp::call_args(cls, nb::steal(PyTuple_New(0)), kw);
}

// The final component of a path: the text after the last backslash or
// slash.  A value that is not text (no image: None) stays as it is.
nb::object file_name(nb::handle value) {
  // Finds the last separator of either kind and returns what follows it. The separators are built
  // in the same type as the value, because searching a text for bytes, or bytes for a text, raises
  // TypeError on Python 3.
  const bool text = PyUnicode_Check(value.ptr());
  if (!text && !PyBytes_Check(value.ptr())) return nb::borrow(value);
  nb::object back = text ? nb::object(nb::str("\\")) : nb::object(nb::bytes("\\", 1));
  nb::object slash = text ? nb::object(nb::str("/")) : nb::object(nb::bytes("/", 1));
  // Names the value in the error raised when rfind gives something other than an integer, which a
  // text subclass with its own rfind can do.
  constexpr const char* kPosition = "the position imagen.rfind() returned";
  const Py_ssize_t a = qp::index_value(qp::call_method(value, "rfind", {back}), kPosition);
  const Py_ssize_t b = qp::index_value(qp::call_method(value, "rfind", {slash}), kPosition);
  // rfind gives -1 when the separator is absent, so a bare name has cut = -1 + 1 = 0 and is
  // returned whole. For C:\img/muro.png the positions are 2 and 6, cut is 7 and the result is
  // muro.png. A path ending in a separator gives an empty text.
  const Py_ssize_t cut = (a > b ? a : b) + 1;
  // The upper bound is clipped to the length, so the slice runs to the end of the value.
  nb::object rest = nb::steal(PySequence_GetSlice(value.ptr(), cut, PY_SSIZE_T_MAX));
  if (!rest.ptr()) throw nb::python_error();
  return rest;
}

// Points the class at the module's database file and loads its table when
// its in-memory table is empty.
void asegura_tabla_cargada(nb::handle cls, const qp::ModuleGlobals& globales) {
  // The path has to be set before loading, since cargaTablaDesdeBBDD gets no argument that says
  // which file to read. ruta is looked up on each call, so a new value assigned to it in the
  // module applies from the next call on.
  qp::set_attr(cls, "rutaBaseDatos", globales["ruta"]);
  // A class that already holds at least one instance is used as it is; its table is not read from
  // the file again.
  if (nb::len(qp::call_method(qp::attr(cls, "objects"), "all")) == 0)
    qp::call_method(cls, "cargaTablaDesdeBBDD");
}

// Gives the place of a data file, <directorioComplemento>/bd/<nombreJson>. The saving and the
// reading function both use it, so they agree on where a name is stored.
nb::object archivo_datos(nb::handle directorioComplemento, nb::handle nombreJson) {
  return qp::path_join({directorioComplemento, qp::text("bd"), nombreJson});
}

// --- the module's functions ------------------------------------------------
// Those that read the module's `ruta` take its globals (each function keeps
// the namespace of the module that defined it, as a Python function does).

void elimina_elementos_de_grupo(const qp::ModuleGlobals& globales, nb::handle nombreGrupoAEliminar,
                                nb::handle clasePadre, nb::handle claseHija) {
  asegura_tabla_cargada(clasePadre, globales);
  // The lookup needs the parent table in memory, hence the load just before. If it raises,
  // claseHija has not been touched yet: neither its path nor its table has changed.
  nb::object grupo = qp::call_method(qp::attr(clasePadre, "objects"), "get", {},
                                     {{"nombre", nombreGrupoAEliminar}});
  asegura_tabla_cargada(claseHija, globales);
  // The filter compares with the group instance found above, not with its name.
  nb::object miembros =
      qp::call_method(qp::attr(claseHija, "objects"), "filter", {}, {{"grupo", grupo}});
  // Each element is deleted by its own call. If one of them raises, the loop ends there and the
  // calls already made are not undone here.
  for (nb::handle elemento : qp::iterate(miembros))
    qp::call_method(elemento, "borrarInstanciaEnTablaSqlite");
}

constexpr const char kDocEliminarTodosElementosDeGrupo[] = R"(Deletes every element of a group from the database file (the group
itself is kept); returns None.

Both classes are pointed at the module's database file `ruta` and their
tables loaded when empty; the group is clasePadre.objects.get(nombre=...),
and each instance of claseHija.objects.filter(grupo=<group>) is deleted
with its borrarInstanciaEnTablaSqlite(), in the order the query gives.

Arguments:
  nombreGrupoAEliminar  name of the group (text), default "".
  clasePadre  the host's model class of the groups, default None.
  claseHija  the host's model class of the elements, default None.
Returns: None.
Raises: the model layer's error for a missing group (DoesNotExist), before
anything is deleted; AttributeError for a class that is not a model
class; the database's errors.
Reference: the host's table-backed model layer.)";

// Walks all instances of the class and deletes those whose attribute contains the word. The test
// for an empty word comes before everything else, so in that case the class is not even pointed at
// the database file. It covers bytes too, because plain strings on CPython 2 are bytes.
void elimina_elementos_con_palabra(const qp::ModuleGlobals& globales, nb::handle palabra,
                                   nb::handle clasePadre, nb::handle atributo) {
  // The empty word occurs in every text: it would delete the whole class.
  if ((PyUnicode_Check(palabra.ptr()) || PyBytes_Check(palabra.ptr())) && nb::len(palabra) == 0)
    throw nb::value_error(
        "eliminarTodosElementosConPalabra: the word is empty, which would delete every "
        "element of the class; nothing was deleted");
  asegura_tabla_cargada(clasePadre, globales);
  nb::object todos = qp::call_method(qp::attr(clasePadre, "objects"), "all");
  for (nb::handle elemento : qp::iterate(todos)) {
    // The attribute is read element by element, not checked beforehand. An element without it
    // stops the loop, when the matching elements before it have already been deleted.
    nb::object valor = qp::attr(elemento, atributo);
    // The test is case-sensitive and looks anywhere in the text: "lana" is found in "Panel lana
    // 50" and in "planar" but not in "Lana".
    if (qp::contains(valor, palabra)) qp::call_method(elemento, "borrarInstanciaEnTablaSqlite");
  }
}

constexpr const char kDocEliminarTodosElementosConPalabra[] = R"(Deletes from the database file every element whose text attribute
contains a word; returns None.

The class is pointed at the module's database file `ruta` and its table
loaded when empty; each instance of clasePadre.objects.all() whose
attribute `atributo` contains `palabra` (substring test, `palabra in
value`) is deleted with its borrarInstanciaEnTablaSqlite().

Arguments:
  palabra  the word (text), default "".
  clasePadre  the host's model class, default None.
  atributo  name of the text attribute to search (text), default "".
Returns: None.
Raises: ValueError for an empty word (it occurs in every text and would delete
every element); nothing is deleted.  AttributeError for an attribute
the elements lack, TypeError for a value that is not text; the
database's errors.
Reference: the host's table-backed model layer.)";

// Works in three stages: make sure the bd folder exists, turn the value into bytes, then replace
// the file with those bytes. The complete content is in memory before the destination is touched,
// so a value that fails to pickle cannot damage the file already there.
void guarda_informacion(nb::handle directorioComplemento, nb::handle nombreJson,
                        nb::handle datosJson) {
  nb::object os = qp::import_module("os");
  // The folder path is converted once, so the existence test, the creation and the isdir check all
  // work on the same value.
  nb::object carpeta =
      qd::file_path(qp::path_join({directorioComplemento, qp::text("bd")}), "the data folder");
  // exists is also true for a plain file named bd. In that case no folder is made here, and the
  // error comes from the write further down.
  if (!qp::truth(qp::call_method(qp::attr(os, "path"), "exists", {carpeta}))) {
#if PY_MAJOR_VERSION >= 3
    // exist_ok covers the gap between the test above and this call, in which another process may
    // have made the folder.
    qp::call_method(os, "makedirs", {carpeta}, {{"exist_ok", Py_True}});
#else
    // CPython 2's os.makedirs has no exist_ok: a folder made meanwhile by
    // another process is taken as made.
    try {
      qp::call_method(os, "makedirs", {carpeta});
    } catch (nb::python_error& e) {
      // The error is swallowed only if three things hold: it is an OSError, its errno is EEXIST,
      // and the path really is a folder. A plain file of that name also gives EEXIST, and the
      // isdir test makes sure it is still reported.
      if (!e.matches(PyExc_OSError) ||
          !qp::equal(qp::attr_or(e.value(), "errno", nb::none()), nb::int_(EEXIST)) ||
          !qp::truth(qp::call_method(qp::attr(os, "path"), "isdir", {carpeta})))
        throw;
    }
#endif
  }
  nb::object destino = archivo_datos(directorioComplemento, nombreJson);
  // Serialise first: a value that cannot be pickled leaves no trace.
  nb::object pickled = qp::call(qp::from_import("pickle", "dumps"), {datosJson, nb::int_(0)});
  // pickle.dumps is looked up at run time and could have been replaced by something that returns
  // another type. The borrow below does not check the type, so it has to be checked here.
  if (!PyBytes_Check(pickled.ptr())) {
    PyErr_Format(PyExc_TypeError, "pickle.dumps() must return bytes, not %.200s",
                 Py_TYPE(pickled.ptr())->tp_name);
    throw nb::python_error();
  }
  nb::bytes datos = nb::borrow<nb::bytes>(pickled);
  try {
    qd::write_file_atomically(destino, datos);
  } catch (nb::python_error& e) {
    // Opening the new file failed because of the folder: name the file
    // the caller asked for, as opening it directly would.
    if (e.matches(PyExc_OSError) && !qp::attr_or(e.value(), "filename", nb::none()).is_none() &&
        qp::attr_or(e.value(), "filename2", nb::none()).is_none())
      qp::set_attr(e.value(), "filename", destino);
    // Rethrows the same Python exception, so the caller sees the filename set just above. An error
    // that carries a second filename, as a failed rename does on Python 3, concerns two paths and
    // is passed on with both unchanged.
    throw;
  }
}

constexpr const char kDocGuardaInformacionJsonDB[] = R"(Saves a value to the data file <directorioComplemento>/bd/<nombreJson>;
returns None.

The folder is created (with its parents) when missing.  The file holds
the value pickled with protocol 0 (a text protocol; the name says JSON,
the format is pickle).  The file is replaced atomically: the new content
goes to a temporary file in the same folder, flushed to disk, then renamed
over the old file, so a failure (a value that cannot be pickled, a full
disk, a crash) leaves the previous file exactly as it was.

Arguments:
  directorioComplemento  the add-on's folder (path), default "".
  nombreJson  file name inside its "bd" folder, default "".
  datosJson  the value to store (plain data: it is read back by
    extraeInformacionJsonDB), default [].
Returns: None.
Raises: OSError (with errno and path) when the folder cannot be created or the
file cannot be written, EIO when a write makes no progress;
pickle.PicklingError / TypeError / AttributeError for a value that cannot
be pickled; TypeError when a path made is no path (never a descriptor).
Reference: Python's pickle, protocol 0.)";

// The counterpart of guarda_informacion. It asks for one pickle and returns that single value, so
// content after the first pickle in the file is not returned. With the reading options above, a
// Python 2 string holding the byte F1 comes back on Python 3 as the letter ñ.
nb::object extrae_informacion(nb::handle directorioComplemento, nb::handle nombreJson) {
  return qd::load_pickles(archivo_datos(directorioComplemento, nombreJson), 1, kPickleElementos)[0];
}

constexpr const char kDocExtraeInformacionJsonDB[] = R"(Reads the value stored in the data file <directorioComplemento>/bd/<nombreJson>.

The file is a pickle written by guardaInformacionJsonDB or by the old
add-on under Python 2, also in Windows text mode (CRLF line ends).  Python
2 byte strings become text decoded as cp1252 (the host's code page; on
CPython 2.7 they stay byte text, and CPython 3's text is unicode);
pickled dates and times keep their exact value.  Only plain data is
accepted: dict, list, tuple, set, text, bytes, numbers, booleans, None,
dates and times, Decimal.

Arguments:
  directorioComplemento  the add-on's folder (path), default "".
  nombreJson  file name inside its "bd" folder, default "".
Returns: The stored value (the first one in the file).
Raises: OSError (FileNotFoundError, ...; IOError on CPython 2.7) with errno
and path when the file cannot be opened; pickle.UnpicklingError for a file that names any
other class or function (nothing of it is run) or holds bad data;
EOFError for an empty file; TypeError when the path made is no path (a
number is never taken for a file descriptor).
Reference: Python's pickle, protocol 0.)";

// Prepares the table, turns each record into an instance of cls, and writes the table once at the
// end. An error in any record leaves the function before the write; the instances built up to then
// remain constructed.
void carga_elementos(const qp::ModuleGlobals& globales, nb::handle cls, nb::handle lista,
                     nb::handle kwargs) {
  // The path is set first because the table calls below take no arguments and rely on the class to
  // know its file. Unlike asegura_tabla_cargada, this function does not load the rows already in
  // the file.
  qp::set_attr(cls, "rutaBaseDatos", globales["ruta"]);
  if (!qp::truth(qp::call_method(cls, "existeTablaSqlite")))
    qp::call_method(cls, "crearTablaSqlite");
  // The class is recognised by its name because it arrives as an argument and this module imports
  // no model class to compare with. A subclass with another name therefore gets the id treatment,
  // whatever its base is.
  nb::object nombre = qp::attr(cls, "__name__");
  auto es = [&nombre](qp::Literal clase) { return qp::equal(nombre, qp::text(clase)); };
  const bool tal_cual =
      es("Material") || es("Compone") || es("CerramientoBD") || es("GrupoMaterial");
  nb::str fields = qp::text("fields"), imagen = qp::text("imagen");
  for (nb::handle registro : qp::iterate(lista)) {
    // A record without "fields" goes to the class whole: it gets no id, its image path is not
    // shortened and kwargs are not applied to it.
    if (!qp::contains(registro, fields)) {
      construct(cls, registro);
      continue;
    }
    // campos is the dictionary inside the record, not a copy, so the assignments below remain
    // visible in the caller's list.
    nb::object campos = qp::item(registro, fields);
    // For {"pk": 7, "fields": {"nombre": "X"}} and kwargs {"grupo": g}, the final call is
    // cls(nombre="X", id=7, grupo=g). An id already present in the fields is replaced by pk.
    if (!tal_cual) qp::set_item(campos, qp::text("id"), qp::item(registro, qp::text("pk")));
    // Done before kwargs are copied, so an "imagen" given in kwargs is used exactly as it was
    // passed and not cut down to a file name.
    if (qp::contains(campos, imagen))
      qp::set_item(campos, imagen, file_name(qp::item(campos, imagen)));
    // Copied last, so kwargs win over the record's own values, including the id taken from pk. The
    // truth test lets None and an empty dictionary through; iterating None would raise.
    if (qp::truth(kwargs))
      for (nb::handle clave : qp::iterate(kwargs))
        qp::set_item(campos, clave, qp::item(kwargs, clave));
    construct(cls, campos);
  }
  // Called once after the loop and not per record, so the table is written only when every record
  // has been constructed.
  qp::call_method(cls, "rellenarTablaSqlite");
}

constexpr const char kDocCargarElementosBD[] = R"(Loads element records into a model class and writes its table; returns
None.

The class is pointed at the module's database file `ruta`; its table is
created when missing.  For each record, in order: a record with "fields"
gets fields["id"] = record["pk"] (except for the classes Material,
Compone, CerramientoBD and GrupoMaterial, whose fields are used as they
come), its "imagen" reduced to the file name (the text after the last
backslash or slash), the entries of `kwargs` copied over its fields, and
cls(**fields) constructed; a record without "fields" is constructed as
cls(**record).  The records are changed in place.  Last,
cls.rellenarTablaSqlite() writes the table, also for an empty list.

Arguments:
  cls  the host's model class, default "".
  lista  element records {"pk": ..., "fields": {...}} or plain field
    dictionaries, default [].
  kwargs  field values given to every record with "fields" (a plain
    dictionary argument), default {}.
Returns: None.
Raises: KeyError for a record with "fields" but no "pk" (class not among the
four): the records before it are constructed, the table is not
written.  TypeError for an unknown field or a non-text field name, or an
"imagen" whose rfind() gives no integer position; the database's errors.
Reference: the host's table-backed model layer.)";

// The two outcomes do not carry equal weight. False means that a reply arrived and was not "True";
// True can also mean that no usable answer came back. A caller that must know whether the server
// was reached cannot tell from this result.
bool comprueba_version_bd(nb::handle server, nb::handle url, nb::handle fabricante,
                          nb::handle versionActual) {
  // The four parts are joined as they come, without escaping. A server value ending in a slash
  // gives a double slash, and a space or an accent in fabricante goes into the URL unchanged.
  return qh::is_current_or_unknown(
      qh::format_url("%s/%s/%s/%s", {server, url, fabricante, versionActual}));
}

constexpr const char kDocOnComprobarVersionBDActual[] = R"(Asks the element server whether the local element database is current
(bool).

GET <server>/<url>/<fabricante>/<versionActual> (each value's text form
inserted verbatim) and compare the whole body with "True", exactly: a
line break after it, or "true", means not current.

Arguments:
  server  base URL with scheme (text), default "".
  url  service path (text), default "".
  fabricante  manufacturer (text), default "".
  versionActual  the local database version (text), default "".
Returns: True when the body is exactly "True", False for any other body, and
True when the request fails in any way (server unreachable, HTTP error
status, a URL the URL opener refuses): the local database is then taken as
current.
Raises: nothing for network or reply problems.
Reference: the element server's interface.)";

nb::object descarga_datos(nb::handle server, nb::handle fabricante, nb::handle funcionURL) {
  // An empty or None manufacturer takes the two-part form. With the three-part form, an empty one
  // would leave two slashes in a row between server and path.
  nb::str url = qp::truth(fabricante) ? qh::format_url("%s/%s/%s", {server, fabricante, funcionURL})
                                      : qh::format_url("%s/%s", {server, funcionURL});
  // The fallback to an empty list applies to decoding only: an exception thrown by get_body leaves
  // before json_or_empty_list is called. A caller cannot distinguish an undecodable body from a
  // server that really sent an empty list.
  return qh::json_or_empty_list(qh::get_body(url));
}

constexpr const char kDocDescargaDatosDelServidor[] = R"(Downloads element data from the element server; returns the decoded JSON
value.

GET <server>/<fabricante>/<funcionURL>, or <server>/<funcionURL> when
fabricante is empty (values inserted verbatim), and decode the body with
json.loads.

Arguments:
  server  base URL with scheme (text), default "".
  fabricante  manufacturer (text), default "" (none).
  funcionURL  path of the data (text), default "".
Returns: The decoded value, or a new empty list when the body is not valid JSON.
)" QUIROVA_DOC_RAISES_DESCARGA R"(Reference: the element server's interface.)";

constexpr const char kDocModulo[] = R"(The host's construction-element library: deleting element groups and
elements by word, element data files (pickle, protocol 0) in the add-on's
folder, loading element records into the host's model classes, and the
element server's version check and data download.

DirectorioBD, DirectorioBBDD: the host's documents folder (each read from
a new directorios.BuscaDirectorios()).
ruta, rutaBaseDatos: the element database file, <documents folder>/bbdd.dat.)";

}  // namespace

// Sets the path attributes before registering the functions, because those that work on the
// database read ruta from this module. The directorios module is imported here, so if it cannot be
// found the import of this module fails too.
QUIROVA_MODULE(almacenElementos, m) {
  m.doc() = kDocModulo;

  nb::object finder = qp::attr(qp::import_module("directorios"), "BuscaDirectorios");
  nb::object directorioBD = finder().attr("DirectorioDoc");
  // A second finder is created on purpose for a separate read: the two attributes come from two
  // independent BuscaDirectorios objects.
  nb::object directorioBBDD = finder().attr("DirectorioDoc");
  m.attr("DirectorioBD") = directorioBD;
  m.attr("DirectorioBBDD") = directorioBBDD;
  // Both names are the same file, joined with the platform's separator.
  m.attr("ruta") = qp::path_join({directorioBD, qp::text("bbdd.dat")});
  // The functions here look up ruta only. Assigning a new value to rutaBaseDatos in the module
  // does not change the file they work on.
  m.attr("rutaBaseDatos") = qp::path_join({directorioBBDD, qp::text("bbdd.dat")});

  // The functions keep the module's namespace alive and read `ruta` from it
  // at every call, as Python functions read their globals.
  qp::ModuleGlobals globales(m);

  // The lambda keeps its own copy of globales, which stays valid after this initialiser returns.
  // The none() marks let None through to the function, so leaving out a class leads to the
  // AttributeError of using None as a model class and not to an argument mismatch.
  m.def(
      "eliminarTodosElementosDeGrupo",
      [globales](nb::handle nombreGrupoAEliminar, nb::handle clasePadre, nb::handle claseHija) {
        elimina_elementos_de_grupo(globales, nombreGrupoAEliminar, clasePadre, claseHija);
      },
      nb::arg("nombreGrupoAEliminar").none() = qp::text(""), nb::arg("clasePadre").none() = nb::none(),
      nb::arg("claseHija").none() = nb::none(),
      nb::sig("def eliminarTodosElementosDeGrupo(nombreGrupoAEliminar: str = '', "
              "clasePadre: type | None = None, claseHija: type | None = None) -> None"),
      kDocEliminarTodosElementosDeGrupo);

  m.def(
      "eliminarTodosElementosConPalabra",
      [globales](nb::handle palabra, nb::handle clasePadre, nb::handle atributo) {
        elimina_elementos_con_palabra(globales, palabra, clasePadre, atributo);
      },
      nb::arg("palabra").none() = qp::text(""), nb::arg("clasePadre").none() = nb::none(),
      nb::arg("atributo").none() = qp::text(""),
      nb::sig("def eliminarTodosElementosConPalabra(palabra: str = '', clasePadre: type | None = None, "
              "atributo: str = '') -> None"),
      kDocEliminarTodosElementosConPalabra);

  // Bound directly, without globales, since its folder comes from the caller and it does not use
  // ruta. The default list is created once and shared by all calls; that does no harm because the
  // function only pickles it.
  m.def(
      "guardaInformacionJsonDB",
      &guarda_informacion,
      nb::arg("directorioComplemento").none() = qp::text(""), nb::arg("nombreJson").none() = qp::text(""),
      nb::arg("datosJson").none() = nb::list(),
      nb::sig("def guardaInformacionJsonDB(directorioComplemento: str = '', nombreJson: str = '', "
              "datosJson: object = []) -> None"),
      kDocGuardaInformacionJsonDB);

  m.def(
      "extraeInformacionJsonDB",
      &extrae_informacion,
      nb::arg("directorioComplemento").none() = qp::text(""), nb::arg("nombreJson").none() = qp::text(""),
      nb::sig("def extraeInformacionJsonDB(directorioComplemento: str = '', nombreJson: str = '') -> object"),
      kDocExtraeInformacionJsonDB);

  // The default list and dictionary are single objects shared between calls. carga_elementos
  // iterates the list and reads kwargs but adds nothing to either, and this has to remain so, or
  // one call would influence the next.
  m.def(
      "cargarElementosBD",
      [globales](nb::handle cls, nb::handle lista, nb::handle kwargs) {
        carga_elementos(globales, cls, lista, kwargs);
      },
      nb::arg("cls").none() = qp::text(""), nb::arg("lista").none() = nb::list(),
      nb::arg("kwargs").none() = nb::dict(),
      nb::sig("def cargarElementosBD(cls: type = '', lista: list = [], kwargs: dict = {}) -> None"),
      kDocCargarElementosBD);

  m.def(
      "OnComprobarVersionBDActual",
      &comprueba_version_bd,
      nb::arg("server").none() = qp::text(""), nb::arg("url").none() = qp::text(""),
      nb::arg("fabricante").none() = qp::text(""), nb::arg("versionActual").none() = qp::text(""),
      nb::sig("def OnComprobarVersionBDActual(server: str = '', url: str = '', fabricante: str = '', "
              "versionActual: str = '') -> bool"),
      kDocOnComprobarVersionBDActual);

  // This function and the version check are registered without globales: they work from their
  // arguments alone and touch neither ruta nor a model class.
  m.def(
      "descargaDatosDelServidor",
      &descarga_datos,
      nb::arg("server").none() = qp::text(""), nb::arg("fabricante").none() = qp::text(""),
      nb::arg("funcionURL").none() = qp::text(""),
      nb::sig("def descargaDatosDelServidor(server: str = '', fabricante: str = '', "
              "funcionURL: str = '') -> object"),
      kDocDescargaDatosDelServidor);
}
