"""An element data file survives the process being killed (SIGKILL) in the
middle of saving it: afterwards the file holds the old bytes or the new
bytes, never a mixture, and it reads back.  Two ways of choosing the
moment: a process saving a large value over and over, killed after
varying delays; and one save stopped by the tracer (strace) on entering
each of its system calls in turn (stat, open, write, fsync, rename, ...).

What a kill leaves besides the file: a save killed between creating its
temporary file and renaming it leaves that temporary file
(".<name>.<random>.tmp" in the same folder; nothing can remove it once the
process is gone).  That is one file at most per killed save, never read by
extraeInformacionJsonDB and harmless to later saves."""
import os
import pickle
import random
import re
import shutil
import signal
import subprocess
import sys

import pytest

from conftest import HOST, STAGE

NOMBRE = "elementos.dat"
TEMPORAL = re.compile(r"^\.%s\.[0-9a-f]{12}\.tmp$" % re.escape(NOMBRE))

VALOR = r'''
def valor(k):
    """A large element list (about 2 MB pickled); k = 0, 1 differ throughout."""
    return [{"pk": i, "fields": {"nombre": "Ladrillo %d-%d \u00f1" % (k, i), "conductividad": i * 0.01 + k,
                                 "imagen": "C:\\img\\%d.png" % i}} for i in range(12000)]
'''

HIJO = VALOR + r'''
import os, sys
from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as a
carpeta, modo = sys.argv[1], sys.argv[2]
valores = [valor(0), valor(1)]
if modo == "bucle":
    os.write(1, b"listo\n")
    i = 1
    while True:
        a.guardaInformacionJsonDB(carpeta, "elementos.dat", valores[i % 2])
        i += 1
else:
    # One save between two markers the tracer sees; a save before them
    # does the imports that the first save of a process does.
    a.guardaInformacionJsonDB(carpeta + "-previo", "elementos.dat", [])
    os.access("/quirova-inicio-guardado", os.F_OK)
    a.guardaInformacionJsonDB(carpeta, "elementos.dat", valores[1])
    os.access("/quirova-fin-guardado", os.F_OK)
'''

espacio = {}
exec(VALOR, espacio)
valor = espacio["valor"]


@pytest.fixture(scope="module")
def contenidos():
    return [pickle.dumps(valor(0), 0), pickle.dumps(valor(1), 0)]


@pytest.fixture
def hijo(tmp_path):
    ruta = tmp_path / "hijo.py"
    ruta.write_text(HIJO)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([STAGE, HOST]), PYTHONHASHSEED="0",
               PYTHONDONTWRITEBYTECODE="1", QUIROVA_DIRECTORIO=str(tmp_path),
               QUIROVA_DIRECTORIO_DOC=str(tmp_path))
    return [sys.executable, str(ruta)], env


def revisa(carpeta, contenidos, muertes):
    """The file is whole (old or new) and reads back; the other files are
    temporary files of killed saves, at most one per kill.  Returns the
    index of the content found and the number of temporary files."""
    from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as a
    datos = (carpeta / "bd" / NOMBRE).read_bytes()
    assert datos in contenidos, "partial file: %d bytes" % len(datos)
    k = contenidos.index(datos)
    assert a.extraeInformacionJsonDB(str(carpeta), NOMBRE) == valor(k)
    otros = [n for n in os.listdir(carpeta / "bd") if n != NOMBRE]
    assert all(TEMPORAL.match(n) for n in otros), otros
    assert len(otros) <= muertes
    return k, len(otros)


def test_killed_after_varying_delays_the_file_is_old_or_new(tmp_path, hijo, contenidos):
    from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as a
    a.guardaInformacionJsonDB(str(tmp_path), NOMBRE, valor(0))
    orden, env = hijo
    rnd = random.Random(17)
    vistos = set()
    muertes = 24
    for n in range(1, muertes + 1):
        proc = subprocess.Popen(orden + [str(tmp_path), "bucle"], stdout=subprocess.PIPE, env=env)
        assert proc.stdout.readline() == b"listo\n"
        # a few saves' worth of delays, spread evenly with some jitter
        espera = (n + rnd.random()) * 0.4 / muertes
        try:
            proc.wait(espera)
        except subprocess.TimeoutExpired:
            proc.send_signal(signal.SIGKILL)
        assert proc.wait() == -signal.SIGKILL
        proc.stdout.close()
        k, temporales = revisa(tmp_path, contenidos, n)
        vistos.add(k)
    # the saves did run: both contents were seen in place
    assert vistos == {0, 1}
    # a save after all this works and leaves the file as asked
    a.guardaInformacionJsonDB(str(tmp_path), NOMBRE, valor(1))
    assert revisa(tmp_path, contenidos, muertes)[0] == 1


