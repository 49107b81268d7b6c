#include <gtest/gtest.h>

#include <set>
#include <string>

#include "numeric/irradiacion_julio.h"

namespace num = quirova::num;

TEST(IrradiacionJulio, ZonesAreThe33OfTheTable) {
  std::set<std::string_view> zonas;
  for (const auto& fila : num::kIrradiacionJulio) zonas.insert(fila.zona);
  EXPECT_EQ(zonas.size(), 33u);  // no zone twice
  for (const char* ausente : {"A1c", "A2c", "B1", "a1", "alpha5", ""})
    EXPECT_EQ(zonas.count(ausente), 0u) << ausente;
  for (const char* presente : {"A1", "A2", "B2", "B2c", "E1c", "alpha4"})
    EXPECT_EQ(zonas.count(presente), 1u) << presente;
}

TEST(IrradiacionJulio, ValuesArePlausibleJulyMonthlySums) {
  // A slip of a digit or a decimal point would leave this range, and the
  // horizontal roof gets the most sun of all orientations in July.
  for (const auto& fila : num::kIrradiacionJulio) {
    const double techo = fila.kwh_m2[num::kNumOrientaciones - 1];
    for (double v : fila.kwh_m2) {
      EXPECT_GT(v, 50.0) << fila.zona;
      EXPECT_LT(v, 250.0) << fila.zona;
      EXPECT_LE(v, techo) << fila.zona;
    }
  }
}

TEST(IrradiacionJulio, Lookup) {
  EXPECT_EQ(num::irradiacion_julio("A4", "Techo"), 235.35);
  EXPECT_EQ(num::irradiacion_julio("E1c", "Sur"), 53.95);
  EXPECT_EQ(num::irradiacion_julio("alpha2", "NE"), 99.0);
  EXPECT_EQ(num::irradiacion_julio("A1", "Norte"), 60.7);
  for (std::string_view o : num::kOrientaciones)
    EXPECT_EQ(num::irradiacion_julio("B2", o), num::irradiacion_julio("B2c", o)) << o;
  EXPECT_FALSE(num::irradiacion_julio("B1", "Sur"));
  EXPECT_FALSE(num::irradiacion_julio("C3", "sur"));
  EXPECT_FALSE(num::irradiacion_julio("C3", "Horizontal"));
}
