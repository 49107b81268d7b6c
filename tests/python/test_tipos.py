"""The type stubs beside the built modules (tools/genera_stubs.py): complete,
free of anything of the machine that made them, installed with the
modules, and good enough for mypy to accept the host's typical calls and
the demo and to reject wrong calls."""
import ast
import os
import re
import subprocess
import sys

import pytest

from conftest import HOST, ROOT, SERVICIOS, STAGE
from modulos import built_modules, public_names


BUILD = os.path.dirname(STAGE)
TOOLS = os.path.join(ROOT, "tools")
MYPY_INI = os.path.join(ROOT, "tests", "python", "mypy.ini")
LLAMADAS = os.path.join(ROOT, "tests", "python", "llamadas_anfitrion.py")


def _stub(modulo, raiz=STAGE):
    return os.path.join(raiz, *modulo.split(".")) + ".pyi"


def _paquetes(raiz):
    """Every package folder of the modules below `raiz`."""
    paquetes = set()
    for modulo in built_modules():
        partes = modulo.split(".")[:-1]
        for n in range(1, len(partes) + 1):
            paquetes.add(os.path.join(raiz, *partes[:n]))
    return paquetes


def _mypy(*objetivos):
    """mypy with the project's settings (mypy.ini) over `objetivos`, the
    stubs of the staging tree, the stand-in host and the stand-in services
    on its path (as the demo has them): the errors as [(file, line, code,
    message)]."""
    entorno = dict(os.environ, MYPYPATH=os.pathsep.join([STAGE, HOST, SERVICIOS]))
    proc = subprocess.run(
        [sys.executable, "-m", "mypy", "--config-file", MYPY_INI, "--no-error-summary",
         "--show-error-codes", "--cache-dir", os.path.join(BUILD, "mypy_cache"), *objetivos],
        capture_output=True, text=True, env=entorno, cwd=ROOT)
    errores = [(f, int(n), codigo, texto) for f, n, texto, codigo in
               re.findall(r"^(.+?):(\d+): error: (.*?)  \[([\w-]+)\]$", proc.stdout, re.M)]
    assert proc.returncode == (1 if errores else 0), proc.stdout + proc.stderr
    return errores


def test_every_module_has_its_stub_and_every_package_its_marker():
    assert built_modules()
    assert [m for m in built_modules() if not os.path.isfile(_stub(m))] == []
    assert sorted(p for p in _paquetes(STAGE) if not os.path.isfile(os.path.join(p, "py.typed"))) == []


@pytest.mark.skipif(not os.path.exists(os.path.join(BUILD, "cmake_install.cmake")),
                    reason="no CMake build tree")
def test_installed_tree_carries_the_stubs_and_markers(tmp_path):
    subprocess.run(["/usr/bin/cmake", "--install", BUILD, "--prefix", str(tmp_path)],
                   check=True, capture_output=True)
    for modulo in built_modules():
        with open(_stub(modulo, str(tmp_path)), encoding="utf-8") as f, \
                open(_stub(modulo), encoding="utf-8") as g:
            assert f.read() == g.read(), modulo
    assert sorted(p for p in _paquetes(str(tmp_path))
                  if not os.path.isfile(os.path.join(p, "py.typed"))) == []


def _nombres_del_stub(ruta):
    """Names a stub declares at module level, and Class.member."""
    nombres = set()
    for nodo in ast.parse(open(ruta, encoding="utf-8").read()).body:
        if isinstance(nodo, (ast.FunctionDef, ast.ClassDef)):
            nombres.add(nodo.name)
        elif isinstance(nodo, ast.AnnAssign):
            nombres.add(nodo.target.id)
        if isinstance(nodo, ast.ClassDef):
            for miembro in nodo.body:
                if isinstance(miembro, (ast.FunctionDef, ast.ClassDef)):
                    nombres.add("%s.%s" % (nodo.name, miembro.name))
                elif isinstance(miembro, ast.AnnAssign):
                    nombres.add("%s.%s" % (nodo.name, miembro.target.id))
    return nombres


def test_every_name_a_module_defines_is_in_its_stub():
    # What a module binds from the host (emisorInforme's host services,
    # campoValidado's wx) belongs to the host and is not in its stub.
    propios = {m: [n for n, propio, _ in nombres if propio]
               for m, nombres in public_names().items()}
    assert propios["Quirova.miWx.campoValidado"]
    faltan = {m: sorted(set(n) - _nombres_del_stub(_stub(m))) for m, n in propios.items()}
    assert {m: f for m, f in faltan.items() if f} == {}


