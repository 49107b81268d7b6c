"""Time per call of CampoValidado's members against the same control written
in plain Python (the baseline), on real wx controls.  Needs a display: run
without one, it starts itself again under xvfb-run."""
import os
import shutil
import subprocess
import sys
import timeit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STAGE = os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage"))
sys.path[:0] = [STAGE, os.path.join(ROOT, "host")]


def plain_python_class(wx, tipoLetra):
    class CampoPython(wx.TextCtrl):
        def __init__(self, *args, **kwargs):
            if "stringId" in kwargs:
                self.stringId = kwargs.pop("stringId")
            self.mensajeError = kwargs.pop("mensajeError", None)
            self.puedeSerVacio = kwargs.pop("puedeSerVacio", None)
            self.longitudMax = kwargs.pop("longitudMax", None)
            super().__init__(*args, **kwargs)

        def GetValue(self, *args, **kwargs):
            valor = super().GetValue(*args, **kwargs)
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


def per_call(fn):
    timer = timeit.Timer(fn)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=5, number=number)) / number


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
    print("CampoValidado, time per call (C++ module vs plain Python)")
    for name, (nuestro, python), fn in cases:
        t_c = per_call(lambda: fn(nuestro))
        t_p = per_call(lambda: fn(python))
        print("  %-42s %9.2f us   plain Python %9.2f us   (x%.2f)"
              % (name, t_c * 1e6, t_p * 1e6, t_p / t_c))

    def crea(cls):
        cls(frame, value="x", stringId="s", mensajeError="m", longitudMax=120).Destroy()

    t_c = per_call(lambda: crea(CampoValidado))
    t_p = per_call(lambda: crea(CampoPython))
    print("  %-42s %9.2f us   plain Python %9.2f us   (x%.2f)"
          % ("construction and Destroy", t_c * 1e6, t_p * 1e6, t_p / t_c))
    frame.Destroy()


if __name__ == "__main__":
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        if not shutil.which("xvfb-run"):
            sys.exit("bench_campoValidado: no display and no xvfb-run")
        sys.exit(subprocess.call(["xvfb-run", "-a", sys.executable] + sys.argv))
    main()
