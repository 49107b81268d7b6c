#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#if __has_include(<charconv>)
#include <charconv>
#endif

#include "clima/archivo_met.h"

namespace cl = quirova::clima;

namespace {

constexpr int kDiasMes[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The hourly lines of a valid file, as the reference files write them.
std::vector<std::string> lineas_validas() {
  std::vector<std::string> l = {"zonaPrueba.met", "40.683331 -4.133333 667.000000 15.000000"};
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= kDiasMes[m - 1]; ++d)
      for (int h = 1; h <= 24; ++h) {
        const bool dia = h >= 8 && h <= 17;
        l.push_back("  " + std::to_string(m) + "\t  " + std::to_string(d) + "\t  " +
                    std::to_string(h) + "\t  10.0\t  -2.9\t  " + (dia ? "300" : "0") + "\t  " +
                    (dia ? "100" : "0") + "\t0.00572\t    75\t   1.1\t   218\t" +
                    (dia ? " -20.4" : "   0.0") + "\t" + (dia ? "  45.0" : "  90.0"));
      }
  return l;
}

std::string une(const std::vector<std::string>& l, const char* fin = "\r\n") {
  std::string r;
  for (const auto& s : l) r += s + fin;
  return r;
}

std::string mensaje_de_error(const std::string& contenido) {
  try {
    cl::lee_met(contenido, "prueba.met");
  } catch (const cl::FormatoClimaInvalido& e) {
    return e.what();
  }
  return "(no error)";
}

std::filesystem::path carpeta_climas() {
  const char* s = std::getenv("QUIROVA_SHARED");
  const std::filesystem::path shared = s ? s : QUIROVA_SOURCE_DIR "/../shared";
  return shared / "climate" / "cte2019";
}

}  // namespace

TEST(ArchivoMet, ReadsAValidFileWithEitherLineEnd) {
  for (const char* fin : {"\r\n", "\n"}) {
    const auto a = cl::lee_met(une(lineas_validas(), fin) + fin, "prueba.met");
    EXPECT_EQ(a.nombre, "zonaPrueba.met");
    EXPECT_DOUBLE_EQ(a.latitud, 40.683331);
    EXPECT_DOUBLE_EQ(a.longitud, -4.133333);
    EXPECT_DOUBLE_EQ(a.altitud, 667.0);
    EXPECT_DOUBLE_EQ(a.longitud_referencia, 15.0);
    ASSERT_EQ(a.horas.size(), 8760u);
    const auto& h = a.horas[7];  // 1 January, hour 8
    EXPECT_EQ(h.mes, 1);
    EXPECT_EQ(h.hora, 8);
    EXPECT_EQ(h.directa_horizontal, 300.0);
    EXPECT_EQ(h.difusa_horizontal, 100.0);
    EXPECT_EQ(h.humedad_especifica, 0.00572);
    EXPECT_EQ(h.acimut_solar, -20.4);
    EXPECT_EQ(h.cenit_solar, 45.0);
    EXPECT_EQ(a.horas.back().mes, 12);
    EXPECT_EQ(a.horas.back().dia, 31);
    EXPECT_EQ(a.horas.back().hora, 24);

    const auto r = cl::horas_radiacion(a);
    ASSERT_EQ(r.size(), 8760u);
    EXPECT_EQ(r[7].directa_horizontal, 300.0);
    EXPECT_EQ(r[7].cenit, 45.0);
  }
}

TEST(ArchivoMet, RefusesFilesThatDoNotFollowTheLayout) {
  struct Caso {
    const char* que;
    std::vector<std::string> (*cambia)(std::vector<std::string>);
    const char* mensaje;
  };
  const Caso casos[] = {
      {"short line", [](auto l) { l[6] = l[6].substr(0, l[6].rfind('\t')); return l; },
       "prueba.met: line 7: expected 13 fields, found 12"},
      {"extra field", [](auto l) { l[6] += "\t1"; return l; },
       "line 7: expected 13 fields, found 14"},
      {"malformed number", [](auto l) { l[9].replace(l[9].find("10.0"), 4, "1O.0"); return l; },
       "line 10: dry-bulb temperature is not a number: '1O.0'"},
      {"not finite", [](auto l) { l[9].replace(l[9].find("10.0"), 4, "nan"); return l; },
       "line 10: dry-bulb temperature is not a number: 'nan'"},
      {"hour not whole", [](auto l) { l[2].replace(l[2].find("  1\t  10.0"), 3, "1.0"); return l; },
       "line 3: hour is not a whole number: '1.0'"},
      {"missing hour", [](auto l) { l.erase(l.begin() + 30); return l; },
       "line 31: expected month 1 day 2 hour 5, found month 1 day 2 hour 6"},
      {"repeated hour", [](auto l) { l.insert(l.begin() + 30, l[30]); l.pop_back(); return l; },
       "line 32: expected month 1 day 2 hour 6, found month 1 day 2 hour 5"},
      {"short year", [](auto l) { l.pop_back(); return l; },
       "prueba.met: 8759 hourly lines, expected 8760 (the file ends before month 12 day 31 hour 24)"},
      {"long year", [](auto l) { l.push_back(l.back()); return l; },
       "line 8763: more than 8760 hourly lines"},
      {"negative irradiance", [](auto l) { l[10].replace(l[10].find("\t  300\t"), 7, "\t  -3\t"); return l; },
       "line 11: negative irradiance"},
      {"zenith", [](auto l) { l[10].replace(l[10].rfind("45.0"), 4, "190"); return l; },
       "line 11: solar zenith out of 0..180"},
      {"location", [](auto l) { l[1] = "40.68 -4.13 667"; return l; },
       "line 2: expected latitude, longitude, altitude and reference longitude, found 3 fields"},
      {"latitude", [](auto l) { l[1] = "95 -4.13 667 15"; return l; },
       "line 2: latitude out of -90..90"},
      {"no location", [](auto l) { l.resize(1); return l; },
       "prueba.met: the location line (line 2) is missing"},
  };
  for (const auto& c : casos) {
    const std::string m = mensaje_de_error(une(c.cambia(lineas_validas())));
    EXPECT_NE(m.find(c.mensaje), std::string::npos) << c.que << ": " << m;
  }
  EXPECT_EQ(mensaje_de_error(""), "prueba.met: empty file");
}

