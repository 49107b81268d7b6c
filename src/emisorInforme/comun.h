// Shared by the sources of the certificate writer, module
// Quirova.emisorInforme: its constants, its globals, how the sections write
// values (two-decimal texts, whole percents, dates) and the error handling
// of the builders and the driver.  What the certificate decides from the
// host's data (use, electricity system, fuels, obtaining mode, global
// demand) is in reglas.h; the interpreter's arithmetic on host values in
// arithmetic.h.
//
// One file per area of the certificate, named like its test file
// (tests/python/test_emisorInforme_<area>.py).  To add an area:
//   1. src/emisorInforme/<area>.cpp: its builders, each a function
//      `void getX(nb::handle xml, ...) try { ... } catch (nb::python_error& e)
//      { QUIROVA_FRAME(e); }`, reading the host through quirova::py (pyutil/host.h)
//      and the module's names through global("..."); names and constant
//      texts are string literals (qp::Literal).  The file ends with
//      `void registra_<area>(nb::module_& m)`: one m.def per builder, its
//      docstring beside it.
//   2. Declare registra_<area> below, in certificate order.
//   3. Call it in Quirova/emisorInforme.cpp, in the same order.
//   4. The driver (driver.cpp) already has a step for every section of the
//      certificate and finds the builder by its name in the module; only a
//      new step (there is none left to add) would need a line there.
// The build picks up every .cpp in this folder for this module only.
#pragma once

#include "pyutil/binding.h"

#include <cstddef>

#include "pyutil/errors.h"
#include "pyutil/host.h"

namespace quirova::emisor {

namespace nb = nanobind;
namespace qp = quirova::py;

// Adds the current C++ function and line to the traceback of a Python error
// passing through, and throws it on.  Every builder ends with
//   catch (nb::python_error& e) { QUIROVA_FRAME(e); }
#define QUIROVA_FRAME(e) ::quirova::py::rethrow_with_frame(e, __FILE__, __func__, __LINE__)

// ---------------------------------------------------------------------------
// Constants

// Empty-value sentinel, written where the host has no value.
constexpr double kValorVacio = 99999999.99;
// Its text ("%s" of the float) and its truncation toward zero.
constexpr char kValorVacioTexto[] = "99999999.99";
constexpr long kValorVacioEntero = 99999999;

// The sentinel as a Python float.
nb::object valor_vacio();

// ---------------------------------------------------------------------------
// The module's globals

// Called once by the module definition, before any function can run.
void inicia_globales(nb::handle module);

// A global name of the module read at call time (a host may replace it):
// the module's attribute, else a built-in, else NameError.
nb::object global(qp::Literal name);

// ---------------------------------------------------------------------------
// Values shared by the sections

// "%0.2f" % v (the interpreter's conversion, so ints, floats, numeric
// objects behave as in Python; strings raise TypeError).  A value that is
// not finite raises ValueError instead of giving "nan" or "inf", which is
// not a number a certificate element can hold.
nb::str dos_decimales(nb::handle v);

// "%0.2f" % float(v): numeric text is parsed first.
nb::str dos_decimales_de_float(nb::handle v);

// The whole percent of a number: rounded to an integer with halves away
// from zero (12.5 -> 13, -0.5 -> -1) and returned as a Python int (on
// CPython 2 an int, as int(round(v)) gives, a long only beyond its range).  Only
// real numbers are accepted (TypeError for text); infinities raise
// OverflowError and NaN ValueError.
nb::object porcentaje_entero(nb::handle v);

// The text of an indicator the host could not rate.
constexpr char kNoCalificable[] = "No calificable";

// Text of one part of a date or similar value: text unchanged, byte text
// decoded with the host's code page (cp1252), anything else str(v).
nb::str texto_de_parte(nb::handle v);

// The parts of `v` joined by "/" with texto_de_parte; `v` must hold exactly
// `count` items when `exact`, at least `count` items otherwise (read by
// position).  Unpacking errors are the interpreter's ValueError/TypeError;
// a text (str or bytes) is refused with TypeError, as its characters are
// not a date's parts.
//
// `unicode` false is the date as plain text, each part converted to text
// unchanged and joined as "/".join(parts) does it: on CPython 3 the same
// text; on CPython 2 byte text, or unicode when a part is unicode (a
// non-text part is str(part)).
nb::object une_fecha(nb::handle v, std::size_t count, bool exact, bool unicode = true);

// ---------------------------------------------------------------------------
// Errors of the builders and the driver's guards: pyutil/errors.h

using qp::caught_exception;
using qp::HandledException;
using qp::rethrow_with_frame;

// ---------------------------------------------------------------------------
// The areas, in certificate order; each registers its functions.

void registra_driver(nb::module_& m);          // emisorInforme, getModoObtencion
void registra_administrativo(nb::module_& m);  // certifier, identification, inspections, personalised
void registra_geometria(nb::module_& m);       // general data and geometry
void registra_envolvente(nb::module_& m);      // opaque elements, openings, thermal bridges
void registra_instalaciones(nb::module_& m);   // generators, cooling towers, fans and pumps
void registra_iluminacion(nb::module_& m);     // lighting, operating conditions
void registra_contribuciones(nb::module_& m);  // energy contributions
void registra_resultados(nb::module_& m);      // demand, consumption, emissions
void registra_calificacion(nb::module_& m);    // rating
void registra_medidas(nb::module_& m);         // improvement measures

}  // namespace quirova::emisor
