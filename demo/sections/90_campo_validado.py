"""Validated text control: CampoValidado's rules on a few values, on a virtual screen"""
import os
import shutil
import subprocess
import sys


def run(workdir):
    # A wx control needs a display.  `make demo` runs under xvfb-run; a run
    # without any display starts one for this section alone.
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        if not shutil.which("xvfb-run"):
            print("(no display and no xvfb-run: section skipped)")
            return
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        stage = os.environ.get("QUIROVA_STAGE", os.path.join(root, "build", "stage"))
        sys.stdout.flush()
        subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -noreset",
                        sys.executable, os.path.abspath(__file__)],
                       env=dict(os.environ, PYTHONPATH=os.pathsep.join([stage, os.path.join(root, "host")])),
                       check=True)
        return
    muestra()


def muestra():
    import wx
    from Quirova.miWx.campoValidado import CampoValidado

    app = wx.GetApp() or wx.App(False)  # noqa: F841 (kept alive for the section)
    dlg = wx.Dialog(None, title="Datos del certificador")
    try:
        print("%-52s %-24s %s" % ("control keywords", "content", "GetValue -> esCorrecto"))
        dos_lineas = "a" * 14 + "\n" + "b" * 15
        casos = [
            ({}, "", "empty"),
            ({"longitudMax": 10}, "x" * 500, "500 chars"),
            ({"mensajeError": "Falta el nombre", "puedeSerVacio": False}, "", "empty"),
            ({"mensajeError": "m", "puedeSerVacio": True}, "", "empty"),
            ({"mensajeError": "m", "longitudMax": 50}, "", "empty (counts 100)"),
            ({"mensajeError": "m", "longitudMax": 120}, "a" * 20, "20 chars (120)"),
            ({"mensajeError": "m", "longitudMax": 120}, "a" * 21, "21 chars (121)"),
            ({"mensajeError": "m", "longitudMax": 230}, dos_lineas, "2 lines, 30 chars (230)"),
            ({"mensajeError": "m", "longitudMax": 229}, dos_lineas, "2 lines, 30 chars (230)"),
        ]
        for kwargs, contenido, descripcion in casos:
            c = CampoValidado(dlg, style=wx.TE_MULTILINE, **kwargs)
            c.ChangeValue(contenido)
            control = ", ".join("%s=%r" % kv for kv in kwargs.items()) or "(none)"
            print("%-52s %-24s %s -> %s" % (control, descripcion, _corto(c.GetValue()), c.esCorrecto))
            c.Destroy()

        c = CampoValidado(dlg, stringId="nif", mensajeError="NIF demasiado largo", longitudMax=109)
        print("getLongitudCorrecta(120, 20 chars) = %s; (229, 2 lines, 30 chars) = %s"
              % (c.getLongitudCorrecta(120, "a" * 20), c.getLongitudCorrecta(229, dos_lineas)))
        for metodo in ("SetFormatoTextoTitulo", "SetFormatoTextoNormal"):
            getattr(c, metodo)()
            f = c.GetFont()
            print("%-22s face %r, %d pt, %s, family %s" % (
                metodo, f.GetFaceName(), f.GetPointSize(),
                "bold" if f.GetWeight() == wx.FONTWEIGHT_BOLD else "normal",
                "swiss" if f.GetFamily() == wx.FONTFAMILY_SWISS else f.GetFamily()))
        c.ChangeValue("12345678Z")
        print("Dialog field %s = %r (esCorrecto %s); class %r" % (
            c.stringId, c.GetValue(), c.esCorrecto, CampoValidado))
    finally:
        dlg.Destroy()


def _corto(valor):
    r = repr(valor)
    return r if len(r) <= 24 else r[:21] + "..."


if __name__ == "__main__":
    muestra()
