// The irradiation engine against the building code's published tables, and
// the table of the module fraccionCierre against its data file.  The
// reference climate files and published tables are read from
// $QUIROVA_SHARED/climate (tests skip when they are absent).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "clima/archivo_met.h"
#include "clima/tabla_fraccion_cierre.h"
#include "numeric/irradiacion_julio.h"
#include "numeric/irradiacion_solar.h"

namespace cl = quirova::clima;
namespace ir = quirova::num::irradiacion;
namespace fs = std::filesystem;

namespace {

fs::path carpeta_clima() {
  const char* s = std::getenv("QUIROVA_SHARED");
  return fs::path(s ? s : QUIROVA_SOURCE_DIR "/../shared") / "climate";
}

std::string lee_texto(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> parte(const std::string& linea, const std::string& sep) {
  std::vector<std::string> r;
  std::size_t i = 0;
  for (;;) {
    const std::size_t j = linea.find(sep, i);
    r.push_back(linea.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) return r;
    i = j + sep.size();
  }
}

// Rows of a published table: key (the first `n` fields joined by '|') to
// the twelve monthly values as printed.
std::map<std::string, std::vector<std::string>> tabla_publicada(const fs::path& p, int n) {
  std::map<std::string, std::vector<std::string>> r;
  std::istringstream s(lee_texto(p));
  std::string linea;
  std::getline(s, linea);  // header
  while (std::getline(s, linea)) {
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
    if (linea.empty()) continue;
    auto f = parte(linea, "\t");
    std::string clave;
    for (int i = 0; i < n; ++i) clave += f[i] + "|";
    r[clave] = std::vector<std::string>(f.begin() + n, f.end());
  }
  return r;
}

const char* const kZonas[] = {"A3",  "A4",  "B3",  "B4",  "C1",  "C2",  "C3",     "C4",
                              "D1",  "D2",  "D3",  "E1",  "A1c", "A2c", "A3c",    "A4c",
                              "B1c", "B2c", "B3c", "B4c", "C1c", "C2c", "C3c",    "C4c",
                              "D1c", "D2c", "D3c", "E1c", "alpha1", "alpha2", "alpha3", "alpha4"};
// The published tables' surface order.
const char* const kEtiquetas[] = {"Techo", "Norte", "NE", "Este", "SE", "Sur", "SO", "Oeste", "NO"};
const std::vector<double> kUmbrales = {200.0, 300.0, 500.0};

// Monthly sums of the 32 reference zones on the nine labelled surfaces,
// computed once for the whole suite.
class TablasPublicadas : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(carpeta_clima() / "cte2019" / "zonaD3.met")) return;
    std::vector<ir::Superficie> sup;
    for (auto e : kEtiquetas) sup.push_back(*ir::superficie_de_etiqueta(e, ir::kTablasPublicadas));
    for (auto z : kZonas) {
      const auto a = cl::lee_archivo_met(
          (carpeta_clima() / "cte2019" / cl::archivo_clima_de_zona(z)).string());
      sumas_[z] = ir::sumas_mensuales(cl::horas_radiacion(a), a.latitud, sup, kUmbrales,
                                      ir::kTablasPublicadas);
    }
  }
  void SetUp() override {
    if (sumas_.empty()) GTEST_SKIP() << "no reference climate files in " << carpeta_clima();
  }
  static std::map<std::string, std::vector<ir::SumasMensuales>> sumas_;
};
std::map<std::string, std::vector<ir::SumasMensuales>> TablasPublicadas::sumas_;

}  // namespace

TEST_F(TablasPublicadas, EveryPublishedFractionIsReproduced) {
  const auto pub = tabla_publicada(carpeta_clima() / "published" / "fshwith.tsv", 3);
  int celdas = 0;
  std::vector<std::string> distintas;
  for (auto z : kZonas)
    for (std::size_t u = 0; u < kUmbrales.size(); ++u)
      for (int e = 0; e < 9; ++e) {
        const std::string clave = std::string(z) + "|" +
                                  std::to_string(static_cast<int>(kUmbrales[u])) + "|" +
                                  kEtiquetas[e] + "|";
        const auto fila = pub.find(clave);
        ASSERT_NE(fila, pub.end()) << clave;
        for (int m = 0; m < 12; ++m, ++celdas) {
          const double v = ir::a_centesimas(sumas_[z][e].fraccion(u, m));
          if (v != std::stod(fila->second[m]))
            distintas.push_back(clave + std::to_string(m + 1) + ": " + std::to_string(v) +
                                " published " + fila->second[m]);
        }
      }
  EXPECT_EQ(celdas, 10368);
  EXPECT_EQ(pub.size(), 864u);
  EXPECT_TRUE(distintas.empty()) << distintas.size() << " cells differ, first " << distintas[0];
}

