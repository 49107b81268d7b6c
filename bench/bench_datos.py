# -*- coding: utf-8 -*-
"""The reference-data modules (rutasFijas, estadoComun, listasCombustible,
caes.coeficientesZona, ISO52016.climasCargados and horariosCargados, and
fraccionCierre's table) against plain-Python modules doing the same work:
the import of each, in a fresh interpreter with numpy and the module's
parent packages already loaded (as in the host), and the one function,
coeficienteGgradosHora.  Every case checks first that both give the same
values."""
from __future__ import division

import os
import shutil
import subprocess
import sys
import tempfile

import benchlib

IMPORT_RUNS = 7
Q = "Quirova.librerias.interfazVok_v23447."


# ---------------------------------------------------------------------------
# BASELINE: plain-Python modules of the same work (not the add-on), one
# source per module, imported from their compiled files as the host's own
# modules are.

ZONAS = "ABCDE"
VALORES = [[23, 24, 25, 26], [30, 31, 32, 33], [44, 45, 46, 46], [60, 60, 61, 62],
           [74, 74, 75, 76]]

PLANOS = {
    "rutasFijas": '''
import os
try:
    import __builtin__ as _builtins
except ImportError:
    import builtins as _builtins
from directorios import BuscaDirectorios
modoDesarrollador = getattr(_builtins, "modoDesarrollador", False)
if modoDesarrollador == False:
    nombreCarpetaPlugins = "Plugins"
else:
    nombreCarpetaPlugins = "Plugins_Quirovas"
Directorio = BuscaDirectorios().Directorio
DirectorioImagenes = os.path.join(Directorio, nombreCarpetaPlugins, "Quirova", "imagenes")
''',
    "estadoComun": '''
proyecto = None
esVersionActualComplemento = None
''',
    "listasCombustible": u'''# -*- coding: utf-8 -*-
diccCombustibles = {u"Gas Natural": u"Gas Natural", u"Gasóleo-C": u"Gasóleo-C",
                    u"Electricidad": u"Electricidad", u"GLP": u"GLP", u"Carbón": u"Carbón",
                    u"Biocarburante": u"Biocarburante",
                    u"Biomasa/Renovable": u"Biomasa no densificada",
                    u"BiomasaDens": u"Biomasa densificada (pelets)"}
''',
    "coeficientesZona": '''
diccCoeficienteZonaClimatica = {%s}


def coeficienteGgradosHora(zonaClimaticaHE1=u""):
    return diccCoeficienteZonaClimatica[zonaClimaticaHE1]
''' % ", ".join('"%s%d": %d' % (z, j + 1, VALORES[i][j])
                for i, z in enumerate(ZONAS) for j in range(4)),
    "climasCargados": '''
import pickle
import os
from noPyd import rutaActual
null = None
f = open(os.path.join(rutaActual, "clima.dump"), "rb")
climas = pickle.load(f)
valoresMensuales = pickle.load(f)
f.close()
''',
    "horariosCargados": '''
import pickle
import os
from noPyd import rutaActual
null = None
false = False
true = True
f = open(os.path.join(rutaActual, "calendarios.dump"), "rb")
calendarios = pickle.load(f)
periodosAnuales = pickle.load(f)
periodosDiarios = pickle.load(f)
f.close()
''',
}


def coeficienteGgradosHora(zonaClimaticaHE1=u""):
    return diccCoeficienteZonaClimatica[zonaClimaticaHE1]


diccCoeficienteZonaClimatica = dict(("%s%d" % (z, j + 1), VALORES[i][j])
                                    for i, z in enumerate(ZONAS) for j in range(4))

# END OF BASELINE
# ---------------------------------------------------------------------------


MODULOS = [
    # add-on module, plain module, values compared
    ("Quirova.rutasFijas", "rutasFijas",
     ("modoDesarrollador", "nombreCarpetaPlugins", "Directorio", "DirectorioImagenes")),
    ("Quirova.estadoComun", "estadoComun", ("proyecto", "esVersionActualComplemento")),
    (Q + "listasCombustible", "listasCombustible", ("diccCombustibles",)),
    (Q + "caes.coeficientesZona", "coeficientesZona", ("diccCoeficienteZonaClimatica",)),
    (Q + "ISO52016.climasCargados", "climasCargados", ("climas", "valoresMensuales", "null")),
    (Q + "ISO52016.horariosCargados", "horariosCargados",
     ("calendarios", "periodosAnuales", "periodosDiarios", "null", "false", "true")),
]

TIME_IMPORT = """
import importlib, sys, time
clock = getattr(time, "process_time", None) or time.clock
import numpy  # loaded by the host before any add-on module
name = sys.argv[1]
if "." in name:
    importlib.import_module(name.rsplit(".", 1)[0])
t0 = clock()
importlib.import_module(name)
print(clock() - t0)
"""

SAME = """
import importlib, sys
a, b = importlib.import_module(sys.argv[1]), importlib.import_module(sys.argv[2])
for n in sys.argv[3:]:
    x, y = getattr(a, n), getattr(b, n)
    assert x == y, (n, x, y)
"""


def run(env, code, *args):
    proc = subprocess.Popen([sys.executable, "-c", code] + list(args), env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            universal_newlines=True)
    out, err = proc.communicate()
    if proc.returncode != 0:
        raise RuntimeError("%s %s failed:\n%s" % (code.strip().splitlines()[-1], args, err))
    return out


def import_time(env, name):
    return float(run(env, TIME_IMPORT, name).strip().splitlines()[-1])


def rows():
    work = tempfile.mkdtemp(prefix="quirova-bench-datos-")
    try:
        env = dict(os.environ)
        if "QUIROVA_RUTA_ACTUAL" not in env:  # run alone: the runner's data files
            sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
            import run as runner
            env = runner.make_environment(work)
        planos = os.path.join(work, "planos")
        os.makedirs(planos)
        with open(os.path.join(planos, "__init__.py"), "w"):
            pass
        for name, text in PLANOS.items():
            with open(os.path.join(planos, name + ".py"), "wb") as f:
                f.write(text.encode("utf-8"))
        env["PYTHONPATH"] = os.pathsep.join([work, benchlib.STAGE, benchlib.HOST])
        for modulo, plano, nombres in MODULOS:
            plano = "planos." + plano
            # The same values (the first import also compiles the plain module).
            run(env, SAME, modulo, plano, *nombres)
            best_mod = best_plain = float("inf")
            for _ in range(IMPORT_RUNS):
                best_mod = min(best_mod, import_time(env, modulo))
                best_plain = min(best_plain, import_time(env, plano))
            benchlib.row("import " + modulo.replace(Q, "Q.l.i."),
                         "fresh interpreter, numpy and parent packages loaded",
                         best_mod, best_plain, 1)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    from Quirova.librerias.interfazVok_v23447.caes import coeficientesZona as cz
    for case, args in (("'C4'", (u"C4",)), ("'E2' by keyword", ())):
        kwargs = {} if args else {"zonaClimaticaHE1": u"E2"}
        assert cz.coeficienteGgradosHora(*args, **kwargs) == \
            coeficienteGgradosHora(*args, **kwargs)
        t, b = benchlib.compare(lambda: cz.coeficienteGgradosHora(*args, **kwargs),
                                lambda: coeficienteGgradosHora(*args, **kwargs))
        benchlib.row("caes.coeficientesZona.coeficienteGgradosHora", case, t, b, 1)


if __name__ == "__main__":
    benchlib.run(rows)
