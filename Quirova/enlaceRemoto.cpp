// Quirova.enlaceRemoto: the add-on's version check against the version
// service (the same check as miDjangoModel_v122.enlaceRemoto offers).
#include "pyutil/binding.h"

#include "http/remoto_py.h"
#include "pyutil/module.h"

QUIROVA_MODULE(enlaceRemoto, m) {
  m.doc() =
      "Version check of the add-on against the version service\n"
      "(comprobarVersionActualComplemento).  One blocking GET per call, no time\n"
      "limit; every failure counts as 'current'.";
  quirova::http::registra_comprobar_version_actual(m);
}
