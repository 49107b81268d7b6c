# -*- coding: utf-8 -*-
"""The run: the process's environment, the modules and what they offer,
the main loop (every call once, the writer's sweep, the environment sweep,
then random calls), the judgement of each call, and the report."""
from __future__ import absolute_import, division, print_function

import argparse
import codecs
import gc
import importlib
import inspect
import json
import logging
import os
import pickle
import random
import shutil
import signal
import sys
import tempfile

from modulos import ROOT, STAGE, built_modules
from usos import ELEMENTOS, ESCRITOR, USOS

from . import ficheros
from .comun import O_CLOEXEC, PY2, SIN_WX, builtins, crea_carpeta, faulthandler, texto, unicode
from .entorno import entorno_sweep, environment_context, reemplazo
from .escritor import writer_call, writer_sweep, writer_sweep_call
from .fallos import NoLanzados, Vigia, check, disarm, watchdog
from .objetivos import parameters, targets
from .par import start_peer
from .valores import make_values

if PY2:
    __metaclass__ = type  # new-style classes, as on CPython 3

HOST = os.path.join(ROOT, "host")


def setup_environment(work):
    for d in ("base", "docs", "datos"):
        crea_carpeta(os.path.join(work, d))
    os.environ.setdefault("QUIROVA_DIRECTORIO", os.path.join(work, "base"))
    os.environ.setdefault("QUIROVA_DIRECTORIO_DOC", os.path.join(work, "docs"))
    # Small climate and calendar data files, so those modules load too.
    datos = os.path.join(work, "datos")
    os.environ["QUIROVA_RUTA_ACTUAL"] = datos
    for nombre, valores in (("clima.dump", ({"D3": {"latitud": 40.4}}, {"D3": [5.1] * 12})),
                            ("calendarios.dump", ([{"nombre": "Residencial"}], {"verano": (6, 9)},
                                                  {"noche": [0, 1, 2]}))):
        with open(os.path.join(datos, nombre), "wb") as f:
            for v in valores:
                pickle.dump(v, f, protocol=0)
    # Any request that is not to the loopback peer goes to a closed port.
    os.environ["http_proxy"] = os.environ["https_proxy"] = "http://127.0.0.1:9"
    os.environ["ALL_PROXY"] = "http://127.0.0.1:9"
    os.environ["no_proxy"] = os.environ["NO_PROXY"] = "127.0.0.1,localhost"
    builtins._ = lambda s: s
    # Warnings reach only the watcher the run puts on the root logger.
    logging.disable(logging.INFO)


def start_wx():
    """A wx app and a frame to parent the controls under test; wx's modal
    dialog replaced by one that answers at once."""
    import wx
    app = wx.App(False)

    class DialogoGrabado:
        def __init__(self, *a, **k):
            pass

        def ShowModal(self):
            return wx.ID_OK

        def Destroy(self):
            return True

    wx.MessageDialog = DialogoGrabado
    return app, wx.Frame(None)


def stop_wx(app, frame):
    """Closes the frame and lets wx delete it while the display is open."""
    import wx
    frame.Destroy()
    wx.SafeYield()


def describe(args, kwargs):
    return "(%s)" % ", ".join([k for k in args] + ["%s=%s" % kv for kv in kwargs])


def _es_wx(f):
    return inspect.isclass(f) and any(c.__module__.startswith("wx") for c in f.__mro__)


