// Reader of the hourly reference climate files of the Spanish building
// code's energy section (".met", one per climate zone).
//
// Layout: line 1 the file name; line 2 latitude (deg, north +), longitude
// (deg, east +), altitude (m) and reference longitude (deg); then 8760
// hourly lines of a non-leap year, 1 January hour 1 to 31 December hour 24,
// each with 13 fields separated by tabs (padded with spaces):
//   month, day, hour (1..24, solar time; hour h is the interval (h-1, h]),
//   dry-bulb temperature (C), effective sky temperature (C),
//   direct and diffuse irradiance on the horizontal (W/m2),
//   specific humidity (kg/kg), relative humidity (%), wind speed (m/s),
//   wind direction (deg from north), solar azimuth (deg, south 0, morning
//   negative) and solar zenith (deg) at the middle of the hour.
// Lines end in CR LF or LF.
//
// The reader is strict: a file that does not follow the layout is refused
// with the line at fault, never read in part.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/irradiacion_solar.h"

namespace quirova::clima {

inline constexpr int kHorasAnno = 8760;
inline constexpr int kCamposHora = 13;

struct RegistroHorario {
  int mes, dia, hora;
  double temperatura_seca;       // C
  double temperatura_cielo;      // C
  double directa_horizontal;     // W/m2
  double difusa_horizontal;      // W/m2
  double humedad_especifica;     // kg/kg
  double humedad_relativa;       // %
  double velocidad_viento;       // m/s
  double direccion_viento;       // deg from north
  double acimut_solar;           // deg, south 0, morning negative
  double cenit_solar;            // deg
};

struct ArchivoMet {
  std::string nombre;            // line 1, as written
  double latitud = 0;            // deg, north positive
  double longitud = 0;           // deg, east positive
  double altitud = 0;            // m
  double longitud_referencia = 0;
  std::vector<RegistroHorario> horas;  // kHorasAnno, in calendar order
};

// A file that cannot be used.  what() names the file and, for a layout
// fault, the line (1-based).
class ErrorArchivoClima : public std::runtime_error {
 public:
  ErrorArchivoClima(const std::string& ruta, const std::string& mensaje)
      : std::runtime_error(ruta + ": " + mensaje), ruta_(ruta) {}
  const std::string& ruta() const { return ruta_; }

 private:
  std::string ruta_;
};

// The file could not be opened or read; codigo() is the system's errno
// (ENOENT for a missing file; for a folder EISDIR on Linux, EACCES on
// Windows, whose C runtime refuses to open one; ...).
class ErrorLecturaClima : public ErrorArchivoClima {
 public:
  ErrorLecturaClima(const std::string& ruta, int codigo, const std::string& mensaje)
      : ErrorArchivoClima(ruta, mensaje), codigo_(codigo) {}
  int codigo() const { return codigo_; }

 private:
  int codigo_;
};

// The file's content does not follow the layout (short or malformed line,
// wrong or out-of-order hours, a value that is not a finite number, a
// negative irradiance, a zenith outside 0..180).
class FormatoClimaInvalido : public ErrorArchivoClima {
 public:
  using ErrorArchivoClima::ErrorArchivoClima;
};

// Reads the file at `ruta`.  Throws ErrorLecturaClima or
// FormatoClimaInvalido.
ArchivoMet lee_archivo_met(const std::string& ruta);

// Parses the content of a file; `origen` names it in error messages.
// Throws FormatoClimaInvalido.
ArchivoMet lee_met(std::string_view contenido, const std::string& origen);

// The number of a field as the reader reads it: an optional minus, digits
// with at most one point, an optional exponent (1e3, 1E-3, 1e+3), correctly
// rounded; false for any other text (a plus sign in front, blanks, a
// comma, "inf", "nan", hexadecimal) and for a value beyond the largest
// double or one that rounds to zero from digits that are not all 0.
bool lee_numero(std::string_view texto, double& v);

// The hours as the irradiation engine takes them.
std::vector<num::irradiacion::HoraClimatica> horas_radiacion(const ArchivoMet& archivo);

}  // namespace quirova::clima
