#include "clima/archivo_met.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#if !defined(_WIN32)
#include <locale.h>
#endif

namespace quirova::clima {

namespace {

constexpr int kDiasMes[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

const char* const kNombresCampos[kCamposHora] = {
    "month",         "day",           "hour",           "dry-bulb temperature",
    "sky temperature", "direct irradiance", "diffuse irradiance", "specific humidity",
    "relative humidity", "wind speed",  "wind direction", "solar azimuth",
    "solar zenith"};

// A plain decimal ("-12.5", "0.00572", "218") of at most 15 significant
// digits, read exactly (correctly rounded): the digits form an integer
// below 2^53 and 10^k is exact, so one division rounds correctly.  False
// for anything else (exponents, long numbers, text), which lee_numero
// reads in general.
bool decimal_corto(std::string_view t, double& v) {
  static constexpr double kPotencias[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  const bool negativo = !t.empty() && t[0] == '-';
  if (negativo) ++i;
  std::uint64_t mantisa = 0;
  int cifras = 0, decimales = 0;
  bool punto = false, alguna = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      alguna = true;
      if (mantisa == 0 && c == '0') {  // leading zeros are not significant
        if (punto) ++decimales;
        continue;
      }
      if (++cifras > 15) return false;
      mantisa = mantisa * 10 + static_cast<std::uint64_t>(c - '0');
      if (punto) ++decimales;
    } else if (c == '.' && !punto) {
      punto = true;
    } else {
      return false;
    }
  }
  if (!alguna || decimales > 15) return false;
  const double m = static_cast<double>(mantisa) / kPotencias[decimales];
  v = negativo ? -m : m;
  return true;
}

// The syntax of a number in general form, the one std::from_chars reads
// (not used: libstdc++ 10 has it for integers only): an optional minus,
// digits with at most one point among or after them (one digit at least),
// then an optional exponent, e or E with an optional sign and digits.  No plus sign in
// front, no blanks, no hexadecimal, no "inf" or "nan".  `no_nula`: some
// digit of the significand is not 0.
bool sintaxis_general(std::string_view t, bool& no_nula) {
  std::size_t i = 0;
  const auto cifras = [&](bool& alguna) {
    const std::size_t desde = i;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
      if (t[i] != '0') alguna = true;
    return i > desde;
  };
  no_nula = false;
  if (i < t.size() && t[i] == '-') ++i;
  bool hay = cifras(no_nula);
  if (i < t.size() && t[i] == '.') {
    ++i;
    hay = cifras(no_nula) || hay;
  }
  if (!hay) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool ignorada = false;
    if (!cifras(ignorada)) return false;
  }
  return i == t.size();
}

// strtod in the "C" locale, whatever locale the host program set (a
// Spanish one writes 1,5).
double strtod_c(const char* texto) {
#if defined(_WIN32)
  static const _locale_t c = _create_locale(LC_NUMERIC, "C");
  return _strtod_l(texto, nullptr, c);
#else
  static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(texto, nullptr, c);
#endif
}

}  // namespace

// Any number of the general syntax above, correctly rounded (strtod
// rounds correctly, as from_chars does), on a bounded copy of the field:
// a field is no C string.  Refused as from_chars refuses them: a value
// beyond the largest double, and a value that rounds to zero although a
// digit is not 0; subnormal values are read.
bool lee_numero(std::string_view t, double& v) {
  if (decimal_corto(t, v)) return true;
  bool no_nula = false;
  if (!sintaxis_general(t, no_nula)) return false;
  const double x = strtod_c(std::string(t).c_str());
  if (std::isinf(x) || (x == 0.0 && no_nula)) return false;
  v = x;
  return true;
}

