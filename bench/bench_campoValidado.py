"""Time per call of CampoValidado's members against the same control written
in plain Python (the baseline), on real wx controls.  Needs a display: run
without one, it starts itself again under xvfb-run."""
from __future__ import division, print_function

import os
import shutil
import subprocess
import sys
import timeit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STAGE = os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage"))
sys.path[:0] = [STAGE, os.path.join(ROOT, "host")]

import benchlib  # noqa: E402


def plain_python_class(wx, tipoLetra):
    class CampoPython(wx.TextCtrl):
        def __init__(self, *args, **kwargs):
            if "stringId" in kwargs:
                self.stringId = kwargs.pop("stringId")
            self.mensajeError = kwargs.pop("mensajeError", None)
            self.puedeSerVacio = kwargs.pop("puedeSerVacio", None)
            self.longitudMax = kwargs.pop("longitudMax", None)
            super(CampoPython, self).__init__(*args, **kwargs)

        def GetValue(self, *args, **kwargs):
            valor = super(CampoPython, self).GetValue(*args, **kwargs)
            if self.mensajeError is None:
                return valor
            if valor == "" and self.puedeSerVacio == False:  # noqa: E712
                return None
            elif valor == "" and self.puedeSerVacio == True:  # noqa: E712
                return valor
            elif self.longitudMax is not None:
                return valor if self.getLongitudCorrecta(self.longitudMax, valor) else None
            return valor

        def SetFormatoTextoTitulo(self):
            self.SetFont(wx.Font(12, wx.FONTFAMILY_SWISS, wx.FONTSTYLE_NORMAL,
                                 wx.FONTWEIGHT_BOLD, False, tipoLetra))

        def getLongitudCorrecta(self, longitudMax, value):
            longitud = len(value) + 100.0 * len(value.split("\n"))
            return not longitud > longitudMax

        @property
        def esCorrecto(self):
            return self.GetValue() is not None

    return CampoPython


def per_call_pair(fn_a, fn_b, rounds=15):
    """Best time per call of each, measured in alternation so that both see
    the same machine load."""
    timers = [timeit.Timer(fn_a), timeit.Timer(fn_b)]
    number = max(benchlib.autorange(t)[0] for t in timers)
    best = [float("inf"), float("inf")]
    for _ in range(rounds):
        for i, t in enumerate(timers):
            best[i] = min(best[i], t.timeit(number) / number)
    return best


def report(name, t_c, t_p):
    """One line of the table of make bench (bench/README.md), or of this
    script's own listing when run alone."""
    if os.environ.get("QUIROVA_BENCH_PROTOCOL"):
        benchlib.row("campoValidado.CampoValidado", name, t_c, t_p, 1)
    else:
        print("  %-52s %9.2f us   plain Python %9.2f us   (x%.2f)"
              % (name, t_c * 1e6, t_p * 1e6, t_p / t_c))


def say(text):
    if not os.environ.get("QUIROVA_BENCH_PROTOCOL"):
        print(text)


def main():
    import wx
    from Quirova.miWx.campoValidado import CampoValidado, tipoLetra

    app = wx.App(False)  # noqa: F841
    frame = wx.Frame(None)
    CampoPython = plain_python_class(wx, tipoLetra)
    largo = ("linea de notas " * 20 + "\n") * 200

    def pair(kwargs, value):
        out = []
        for cls in (CampoValidado, CampoPython):
            c = cls(frame, style=wx.TE_MULTILINE, **kwargs)
            c.ChangeValue(value)
            out.append(c)
        return out

    cases = [
        ("GetValue, no mensajeError", pair({}, "abc"), lambda c: c.GetValue()),
        ("GetValue, empty, puedeSerVacio False",
         pair({"mensajeError": "m", "puedeSerVacio": False}, ""), lambda c: c.GetValue()),
        ("GetValue, length rule, 20 characters",
         pair({"mensajeError": "m", "longitudMax": 120}, "a" * 20), lambda c: c.GetValue()),
        ("esCorrecto, length rule",
         pair({"mensajeError": "m", "longitudMax": 120}, "a" * 20), lambda c: c.esCorrecto),
        ("getLongitudCorrecta, 60 kB of 200 lines",
         pair({}, ""), lambda c: c.getLongitudCorrecta(10 ** 6, largo)),
        ("SetFormatoTextoTitulo", pair({}, ""), lambda c: c.SetFormatoTextoTitulo()),
    ]
    say("CampoValidado, time per call (C++ module vs plain Python)")
    for name, (nuestro, python), fn in cases:
        t_c, t_p = per_call_pair(lambda: fn(nuestro), lambda: fn(python))
        report(name, t_c, t_p)

    # The control's own work alone: a host class placed before wx.TextCtrl
    # answers GetValue at once, so the toolkit's accessor does not hide it.
    class BaseRapida(wx.TextCtrl):
        valor = ""

        def GetValue(self):
            return self.valor

    class Nuestro(CampoValidado, BaseRapida):
        pass

    class Python(CampoPython, BaseRapida):
        pass

    say("  the control's own work (base accessor answered by a host class):")
    for name, kwargs, value in [
            ("GetValue, no mensajeError", {}, "abc"),
            ("GetValue, empty, puedeSerVacio False",
             {"mensajeError": "m", "puedeSerVacio": False}, ""),
            ("GetValue, length rule, 20 characters",
             {"mensajeError": "m", "longitudMax": 120}, "a" * 20)]:
        nuestro, python = Nuestro(frame, **kwargs), Python(frame, **kwargs)
        nuestro.valor = python.valor = value
        for what, fn in (("", lambda c: c.GetValue()), (" (esCorrecto)", lambda c: c.esCorrecto)):
            t_c, t_p = per_call_pair(lambda: fn(nuestro), lambda: fn(python))
            report(name + what + ", own work", t_c, t_p)

    def crea(cls):
        cls(frame, value="x", stringId="s", mensajeError="m", longitudMax=120).Destroy()

    t_c, t_p = per_call_pair(lambda: crea(CampoValidado), lambda: crea(CampoPython), rounds=5)
    report("construction and Destroy", t_c, t_p)
    frame.Destroy()


if __name__ == "__main__":
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        which = getattr(shutil, "which", None)
        if which is None:  # CPython 2
            from distutils.spawn import find_executable as which
        if not which("xvfb-run"):
            sys.exit("bench_campoValidado: no display and no xvfb-run")
        sys.exit(subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -noreset",
                                  sys.executable] + sys.argv))
    main()
