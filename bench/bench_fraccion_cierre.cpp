// Google Benchmark of the blinds-down table: the whole generator (32
// reference climate files read, 9 surfaces and 3 thresholds each, the text
// written), and its two parts for one file.  Reads the climate files from
// $QUIROVA_SHARED/climate/cte2019 (default ../shared beside the project).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "clima/archivo_met.h"
#include "clima/tabla_fraccion_cierre.h"
#include "numeric/irradiacion_solar.h"

namespace cl = quirova::clima;
namespace ir = quirova::num::irradiacion;

namespace {

std::string carpeta() {
  const char* s = std::getenv("QUIROVA_SHARED");
  return (std::filesystem::path(s ? s : "../shared") / "climate" / "cte2019").string();
}

bool hay_climas(benchmark::State& state) {
  if (std::filesystem::exists(carpeta() + "/zonaD3.met")) return true;
  state.SkipWithError(("no reference climate files in " + carpeta()).c_str());
  return false;
}

}  // namespace

// What `genera_fraccion_cierre <folder>` does, without the output.
static void BM_GeneraTabla32Climas(benchmark::State& state) {
  if (!hay_climas(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(cl::genera_tabla_fraccion_cierre(carpeta()));
}
BENCHMARK(BM_GeneraTabla32Climas)->Unit(benchmark::kMillisecond);

static void BM_LeeArchivoMet(benchmark::State& state) {
  if (!hay_climas(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(cl::lee_archivo_met(carpeta() + "/zonaD3.met"));
}
BENCHMARK(BM_LeeArchivoMet)->Unit(benchmark::kMillisecond);

// One zone: 8760 hours on the nine table surfaces, three thresholds.
static void BM_SumasMensuales9Superficies(benchmark::State& state) {
  if (!hay_climas(state)) return;
  const auto a = cl::lee_archivo_met(carpeta() + "/zonaD3.met");
  const auto horas = cl::horas_radiacion(a);
  std::vector<ir::Superficie> sup;
  for (auto o : cl::kOrientacionesFraccionCierre)
    sup.push_back(*ir::superficie_de_etiqueta(o, ir::kTablasPublicadas));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        ir::sumas_mensuales(horas, a.latitud, sup, {200.0, 300.0, 500.0}, ir::kTablasPublicadas));
}
BENCHMARK(BM_SumasMensuales9Superficies)->Unit(benchmark::kMillisecond);