def test_stubs_hold_nothing_of_the_machine_that_made_them(tmp_path):
    """Made again where the host's folders, the CAE client's settings and
    the home folder all have values of their own, the stubs are the same
    bytes as those of the build, carry none of those values, and leave
    nothing behind (the stand-in host's folders live in a temporary
    directory, no bytecode is written beside the host)."""
    marca = "maquina-de-construccion"
    casa = tmp_path / "casa"
    casa.mkdir()
    entorno = dict(os.environ, HOME=str(casa), QUIROVA_DIRECTORIO="/%s/base" % marca,
                   QUIROVA_DIRECTORIO_DOC="/%s/doc" % marca,
                   QUIROVA_RUTA_ACTUAL="/%s/datos" % marca)
    for variable in ("SERVER", "SERVER_CAES", "CLIENT_ID", "CLIENT_SECRET",
                     "TOKEN_INTROSPECCION", "PASSWORD_CONSULTA"):
        entorno["QUIROVA_CAE_" + variable] = "%s-%s" % (marca, variable)
    antes = sorted(os.walk(HOST))
    salida = tmp_path / "stubs"
    subprocess.run([sys.executable, os.path.join(TOOLS, "genera_stubs.py"), "--salida", str(salida),
                    STAGE, HOST, os.path.join(TOOLS, "patrones_stubs.txt"), *built_modules()],
                   check=True, env=entorno, cwd=str(tmp_path))
    for modulo in built_modules():
        texto = open(_stub(modulo, str(salida)), encoding="utf-8").read()
        assert marca not in texto and str(tmp_path) not in texto, modulo
        assert texto == open(_stub(modulo), encoding="utf-8").read(), modulo
    assert os.listdir(casa) == []
    assert sorted(os.listdir(tmp_path)) == ["casa", "stubs"]
    assert sorted(os.walk(HOST)) == antes


def test_mypy_accepts_the_demo_and_the_hosts_typical_calls():
    assert _mypy(os.path.join(ROOT, "demo"), LLAMADAS) == []


# Wrong calls a host developer can make, one per line, with the error code
# and the words mypy must report for that line (and no other line).
LLAMADAS_ERRONEAS = [
    ("rentabilidad.formulaVan(inversion=1000.0, vidaUtil=10)",
     "call-arg", 'Unexpected keyword argument "inversion" for "formulaVan"'),
    ("transmisionPersianas.transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas("
     "color='negro')",
     "call-arg", 'Missing positional argument "U"'),
    ("vidrioSimplificado.rIw(U=1.4)",                      # positional only
     "call-arg", 'Unexpected keyword argument "U" for "rIw"'),
    ("vidrioSimplificado.diaDelAnno('2024-06-21')",
     "arg-type", 'incompatible type "str"; expected "date"'),
    ("enlaceRemoto.comprobarVersionActualComplemento('2.3', 'Quirova', 'servidor', 80)",
     "call-arg", 'Too many arguments for "comprobarVersionActualComplemento"'),
    ("emisorInforme.getDemandas(None)",
     "attr-defined", 'Module has no attribute "getDemandas"'),
    ("caes.server = 8080",
     "assignment", 'expression has type "int", variable has type "str"'),
    ("print(rentabilidad.tir([1000.0], 150.0, 0.0, [0.0], [10.0]) * 100)",
     "operator", 'Unsupported operand types for * ("None" and "int")'),
    ("CampoValidado(None).getLongitudCorrecta(109)",
     "call-arg", 'Missing positional argument "value" in call to "getLongitudCorrecta"'),
    ("CampoValidado(None).esCorrecto = True",
     "misc", 'Property "esCorrecto" defined in "CampoValidado" is read-only'),
    ("almacenElementos.descargaDatosDelServidor('http://servidor', funcionURL='datos', url='x')",
     "call-arg", 'Unexpected keyword argument "url"'),
]


def test_mypy_reports_each_wrong_call_on_its_line(tmp_path):
    cabecera = [
        "from Quirova import emisorInforme, enlaceRemoto",
        "from Quirova.librerias.interfazVok_v23447 import rentabilidad, transmisionPersianas",
        "from Quirova.librerias.interfazVok_v23447.ISO52016 import vidrioSimplificado",
        "from Quirova.librerias.interfazVok_v23447.caes import enlaceRemoto as caes",
        "from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos",
        "from Quirova.miWx.campoValidado import CampoValidado",
    ]
    archivo = tmp_path / "llamadas_erroneas.py"
    archivo.write_text("\n".join(cabecera + [l for l, _, _ in LLAMADAS_ERRONEAS]) + "\n")
    errores = {}
    for _, linea, codigo, texto in _mypy(str(archivo)):
        errores.setdefault(linea - len(cabecera) - 1, []).append((codigo, texto))
    for n, (llamada, codigo, texto) in enumerate(LLAMADAS_ERRONEAS):
        assert any(c == codigo and texto in t for c, t in errores.pop(n, [])), (llamada, errores)
    assert errores == {}
