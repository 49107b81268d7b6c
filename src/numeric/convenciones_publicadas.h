// Where the building code's published solar tables depart from the plain
// EN ISO 52010-1 computation.
//
// The monthly irradiation and blinds-down fraction tables of the code's
// reference data were computed from its hourly reference climate files with
// the solar procedure of EN ISO 52010-1 and the Perez 1990 sky, plus the
// conventions below.  A clean computation lands within about 0.01 of the
// published fractions and 0.5 kWh/m2 of the published sums, not on them; to
// reproduce the published cells, and to stay consistent with them, the
// irradiation engine (irradiacion_solar.h) takes these switches as one value:
// `kNorma` is the standard's computation, `kTablasPublicadas` the published
// one.  Nothing else in the engine knows about the published tables.
#pragma once

namespace quirova::num::irradiacion {

struct Convenciones {
  // 1. Summer-time day shift.  The published computation used the day
  //    before for the dates from 26 March to 28 October inclusive (the
  //    dates it took as summer time): day number n - 1 in the declination
  //    and the extraterrestrial radiation.
  bool dia_anterior_en_horario_verano;

  // 2. Upper clearness edge of the fifth Perez bin (f11 = 0.873 ...).  The
  //    Perez 1990 table and EN ISO 52010-1 say 2.8; the published
  //    computation used 2.28.
  double limite_quinto_intervalo_perez;

  // 3. East-west sign of the facade labels.  The published tables label as
  //    "Este", "SE" and "NE" the surfaces at azimuth -90, -45 and -135 in the
  //    EN ISO 52010-1 sense (physically west, south-west and north-west
  //    facing) and as "Oeste", "SO" and "NO" those at +90, +45 and +135.
  //    Only the labels are affected: the engine's azimuths are always
  //    physical (south 0, east +90).
  bool etiquetas_este_oeste_invertidas;
};

// EN ISO 52010-1 and Perez 1990 as written.
inline constexpr Convenciones kNorma{false, 2.8, false};

// The computation behind the code's published tables.
inline constexpr Convenciones kTablasPublicadas{true, 2.28, true};

// Day number used for the solar position of (mes, dia), whose ordinal in a
// non-leap year is `ordinal`.
inline int dia_de_calculo(int ordinal, int mes, int dia, const Convenciones& conv) {
  if (conv.dia_anterior_en_horario_verano) {
    const bool desde = mes > 3 || (mes == 3 && dia > 25);
    const bool hasta = mes < 10 || (mes == 10 && dia <= 28);
    if (desde && hasta) return ordinal - 1;
  }
  return ordinal;
}

}  // namespace quirova::num::irradiacion