TEST_F(TablasPublicadas, EveryPublishedMonthlyIrradiationIsReproduced) {
  const auto pub = tabla_publicada(carpeta_clima() / "published" / "irradiacion-mensual.tsv", 2);
  int celdas = 0;
  std::vector<std::string> distintas;
  for (auto z : kZonas)
    for (int e = 0; e < 9; ++e) {
      const std::string clave = std::string(z) + "|" + kEtiquetas[e] + "|";
      const auto fila = pub.find(clave);
      ASSERT_NE(fila, pub.end()) << clave;
      for (int m = 0; m < 12; ++m, ++celdas) {
        const double v = ir::a_centesimas(sumas_[z][e].irradiacion_kwh(m));
        if (v != std::stod(fila->second[m]))
          distintas.push_back(clave + std::to_string(m + 1) + ": " + std::to_string(v) +
                              " published " + fila->second[m]);
      }
    }
  EXPECT_EQ(celdas, 3456);
  EXPECT_TRUE(distintas.empty()) << distintas.size() << " cells differ, first " << distintas[0];
}

TEST_F(TablasPublicadas, JulySumsAreTheBlindsJulyTable) {
  // The July table of transmisionPersianas names the Canary zones A1c, A2c
  // and B2c as A1, A2 and B2 (and B2c again under its own name).
  const std::map<std::string, std::string> clima = {{"A1", "A1c"}, {"A2", "A2c"}, {"B2", "B2c"}};
  int celdas = 0;
  for (const auto& fila : quirova::num::kIrradiacionJulio) {
    const std::string zona(fila.zona);
    const std::string z = clima.count(zona) ? clima.at(zona) : zona;
    ASSERT_TRUE(sumas_.count(z)) << zona;
    for (std::size_t o = 0; o < quirova::num::kNumOrientaciones; ++o, ++celdas) {
      const std::string_view etiqueta = quirova::num::kOrientaciones[o];
      int e = 0;
      while (kEtiquetas[e] != etiqueta) ++e;
      EXPECT_EQ(ir::a_centesimas(sumas_[z][e].irradiacion_kwh(6)), fila.kwh_m2[o])
          << zona << " " << etiqueta;
    }
  }
  EXPECT_EQ(celdas, 33 * 9);
}

TEST_F(TablasPublicadas, GeneratedTableIsTheDataFileByteForByte) {
  const std::string datos = lee_texto(fs::path(QUIROVA_SOURCE_DIR) / "data" / "fraccionCierre.txt");
  ASSERT_FALSE(datos.empty());
  EXPECT_TRUE(cl::genera_tabla_fraccion_cierre((carpeta_clima() / "cte2019").string()) == datos)
      << "data/fraccionCierre.txt differs from the table generated from the climate files";
}

TEST(TablaFraccionCierre, BlocksZonesAndFileNames) {
  const auto& b = cl::bloques_fraccion_cierre();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].umbral, 200);
  EXPECT_EQ(b[1].umbral, 300);
  EXPECT_EQ(b[2].umbral, 500);
  std::size_t filas = 0;
  std::set<std::string> combinaciones;
  for (const auto& bloque : b) {
    std::set<std::string_view> zonas(bloque.zonas.begin(), bloque.zonas.end());
    EXPECT_EQ(zonas.size(), bloque.zonas.size()) << "a zone twice at " << bloque.umbral;
    filas += 9 * bloque.zonas.size();
  }
  EXPECT_EQ(filas, cl::kFilasFraccionCierre);
  EXPECT_EQ(b[0].zonas.front(), "D3");
  EXPECT_EQ(b[0].zonas.back(), "A1c");
  EXPECT_EQ(b[1].zonas.front(), "E1c");
  EXPECT_EQ(b[1].zonas.back(), "A2c");
  EXPECT_EQ(b[2].zonas.size(), 32u);
  EXPECT_EQ(b[2].zonas.back(), "A1c");
  for (auto z : b[0].zonas) EXPECT_NE(z, "A2c");
  for (auto z : b[1].zonas) EXPECT_NE(z, "A1c");

  EXPECT_EQ(cl::archivo_clima_de_zona("D3"), "zonaD3.met");
  EXPECT_EQ(cl::archivo_clima_de_zona("A1c"), "zonaA1c.met");
  EXPECT_EQ(cl::archivo_clima_de_zona("alpha3"), "zonaAlfa3c.met");
}

TEST(TablaFraccionCierre, FractionTexts) {
  struct Caso {
    double valor;
    const char* texto;
  };
  for (auto c : {Caso{0.0, "0"}, Caso{1.0, "1"}, Caso{0.05, "0.05"}, Caso{0.7, "0.7"},
                 Caso{0.33, "0.33"}, Caso{0.699999, "0.7"}, Caso{0.004999, "0"},
                 Caso{0.995, "1"}, Caso{0.125, "0.13"}, Caso{0.1, "0.1"}})
    EXPECT_EQ(cl::texto_fraccion(c.valor), c.texto) << c.valor;
}

TEST(TablaFraccionCierre, MissingClimateFileNamesIt) {
  try {
    cl::genera_tabla_fraccion_cierre("/nonexistent-quirova-folder");
    FAIL() << "no error";
  } catch (const cl::ErrorLecturaClima& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent-quirova-folder/zonaD3.met"),
              std::string::npos)
        << e.what();
  }
}