class Corrida:
    """One run: its state, and its steps in the order run() takes them."""

    def __init__(self, calls, seed, hang, quiet, trail):
        self.calls, self.seed, self.hang, self.quiet, self.trail = calls, seed, hang, quiet, trail
        self.faults = []
        self.per_module = {}
        self.tried = set()
        self.made = 0
        self.signatures = {}
        self.app = self.frame = None
        # The call under way, for a replaced library function that calls it
        # again.
        self.actual = {"name": "", "what": "", "thunk": None, "inside": False}

    def prepara(self):
        """A folder of its own, the host on the path, the loopback peer, the
        host's open project file, the values, the random numbers, and the
        codec error handlers the modules register made targets too."""
        self.work = tempfile.mkdtemp(prefix="quirova-fuzz-")
        os.chdir(self.work)
        for p in (HOST, STAGE):
            if p not in sys.path:
                sys.path.insert(0, p)
        setup_environment(self.work)
        self.srv, self.urls = start_peer()
        # The host's open project file: integer-like values name its
        # descriptor, which no call may close.
        self.proyecto = os.open(os.path.join(self.work, "proyecto_abierto.vok"),
                                os.O_RDWR | os.O_CREAT | O_CLOEXEC, 0o644)
        self.values = make_values(self.urls, self.proyecto)
        self.kinds = sorted(self.values)
        self.rnd = random.Random(self.seed)
        self.registro_codecs = registro = codecs.register_error
        self.handlers = handlers = []

        def register_error(nombre, handler):
            registro(nombre, handler)
            handlers.append(handler)

        codecs.register_error = register_error

    def carga(self, modules):
        """Imports the modules: each one's targets, or why it did not load."""
        self.found = {}
        self.left_out = {}
        for name in modules:
            try:
                mod = importlib.import_module(name)
            except Exception as e:  # a module that cannot load here is reported
                if SIN_WX and isinstance(e, ImportError) and "wx" in texto(e):
                    self.left_out[name] = ("wxPython not installed (QUIROVA_PY27_WX=no): %s"
                                           % texto(e))
                    if not self.quiet:
                        print("left out: %s, %s" % (name, self.left_out[name]), file=sys.stderr)
                    continue
                self.found[name] = {"import": "%s: %s" % (type(e).__name__, texto(e))}
                continue
            self.found[name] = {"targets": targets(mod)}
        self.plan = [(m, n, f) for m, info in self.found.items()
                     for n, f in info.get("targets", [])]
        if any(_es_wx(f) for _, _, f in self.plan):
            self.app, self.frame = start_wx()

    def vigila(self):
        """The watch over every call: a hang ends the process with the
        stacks, the trail names the call under way, errors not raised and
        failures logged are collected, and the process's own files are
        noted."""
        if faulthandler is not None:
            faulthandler.enable()
            # A call that hangs: the real-time timer's signal makes
            # faulthandler print every thread's stack and then ends the
            # process, whatever the call is doing (even C++ code holding
            # the interpreter's lock).
            faulthandler.register(signal.SIGALRM, all_threads=True, chain=True)
        else:
            # Without faulthandler (CPython 2): the signal's default action
            # ends the process as surely; the trail names the call under way.
            signal.signal(signal.SIGALRM, signal.SIG_DFL)
        # The call under way, kept in the file `trail`, so that a crash or a
        # hang names it.
        self.trail_fd = os.open(self.trail, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | O_CLOEXEC,
                                0o644) if self.trail else None
        self.no_lanzados = NoLanzados()
        self.no_lanzados.instala()
        self.vigia = Vigia()
        raiz = logging.getLogger()
        self.manejadores = raiz.handlers[:]
        raiz.handlers[:] = [self.vigia]
        # the process's own files: never closed by a call
        self.fds = set(os.listdir("/proc/self/fd"))

    def barridos(self):
        """The writer's sweep, the environment sweep and what they need, and
        the data files' seeds."""
        self.sweep = writer_sweep() if self.found.get(ESCRITOR, {}).get("targets") else []
        self.swept = 0
        self.ctx = environment_context(self.work, self.urls[-1], self.frame)
        self.env_sweep = entorno_sweep([m for m, i in self.found.items() if "targets" in i])
        self.env_swept = 0
        self.semillas = ficheros.data_file_seeds()
        self.data_files = 0
        self.records = 0
        # The function the data files name, where they look for it.
        sys.modules.setdefault("fuzz_harness", ficheros)
        principal = sys.modules.get("__main__")
        if principal is not None and not hasattr(principal, "marca"):
            principal.marca = ficheros.marca

    # -- one call

    def under_way(self, text):
        if self.trail_fd is not None:
            data = "call %d: %s\n" % (self.made + 1, text)
            if isinstance(data, unicode):
                data = data.encode("utf-8", "replace")
            os.lseek(self.trail_fd, 0, os.SEEK_SET)
            os.write(self.trail_fd, data)
            os.ftruncate(self.trail_fd, len(data))

    def reentrar(self):
        actual = self.actual
        if actual["inside"] or actual["thunk"] is None:
            return
        actual["inside"] = True
        try:
            actual["thunk"]()
        except BaseException as e:  # noqa: B902 - every kind is judged
            fault = check(actual["name"], e)
            if fault:
                self.faults.append({"call": actual["what"] + ", called again from inside",
                                    "fault": fault})
        finally:
            actual["inside"] = False

    def entorno(self, mname, fname, ruta=None, modo=None):
        return reemplazo(mname, fname, self.rnd, self.proyecto, self.reentrar, ruta, modo)

    def judge(self, name, what, thunk, is_class=False, env=None):
        """Makes one call and records the faults it shows."""
        faults = self.faults
        if env is not None:
            what = "%s, with %s" % (what, env.texto)
        self.actual.update(name=name, what=what, thunk=thunk)
        self.under_way(what)
        watchdog(self.hang)
        try:
            if env is None:
                thunk()
            else:
                with env:
                    thunk()
        except BaseException as e:  # noqa: B902 - every kind is judged
            fault = check(name, e, is_class)
            if fault:
                faults.append({"call": what, "fault": fault})
        finally:
            fault = disarm()
            if fault:
                faults.append({"call": what, "fault": fault})
            self.actual["thunk"] = None
        lost = self.fds - set(os.listdir("/proc/self/fd"))
        if lost:
            faults.append({"call": what, "fault": "closed file descriptors %s" % sorted(lost)})
            self.fds -= lost
        for u in self.no_lanzados.recoge():
            faults.append({"call": what, "fault": "not raised: " + u})
        for u in self.vigia.logged:
            faults.append({"call": what, "fault": "logged: " + u})
        del self.vigia.logged[:]

    def cuenta(self, mname):
        self.per_module[mname] = self.per_module.get(mname, 0) + 1
        self.made += 1

    # -- the kinds of step

    def paso(self):
        """The next call: after one call of everything, the writer's sweep,
        then every library name each call of USOS reads in every hostile
        mode, then random calls."""
        for h in self.handlers:
            self.plan.append(("codecs", getattr(h, "__name__", "handler"), h))
        del self.handlers[:]
        if self.made >= len(self.plan) and self.swept < len(self.sweep):
            item = self.sweep[self.swept]
            self.swept += 1
            self.llamada_hecha(ESCRITOR, lambda: writer_sweep_call(item, sys.modules[ESCRITOR],
                                                                   self.work))
        elif self.made >= len(self.plan) and self.env_swept < len(self.env_sweep):
            self.paso_de_entorno()
        else:
            plan = self.plan
            mname, fname, f = plan[self.made % len(plan)] if self.made < len(plan) \
                else self.rnd.choice(plan)
            maker = self.preparada(mname, fname)
            if maker is not None:
                self.llamada_hecha(mname, maker)
            else:
                self.llamada_generada(mname, fname, f)

    def paso_de_entorno(self):
        """One case of the environment sweep."""
        mname, fname, ruta, modo = self.env_sweep[self.env_swept]
        self.env_swept += 1
        mod = sys.modules[mname]
        hacer = USOS[(mname, fname)][1]
        self.judge("%s.%s" % (mname, fname), "%s.%s (a call that reads it)" % (mname, fname),
                   lambda: hacer(self.ctx, mod, self.rnd),
                   env=self.entorno(mname, fname, ruta, modo))
        self.cuenta(mname)

    def preparada(self, mname, fname):
        """For a function with calls of its own (the writer's, the element
        library's data files and records), sometimes the maker of one."""
        rnd = self.rnd
        if mname == ESCRITOR and rnd.random() < 0.3:
            return lambda: writer_call(rnd, self.values, self.kinds, sys.modules[ESCRITOR],
                                       self.work)
        if mname == ELEMENTOS and fname == "extraeInformacionJsonDB" and rnd.random() < 0.7:
            self.data_files += 1
            return lambda: ficheros.data_file_call(rnd, self.semillas, sys.modules[ELEMENTOS],
                                                   self.work)
        if mname == ELEMENTOS and fname == "cargarElementosBD" and rnd.random() < 0.7:
            self.records += 1
            return lambda: ficheros.element_records_call(rnd, self.values, self.kinds,
                                                         sys.modules[ELEMENTOS])
        return None

    def llamada_hecha(self, mname, maker):
        """A call a maker builds, as (name, description, thunk); building it
        is watched as the call is."""
        watchdog(self.hang)
        fname, what, thunk = "emisorInforme", "(building the call)", None
        try:
            fname, what, thunk = maker()
        except BaseException as e:  # noqa: B902 - every kind is judged
            fault = check(mname + "." + fname, e)
            if fault:
                self.faults.append({"call": "%s: %s" % (mname, what), "fault": fault})
        finally:
            fault = disarm()
            if fault:
                self.faults.append({"call": "%s: %s" % (mname, what), "fault": fault})
        if thunk is not None:
            self.judge(mname + "." + fname, "%s: %s" % (mname, what), thunk,
                       env=self.entorno(mname, fname))
        self.cuenta(mname)

    def argumentos(self, mname, fname, f):
        """Random kinds for a call: by position, and by keyword (the
        parameters f tells, now and then a name it has not)."""
        rnd, kinds = self.rnd, self.kinds
        if (mname, fname) not in self.signatures:
            self.signatures[(mname, fname)] = parameters(f)
        params = self.signatures[(mname, fname)]
        nargs = rnd.randint(0, min(8, len(params) + 2))
        arg_kinds = [rnd.choice(kinds) for _ in range(nargs)]
        kw_kinds = []
        if params and rnd.random() < 0.5:
            for p in rnd.sample(params, rnd.randint(1, len(params))):
                kw_kinds.append((p, rnd.choice(kinds)))
            arg_kinds = arg_kinds[:rnd.randint(0, len(arg_kinds))]
            if rnd.random() < 0.05:
                kw_kinds.append((rnd.choice([u"\ud800", "nope", ""]), rnd.choice(kinds)))
        return arg_kinds, kw_kinds

    def llamada_generada(self, mname, fname, f):
        """A function or class called with random values; an instance made
        gets a call of one of its own methods."""
        arg_kinds, kw_kinds = self.argumentos(mname, fname, f)
        values = self.values
        is_class = inspect.isclass(f)
        args = [values[k]() for k in arg_kinds]
        kwargs = {}
        for p, k in kw_kinds:
            kwargs[p] = values[k]()
        if is_class and self.frame is not None and _es_wx(f):
            args = [self.frame] + args[1:]
        self.tried.update(arg_kinds)
        self.tried.update(k for _, k in kw_kinds)
        what = "%s.%s%s" % (mname, fname, describe(arg_kinds, kw_kinds))
        made_object = []

        def llamada(f=f, args=args, kwargs=kwargs):
            made_object.append(f(*args, **kwargs))

        self.judge("%s.%s" % (mname, fname), what, llamada, is_class, self.entorno(mname, fname))
        if made_object and is_class:
            self.instancia(mname, f, what, made_object.pop())
        del made_object[:]
        self.cuenta(mname)
        if self.made % 20000 == 0:
            gc.collect()
            if not self.quiet:
                print("... %d calls, %d faults" % (self.made, len(self.faults)), file=sys.stderr)

    def instancia(self, mname, f, what, r):
        """An instance of a module's class: one of the methods the class
        defines itself, with hostile arguments, then it is destroyed."""
        rnd = self.rnd
        metodos = sorted(n for n, v in vars(f).items() if not n.startswith("_") and callable(v))
        if metodos and rnd.random() < 0.7:
            metodo = rnd.choice(metodos)
            m_kinds = [rnd.choice(self.kinds) for _ in range(rnd.randint(0, 2))]
            m_args = [self.values[k]() for k in m_kinds]
            self.tried.update(m_kinds)
            self.judge("%s.%s" % (mname, metodo), "%s.%s%s" % (what, metodo, describe(m_kinds, [])),
                       lambda: getattr(r, metodo)(*m_args), env=self.entorno(mname, metodo))
        if hasattr(r, "Destroy"):
            self.judge("%s.Destroy" % mname, what + ".Destroy()", r.Destroy)

    # -- the end

    def cierra(self):
        """Puts back what the run replaced and closes what it opened; the
        run's folder goes (it is kept only when the run dies)."""
        codecs.register_error = self.registro_codecs
        logging.getLogger().handlers[:] = self.manejadores
        self.no_lanzados.retira()
        self.srv.shutdown()
        if self.trail_fd is not None:
            os.close(self.trail_fd)
        if self.ctx.get("control") is not None:
            self.ctx["control"].Destroy()
        if self.frame is not None:
            stop_wx(self.app, self.frame)
        if str(self.proyecto) in self.fds:  # unless a call closed it (reported)
            os.close(self.proyecto)
        os.chdir(ROOT)
        shutil.rmtree(self.work, ignore_errors=True)

    def informe(self):
        found = self.found
        return {
            "calls": self.made, "seed": self.seed, "kinds_tried": len(self.tried),
            "kinds": len(self.kinds),
            "functions": len(self.plan), "loaded": sum("targets" in i for i in found.values()),
            "modules": self.per_module,
            "writer_sweep": self.swept, "writer_sweep_size": len(self.sweep),
            "data_files": self.data_files,
            "element_records": self.records,
            "environment_sweep": self.env_swept, "environment_sweep_size": len(self.env_sweep),
            "interpreter_faults": self.no_lanzados.interpreter_faults,
            "not_loaded": dict((m, i["import"]) for m, i in found.items() if "import" in i),
            "left_out": self.left_out,
            "faults": self.faults[:50], "fault_count": len(self.faults),
        }