namespace {

bool es_blanco(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line at runs of tabs and spaces into at most `N` fields; returns
// how many fields the line has (which may exceed N).
template <std::size_t N>
std::size_t campos(std::string_view linea, std::array<std::string_view, N>& r) {
  std::size_t n = 0, i = 0;
  while (i < linea.size()) {
    while (i < linea.size() && es_blanco(linea[i])) ++i;
    const std::size_t j = i;
    while (i < linea.size() && !es_blanco(linea[i])) ++i;
    if (i > j) {
      if (n < N) r[n] = linea.substr(j, i - j);
      ++n;
    }
  }
  return n;
}

class Lector {
 public:
  Lector(std::string_view contenido, const std::string& origen)
      : texto_(contenido), origen_(origen) {}

  // The next line without its end (LF, with any CR before it); false at the
  // end of the text.
  bool siguiente(std::string_view& linea) {
    if (pos_ >= texto_.size()) return false;
    const std::size_t fin = texto_.find('\n', pos_);
    const std::size_t hasta = fin == std::string_view::npos ? texto_.size() : fin;
    linea = texto_.substr(pos_, hasta - pos_);
    while (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    pos_ = fin == std::string_view::npos ? texto_.size() : fin + 1;
    ++numero_;
    return true;
  }

  [[noreturn]] void falla(const std::string& mensaje) const {
    throw FormatoClimaInvalido(origen_, "line " + std::to_string(numero_) + ": " + mensaje);
  }

  double real(std::string_view campo, const char* que) const {
    double v = 0;
    if (!lee_numero(campo, v))
      falla(std::string(que) + " is not a number: '" + std::string(campo) + "'");
    return v;
  }

  int entero(std::string_view campo, const char* que) const {
    int v = 0;
    const char* fin = campo.data() + campo.size();
    auto [p, ec] = std::from_chars(campo.data(), fin, v);
    if (ec != std::errc() || p != fin)
      falla(std::string(que) + " is not a whole number: '" + std::string(campo) + "'");
    return v;
  }

  int numero() const { return numero_; }

 private:
  std::string_view texto_;
  const std::string& origen_;
  std::size_t pos_ = 0;
  int numero_ = 0;
};

std::string fecha(int mes, int dia, int hora) {
  return "month " + std::to_string(mes) + " day " + std::to_string(dia) + " hour " +
         std::to_string(hora);
}

}  // namespace

ArchivoMet lee_met(std::string_view contenido, const std::string& origen) {
  Lector lector(contenido, origen);
  ArchivoMet r;
  std::string_view linea;
  if (!lector.siguiente(linea)) throw FormatoClimaInvalido(origen, "empty file");
  std::array<std::string_view, 1> nombre;
  if (campos(linea, nombre) == 0) lector.falla("the file name is missing");
  r.nombre = std::string(nombre[0]);

  if (!lector.siguiente(linea))
    throw FormatoClimaInvalido(origen, "the location line (line 2) is missing");
  std::array<std::string_view, 4> lugar;
  const std::size_t n_lugar = campos(linea, lugar);
  if (n_lugar != 4)
    lector.falla("expected latitude, longitude, altitude and reference longitude, found " +
                 std::to_string(n_lugar) + " fields");
  r.latitud = lector.real(lugar[0], "latitude");
  r.longitud = lector.real(lugar[1], "longitude");
  r.altitud = lector.real(lugar[2], "altitude");
  r.longitud_referencia = lector.real(lugar[3], "reference longitude");
  if (std::fabs(r.latitud) > 90.0) lector.falla("latitude out of -90..90");

  r.horas.reserve(kHorasAnno);
  int mes = 1, dia = 1, hora = 1;  // the hour the next line must hold
  while (lector.siguiente(linea)) {
    std::array<std::string_view, kCamposHora> f;
    const std::size_t n = campos(linea, f);
    if (n == 0) continue;  // blank lines (at the end of a file) are allowed
    if (static_cast<int>(r.horas.size()) == kHorasAnno)
      lector.falla("more than " + std::to_string(kHorasAnno) + " hourly lines");
    if (n != kCamposHora)
      lector.falla("expected " + std::to_string(kCamposHora) + " fields, found " +
                   std::to_string(n));
    RegistroHorario h;
    h.mes = lector.entero(f[0], kNombresCampos[0]);
    h.dia = lector.entero(f[1], kNombresCampos[1]);
    h.hora = lector.entero(f[2], kNombresCampos[2]);
    if (h.mes != mes || h.dia != dia || h.hora != hora)
      lector.falla("expected " + fecha(mes, dia, hora) + ", found " +
                   fecha(h.mes, h.dia, h.hora));
    double* valores[kCamposHora - 3] = {
        &h.temperatura_seca, &h.temperatura_cielo, &h.directa_horizontal,
        &h.difusa_horizontal, &h.humedad_especifica, &h.humedad_relativa,
        &h.velocidad_viento, &h.direccion_viento, &h.acimut_solar, &h.cenit_solar};
    for (int i = 3; i < kCamposHora; ++i) *valores[i - 3] = lector.real(f[i], kNombresCampos[i]);
    if (h.directa_horizontal < 0.0 || h.difusa_horizontal < 0.0)
      lector.falla("negative irradiance");
    if (h.cenit_solar < 0.0 || h.cenit_solar > 180.0)
      lector.falla("solar zenith out of 0..180");
    r.horas.push_back(h);
    if (++hora > 24) {
      hora = 1;
      if (++dia > kDiasMes[mes - 1]) {
        dia = 1;
        ++mes;
      }
    }
  }
  if (static_cast<int>(r.horas.size()) != kHorasAnno)
    throw FormatoClimaInvalido(origen, std::to_string(r.horas.size()) + " hourly lines, expected " +
                                           std::to_string(kHorasAnno) + " (the file ends before " +
                                           fecha(mes, dia, hora) + ")");
  return r;
}

ArchivoMet lee_archivo_met(const std::string& ruta) {
  auto falla_sistema = [&ruta](int codigo) -> ErrorLecturaClima {
    return ErrorLecturaClima(ruta, codigo, std::strerror(codigo));
  };
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(ruta.c_str(), "rb"), &std::fclose);
  if (!f) throw falla_sistema(errno);
  struct stat st;
  if (fstat(fileno(f.get()), &st) != 0) throw falla_sistema(errno);
  if (S_ISDIR(st.st_mode)) throw falla_sistema(EISDIR);
  std::string contenido;
  char bloque[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(bloque, 1, sizeof bloque, f.get());
    contenido.append(bloque, n);
    if (n < sizeof bloque) {
      if (std::ferror(f.get())) throw falla_sistema(errno ? errno : EIO);
      break;
    }
  }
  return lee_met(contenido, ruta);
}

std::vector<num::irradiacion::HoraClimatica> horas_radiacion(const ArchivoMet& archivo) {
  std::vector<num::irradiacion::HoraClimatica> r;
  r.reserve(archivo.horas.size());
  for (const auto& h : archivo.horas)
    r.push_back({h.mes, h.dia, h.hora, h.directa_horizontal, h.difusa_horizontal, h.cenit_solar});
  return r;
}

}  // namespace quirova::clima