// Every value of a field is read to the same double wherever it is built:
// what a field may hold, and to what it rounds, pinned case by case (the
// expected values are the compiler's own correctly rounded literals).
TEST(ArchivoMet, NumbersFollowOneSyntaxAndRoundCorrectly) {
  struct Caso {
    const char* texto;
    double valor;
  };
  const Caso leidos[] = {
      {"218", 218.0}, {"-12.5", -12.5}, {"0.00572", 0.00572}, {".5", 0.5}, {"5.", 5.0},
      {"-.5", -0.5}, {"00012.5000", 12.5}, {"1e3", 1e3}, {"1E3", 1e3}, {"1e+3", 1e3},
      {"1e-3", 1e-3}, {"-2.5E-1", -0.25}, {"0e999", 0.0}, {"0.0e-99999", 0.0},
      {"1e0000000000000000000002", 100.0},
      // more than 15 digits: the general path
      {"0.1000000000000000055511151231257827", 0.1}, {"1234567890123456789", 1234567890123456789.0},
      {"9007199254740993", 9007199254740992.0},      // halfway: to even
      {"9007199254740995", 9007199254740996.0},
      {"0.30000000000000004", 0.30000000000000004},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},  // subnormal, near the normal
      {"1e-310", 1e-310}, {"4.9e-324", 4.9e-324}, {"3e-324", 4.9406564584124654e-324},
      {"2.4703282292062328e-324", 4.9406564584124654e-324},  // just above half the least
  };
  for (const Caso& c : leidos) {
    double v = -7.0;
    EXPECT_TRUE(cl::lee_numero(c.texto, v)) << c.texto;
    EXPECT_EQ(std::memcmp(&v, &c.valor, sizeof v), 0) << c.texto << " read as " << v;
  }
  double menos_cero = 1.0;
  ASSERT_TRUE(cl::lee_numero("-0", menos_cero));
  EXPECT_TRUE(std::signbit(menos_cero));
  ASSERT_TRUE(cl::lee_numero("-0.0e5", menos_cero));
  EXPECT_TRUE(std::signbit(menos_cero));

  const char* const refusados[] = {
      "", "-", ".", "-.", "+1", " 1", "1 ", "1e", "1e+", "e5", ".e5", "1.2.3", "1,5", "0x10",
      "inf", "-inf", "infinity", "nan", "NaN", "1e5x", "--1", "1-", "1e5.0", "1ee5",
      "1e309", "1.7976931348623159e308", "-1e400", "1e99999999999999999999",  // beyond the range
      "1e-400", "2e-324", "-1e-400", "0.00000000000000000000001e-320",  // to zero from digits
  };
  for (const char* t : refusados) {
    double v = -7.0;
    EXPECT_FALSE(cl::lee_numero(t, v)) << "'" << t << "' read as " << v;
  }
  // A field is a bounded piece of the line: what follows it is not read.
  double v = 0;
  ASSERT_TRUE(cl::lee_numero(std::string_view("1.25e3999", 6), v));
  EXPECT_EQ(v, 1250.0);
  // The file reader says which field holds no number.
  auto l = lineas_validas();
  l[1] = "40.68 -4.13 6,67 15";
  EXPECT_NE(mensaje_de_error(une(l)).find("line 2: altitude is not a number: '6,67'"),
            std::string::npos);
}