def _llamadas(registro):
    """(syscall name, its ordinal among the calls of that name) of the
    system calls between the two markers of a strace log."""
    cuenta, dentro, salida = {}, False, []
    with open(registro) as f:
        for linea in f:
            m = re.match(r"(\w+)\(", linea)
            if not m:
                continue
            nombre = m.group(1)
            cuenta[nombre] = cuenta.get(nombre, 0) + 1
            if "/quirova-inicio-guardado" in linea:
                dentro = True
            elif "/quirova-fin-guardado" in linea:
                break
            elif dentro:
                salida.append((nombre, cuenta[nombre], linea.strip()))
    return salida


# Memory management and signal bookkeeping: not file operations, and their
# count may vary from run to run.
NO_ARCHIVO = {"mmap", "munmap", "brk", "mremap", "madvise", "mprotect", "futex", "rt_sigaction",
              "rt_sigprocmask", "getpid", "gettid", "clock_gettime", "sched_yield"}


@pytest.mark.skipif(shutil.which("strace") is None, reason="strace is not installed")
def test_killed_on_entering_each_system_call_of_a_save(tmp_path, hijo, contenidos):
    from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as a
    orden, env = hijo
    # A preloaded sanitizer runtime goes to the traced interpreter only,
    # not to strace itself.
    env = dict(env)
    precarga = env.pop("LD_PRELOAD", None)
    strace = ["strace", "-qq"] + (["-E", "LD_PRELOAD=" + precarga] if precarga else [])
    carpeta = tmp_path / "datos"
    a.guardaInformacionJsonDB(str(carpeta), NOMBRE, valor(0))
    registro = str(tmp_path / "strace.log")
    previo = str(carpeta) + "-previo"  # made afresh by every run
    subprocess.run(strace + ["-o", registro, "-e", "trace=all"] + orden + [str(carpeta), "una"],
                   env=env, check=True)
    assert revisa(carpeta, contenidos, 0) == (1, 0)
    llamadas = [c for c in _llamadas(registro) if c[0] not in NO_ARCHIVO]
    nombres = [c[0] for c in llamadas]
    # the save's own steps are all there
    for paso in ("openat", "write", "fsync", "rename"):
        assert paso in nombres, nombres
    renombre = nombres.index("rename")
    resultados = []
    for i, (nombre, ordinal, texto) in enumerate(llamadas):
        a.guardaInformacionJsonDB(str(carpeta), NOMBRE, valor(0))
        for n in os.listdir(carpeta / "bd"):
            if n != NOMBRE:
                os.unlink(carpeta / "bd" / n)
        shutil.rmtree(previo)
        proc = subprocess.run(strace + ["-o", os.devnull, "-e", "trace=" + nombre,
                               "-e", "inject=%s:signal=KILL:when=%d" % (nombre, ordinal)]
                              + orden + [str(carpeta), "una"], env=env)
        assert proc.returncode in (-signal.SIGKILL, 128 + signal.SIGKILL), (texto[:200], proc.returncode)
        k, temporales = revisa(carpeta, contenidos, 1)
        # before the rename the old file stands, after it the new one
        assert k == (1 if i > renombre else 0), texto[:200]
        resultados.append((texto, k, temporales))
    # the kills between creating the temporary file and renaming it are
    # the ones that leave it behind
    creado = next(i for i, c in enumerate(llamadas) if c[0] == "openat" and ".tmp" in c[2])
    assert [t for _, _, t in resultados] == [1 if creado < i <= renombre else 0
                                             for i in range(len(llamadas))], resultados
