"""The extension modules as the checks over all of them see them: the
built ones (found in the staging tree, so a module joins those checks by
being built), the network modules and the modules left out, with the
reason.  Shared by the tests and the hostile-input harness.

A module that reads library functions (or constants) when called also has
its entry in usos.py beside this file: which names each call reads, on
CPython 3 and on 2.7, for the harness to replace with hostile ones."""
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Absolute: the fuzz harness runs in a folder of its own.
STAGE = os.path.abspath(os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage")))

# The modules that make requests: the no-crash test points them at a
# closed port.
NETWORK_MODULES = (
    "Quirova.enlaceRemoto",
    "Quirova.librerias.miDjangoModel_v122.enlaceRemoto",
    "Quirova.librerias.interfazVok_v23447.libreriaVOKA.almacenElementos",
    "Quirova.librerias.interfazVok_v23447.caes.enlaceRemoto",
)

# Modules the checks of every public function leave out, with the reason.
EXCEPTIONS = {
    "Quirova.librerias.interfazVok_v23447.ISO52016.climasCargados":
        "no functions; it reads its data files at import (test_cargados.py)",
    "Quirova.librerias.interfazVok_v23447.ISO52016.horariosCargados":
        "no functions; it reads its data files at import (test_cargados.py)",
}

# Whether a value `v` is a function of an extension module, made by the
# binding library: nanobind's nb_func, or pybind11's built-in function
# (its __self__ is the capsule of its record).  An expression, for the
# checks' scripts that run in interpreters of their own.
FUNCION_COMPILADA = ('(type(v).__name__ == "nb_func" or (type(v).__name__ == '
                     '"builtin_function_or_method" and '
                     'type(getattr(v, "__self__", None)).__name__ == "PyCapsule"))')


def built_modules(stage=STAGE):
    """Dotted names of the extension modules in the build tree
    (``stage/Quirova/...``)."""
    nombres = []
    for raiz, _, ficheros in os.walk(os.path.join(stage, "Quirova")):
        for f in ficheros:
            if f.endswith(".so") or f.endswith(".pyd"):
                ruta = os.path.relpath(os.path.join(raiz, f.split(".")[0]), stage)
                nombres.append(ruta.replace(os.sep, "."))
    return sorted(nombres)


# Lists the public names of the modules inside the isolated stand-in host
# (tools/anfitrion_aislado.py), in a fresh interpreter: import-time state
# stays out of the test process.
_NOMBRES_PUBLICOS = r"""
import importlib, json, sys, types
sys.path.insert(0, sys.argv[1])
from anfitrion_aislado import anfitrion_aislado
todos = {}
with anfitrion_aislado(sys.argv[2], sys.argv[3]):
    for modulo in sys.argv[4:]:
        mod = importlib.import_module(modulo)
        nombres = []
        for n, v in vars(mod).items():
            if n.startswith("_"):
                continue
            propio = not isinstance(v, types.ModuleType) and not (
                callable(v) and getattr(v, "__module__", None) != modulo)
            nombres.append([n, propio, """ + FUNCION_COMPILADA + r"""])
            if propio and isinstance(v, type):
                nombres += [["%s.%s" % (n, m), True, False] for m in vars(v)
                            if not m.startswith("_")]
        todos[modulo] = nombres
print(json.dumps(todos))
"""


def public_names(stage=STAGE):
    """{module: [(name, own, function), ...]} of every built module: its
    public names in definition order, each class's members as
    "Class.member".  `own` is false for what the module binds from the
    host (its services, wx, other modules); `function` marks the module's
    own functions."""
    proc = subprocess.run(
        [sys.executable, "-c", _NOMBRES_PUBLICOS, os.path.join(ROOT, "tools"), stage,
         os.path.join(ROOT, "host")] + built_modules(stage),
        capture_output=True, text=True, check=True)
    return {m: [tuple(n) for n in nombres] for m, nombres in json.loads(proc.stdout).items()}