// A locale the host program may set writes "1,5": the reader stays in the
// "C" locale's syntax.
TEST(ArchivoMet, NumbersIgnoreTheProcessLocale) {
#if defined(_WIN32)
  // Windows' C runtime names its locales by language and country.
  const char* const locales[] = {"Spanish_Spain.1252", "es-ES", "German_Germany.1252"};
#else
  const char* const locales[] = {"es_ES.UTF-8", "es_ES.utf8", "de_DE.UTF-8", "fr_FR.UTF-8"};
#endif
  const std::string antes = std::setlocale(LC_NUMERIC, nullptr);
  const char* puesto = nullptr;
  for (const char* loc : locales)
    if ((puesto = std::setlocale(LC_NUMERIC, loc))) break;
  if (!puesto) GTEST_SKIP() << "no locale with a decimal comma on this system";
  // The locale really writes a decimal comma.
  char escrito[16];
  std::snprintf(escrito, sizeof escrito, "%.1f", 1.5);
  EXPECT_STREQ(escrito, "1,5") << "in " << puesto;
  double v = 0;
  const bool punto = cl::lee_numero("1.0000000000000000005e-1", v);
  double w = 0;
  const bool coma = cl::lee_numero("1,0000000000000000005e-1", w);
  std::setlocale(LC_NUMERIC, antes.c_str());
  EXPECT_TRUE(punto);
  EXPECT_EQ(v, 0.1);
  EXPECT_FALSE(coma);
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
// Where the standard library has std::from_chars for doubles, the reader
// agrees with it, in acceptance and to the bit, on texts made at random
// from the characters of numbers and near the ends of the range.
TEST(ArchivoMet, NumbersReadAsFromCharsReadsThem) {
  std::mt19937_64 azar(20240611);
  const std::string letras = "0123456789012345678900000.-+eE";
  auto de = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(azar); };
  std::vector<std::string> textos;
  for (int k = 0; k < 200000; ++k) {
    std::string t;
    for (std::size_t n = 1 + de(30); n > 0; --n) t += letras[de(letras.size())];
    textos.push_back(t);
  }
  for (int k = 0; k < 50000; ++k) {  // digits and an exponent near the ends of the range
    std::string t = de(2) ? "-" : "";
    for (std::size_t n = 1 + de(25); n > 0; --n) t += static_cast<char>('0' + de(10));
    if (de(2)) t.insert(de(t.size()) + (t[0] == '-'), ".");
    t += "e" + std::to_string(static_cast<int>(de(2)) * 2 - 1) +
         std::to_string(290 + de(60));
    textos.push_back(t);
  }
  int distintos = 0;
  for (const std::string& t : textos) {
    double esperado = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), esperado);
    const bool lo_lee = ec == std::errc() && p == t.data() + t.size() && std::isfinite(esperado);
    double v = 0;
    const bool leido = cl::lee_numero(t, v);
    if (leido != lo_lee || (leido && std::memcmp(&v, &esperado, sizeof v) != 0)) {
      if (++distintos <= 10)
        ADD_FAILURE() << "'" << t << "': from_chars " << (lo_lee ? "reads " : "refuses ")
                      << esperado << ", the reader " << (leido ? "reads " : "refuses ") << v;
    }
  }
  EXPECT_EQ(distintos, 0);
}
#endif

TEST(ArchivoMet, ReadingFailuresCarryTheSystemError) {
  const auto tmp = std::filesystem::temp_directory_path();
  const std::string falta = (tmp / "quirova-no-existe.met").string();
  try {
    cl::lee_archivo_met(falta);
    FAIL() << "no error for a missing file";
  } catch (const cl::ErrorLecturaClima& e) {
    EXPECT_EQ(e.codigo(), ENOENT);
    EXPECT_EQ(e.ruta(), falta);
    EXPECT_NE(std::string(e.what()).find(falta), std::string::npos);
  }
  try {
    cl::lee_archivo_met(tmp.string());
    FAIL() << "no error for a folder";
  } catch (const cl::ErrorLecturaClima& e) {
#if defined(_WIN32)
    // Windows' C runtime refuses to open a folder as a file: EACCES.
    EXPECT_EQ(e.codigo(), EACCES);
#else
    // Linux opens it and the reader finds a folder: EISDIR.
    EXPECT_EQ(e.codigo(), EISDIR);
#endif
    EXPECT_EQ(e.ruta(), tmp.string());
  }
}

TEST(ArchivoMet, ReadsAReferenceFile) {
  const auto ruta = carpeta_climas() / "zonaD3.met";
  if (!std::filesystem::exists(ruta)) GTEST_SKIP() << "no reference climate files at " << ruta;
  const auto a = cl::lee_archivo_met(ruta.string());
  EXPECT_EQ(a.nombre, "zonaD3.met");
  EXPECT_DOUBLE_EQ(a.latitud, 40.683331);
  EXPECT_DOUBLE_EQ(a.longitud_referencia, 15.0);
  ASSERT_EQ(a.horas.size(), 8760u);
  // 15 July: hours 12 and 13 lie symmetric about solar noon.
  const auto& h12 = a.horas[(195 * 24) + 11];
  const auto& h13 = a.horas[(195 * 24) + 12];
  EXPECT_EQ(h12.mes, 7);
  EXPECT_EQ(h12.dia, 15);
  EXPECT_EQ(h12.cenit_solar, h13.cenit_solar);
  EXPECT_EQ(h12.acimut_solar, -h13.acimut_solar);
}