def run(calls, seed, modules=None, hang=60.0, quiet=False, trail=None):
    """Makes `calls` calls with the random numbers of `seed`; the report."""
    corrida = Corrida(calls, seed, hang, quiet, trail)
    corrida.prepara()
    corrida.carga(modules or built_modules(STAGE))
    if not corrida.plan:
        return {"calls": 0, "faults": ["nothing to call"], "fault_count": 1, "modules": {}}
    corrida.vigila()
    corrida.barridos()
    while corrida.made < calls:
        corrida.paso()
    corrida.cierra()
    return corrida.informe()


def _para_json(v):
    """The result with CPython 2's byte text as unicode (what json.dumps
    takes), bytes that are not UTF-8 replaced."""
    if isinstance(v, bytes):
        return v.decode("utf-8", "replace")
    if isinstance(v, dict):
        return dict((_para_json(k), _para_json(x)) for k, x in v.items())
    if isinstance(v, (list, tuple)):
        return [_para_json(x) for x in v]
    return v


def main(argv=None):
    import arnes
    ap = argparse.ArgumentParser(description=arnes.__doc__.splitlines()[0])
    ap.add_argument("--calls", type=int, default=20000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--module", action="append", help="only this module (repeatable)")
    ap.add_argument("--hang", type=float, default=60.0, help="seconds a call may take")
    ap.add_argument("--trail", help="file that names the call under way (read it after a crash)")
    a = ap.parse_args(argv)
    res = run(a.calls, a.seed, a.module, a.hang, trail=a.trail)
    print(json.dumps(_para_json(res) if PY2 else res, ensure_ascii=True))
    sys.stdout.flush()
    return 1 if res["fault_count"] else 0
