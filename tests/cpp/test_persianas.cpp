#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numeric/persianas.h"

namespace p = quirova::num::persianas;
using p::TipoVidrio;

TEST(Persianas, GlazingBandsHaveStrictLowerBounds) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Caso {
    double U;
    TipoVidrio tipo;
  };
  const Caso casos[] = {
      {inf, TipoVidrio::Sencillo},
      {std::nextafter(5.0, inf), TipoVidrio::Sencillo},
      {5.0, TipoVidrio::Doble},
      {std::nextafter(2.5, inf), TipoVidrio::Doble},
      {2.5, TipoVidrio::Triple},
      {std::nextafter(1.8, inf), TipoVidrio::Triple},
      {1.8, TipoVidrio::DobleBajoEmisivo},
      {0.0, TipoVidrio::DobleBajoEmisivo},
      {-1.0, TipoVidrio::DobleBajoEmisivo},
  };
  for (const auto& c : casos)
    EXPECT_EQ(p::tipo_de_vidrio(c.U), c.tipo) << "U=" << std::hexfloat << c.U;
}

TEST(Persianas, ColourLookupIsExact) {
  EXPECT_EQ(p::transmitancia(TipoVidrio::Sencillo, "negro"), 0.19);
  EXPECT_EQ(p::transmitancia(TipoVidrio::DobleBajoEmisivo, "blanco"), 0.03);
  for (const char* c : {"Blanco", "NEGRO", "blanco ", "", "white"})
    EXPECT_FALSE(p::transmitancia(TipoVidrio::Doble, c).has_value()) << c;
}
