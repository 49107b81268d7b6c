"""Draws the pictures of the stand-in host's sample buildings and writes
them into the samples (host/ejemplos/*.json) as the host keeps them: the
building image (``imagen``) and the plan (``plano``) are data URIs of a
PNG, which the certificate carries unchanged.

    .venv/bin/python tools/dibuja_ejemplos.py [--png <folder>]

The drawings are sketches made from the samples' own geometry (facade
lengths, heights, openings, spaces), small (400 x 300 pixels, 32 colours)
so that the project files stay readable.  With ``--png`` the PNG files are
also written to <folder>, to look at them.  Run it again after changing a
sample's geometry and commit the JSON files it rewrote.
"""
import argparse
import base64
import io
import os
import re
import sys

import matplotlib

matplotlib.use("Agg")
from matplotlib import patches, pyplot  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EJEMPLOS = os.path.join(ROOT, "host", "ejemplos")

ANCHO, ALTO, DPI = 5.0, 3.75, 80          # 400 x 300 pixels
CIELO, SUELO = "#dcebf5", "#b9c9a3"
VIDRIO, MARCO = "#7fa7c9", "#ffffff"


def _lienzo(xmax, ymax):
    figura = pyplot.figure(figsize=(ANCHO, ALTO), dpi=DPI)
    eje = figura.add_axes((0, 0, 1, 1))
    eje.set_xlim(0, xmax)
    eje.set_ylim(0, ymax)
    eje.set_aspect("equal")
    eje.axis("off")
    return figura, eje


def _ventana(eje, x, y, ancho, alto):
    eje.add_patch(patches.Rectangle((x, y), ancho, alto, fc=VIDRIO, ec=MARCO, lw=1.5))
    eje.plot([x + ancho / 2.0] * 2, [y, y + alto], color=MARCO, lw=1)


def _png(figura):
    """PNG bytes of the figure, reduced to a palette of 32 colours."""
    from PIL import Image

    bruto = io.BytesIO()
    figura.savefig(bruto, format="png", dpi=DPI)
    pyplot.close(figura)
    bruto.seek(0)
    imagen = Image.open(bruto).convert("RGB").quantize(colors=32)
    salida = io.BytesIO()
    imagen.save(salida, format="PNG", optimize=True)
    return salida.getvalue()


def vivienda():
    """South elevation of the semi-detached house: two storeys and an attic
    under a pitched roof, the neighbour's house behind the west party wall,
    the living-room window, the balcony door and the porch."""
    figura, eje = _lienzo(16.0, 12.0)
    eje.add_patch(patches.Rectangle((0, 0), 16, 12, fc=CIELO, ec="none"))
    eje.add_patch(patches.Rectangle((0, 0), 16, 1.2, fc=SUELO, ec="none"))
    # the neighbour's house (west), beyond the party wall
    eje.add_patch(patches.Rectangle((0.3, 1.2), 3.9, 5.4, fc="#d9c7b0", ec="#8c7a66"))
    eje.add_patch(patches.Polygon([(0.0, 6.6), (4.2, 6.6), (4.2, 9.4)], fc="#9c5b45",
                                  ec="#6e3b2c"))
    # the house: 6 m of south facade, 5.4 m to the eaves
    eje.add_patch(patches.Rectangle((4.2, 1.2), 6.0, 5.4, fc="#efe4cf", ec="#8c7a66", lw=1.5))
    eje.add_patch(patches.Polygon([(3.9, 6.6), (10.5, 6.6), (7.2, 9.4)], fc="#b5654b",
                                  ec="#6e3b2c", lw=1.5))
    _ventana(eje, 4.6, 1.9, 3.0, 2.1)         # living-room window
    _ventana(eje, 8.4, 1.2, 1.1, 2.3)         # balcony door
    _ventana(eje, 4.8, 4.4, 1.4, 1.3)         # bedrooms
    _ventana(eje, 8.2, 4.4, 1.4, 1.3)
    _ventana(eje, 6.7, 7.0, 1.0, 0.8)         # attic
    # porch on the east side
    eje.add_patch(patches.Rectangle((10.2, 3.4), 2.8, 0.3, fc="#b5654b", ec="#6e3b2c"))
    eje.add_patch(patches.Rectangle((12.6, 1.2), 0.2, 2.2, fc="#8c7a66", ec="none"))
    # solar thermal collectors on the roof
    eje.add_patch(patches.Polygon([(7.9, 7.0), (9.5, 7.0), (8.9, 7.55), (7.3, 7.55)],
                                  fc="#2f3f5c", ec="#dddddd"))
    eje.text(8.0, 10.8, u"Vivienda pareada Los Robles", ha="center", fontsize=11,
             color="#333333")
    return _png(figura)


def oficinas():
    """South elevation of the office building: two floors of 3.2 m, the
    curtain wall of the south facade, the photovoltaic field and the
    skylight on the flat roof."""
    figura, eje = _lienzo(36.0, 27.0)
    eje.add_patch(patches.Rectangle((0, 0), 36, 27, fc=CIELO, ec="none"))
    eje.add_patch(patches.Rectangle((0, 0), 36, 3.0, fc="#c8c8c8", ec="none"))
    # 28.3 m of south facade, 6.4 m high, parapet above
    eje.add_patch(patches.Rectangle((3.8, 3.0), 28.3, 7.2, fc="#e6e6e2", ec="#666666", lw=1.5))
    for planta in (0, 1):
        y = 3.6 + 3.2 * planta
        # 72 m2 of curtain wall: 22.5 x 1.6 m per floor
        eje.add_patch(patches.Rectangle((6.7, y + 0.4), 22.5, 1.6, fc=VIDRIO, ec="#555555"))
        for x in range(0, 23, 3):
            eje.plot([6.7 + x, 6.7 + x], [y + 0.4, y + 2.0], color="#555555", lw=0.8)
    # entrance
    eje.add_patch(patches.Rectangle((16.2, 3.0), 3.6, 2.9, fc="#4d5b66", ec="#333333"))
    # photovoltaic field and skylight on the roof
    for x in (5.5, 9.5, 13.5, 21.0, 25.0):
        eje.add_patch(patches.Polygon([(x, 10.2), (x + 3.2, 10.2), (x + 3.2, 11.4)],
                                      fc="#2f3f5c", ec="#dddddd"))
    eje.add_patch(patches.Rectangle((17.0, 10.2), 2.6, 0.8, fc=VIDRIO, ec="#555555"))
    eje.text(18.0, 17.0, u"Edificio de oficinas Costa Norte", ha="center", fontsize=11,
             color="#333333")
    eje.text(18.0, 15.0, u"Santa Cruz de Tenerife", ha="center", fontsize=9,
             color="#555555")
    return _png(figura)


def planoOficinas():
    """Plan of a floor of the office building (both floors alike): the
    office space and the common areas (hall, stairs, toilets), with their
    floor areas."""
    figura, eje = _lienzo(32.0, 24.0)
    eje.add_patch(patches.Rectangle((0, 0), 32, 24, fc="#ffffff", ec="none"))
    x0, y0, largo, fondo = 1.85, 4.5, 28.3, 15.0
    comun = 8.33                     # 8.33 x 15 = 125 m2 per floor
    eje.add_patch(patches.Rectangle((x0, y0), largo - comun, fondo, fc="#f3ead2",
                                    ec="#333333", lw=2))
    eje.add_patch(patches.Rectangle((x0 + largo - comun, y0), comun, fondo, fc="#dfe7ee",
                                    ec="#333333", lw=2))
    # stairs and toilets in the common areas
    xe = x0 + largo - comun
    for i in range(8):
        eje.plot([xe + 0.6, xe + 3.4], [y0 + 8.5 + 0.5 * i] * 2, color="#777777", lw=0.8)
    eje.add_patch(patches.Rectangle((xe + 4.2, y0 + 9.0), 3.6, 5.5, fc="#ffffff",
                                    ec="#777777"))
    eje.text(xe + 6.0, y0 + 11.7, u"Aseos", ha="center", fontsize=7)
    # south curtain wall
    eje.plot([x0, x0 + largo], [y0, y0], color=VIDRIO, lw=4)
    eje.text(x0 + (largo - comun) / 2, y0 + 8.5, u"Oficinas", ha="center", fontsize=11)
    eje.text(x0 + (largo - comun) / 2, y0 + 6.5, u"300 m² por planta", ha="center",
             fontsize=8)
    eje.text(xe + comun / 2, y0 + 5.5, u"Zonas comunes", ha="center", fontsize=8)
    eje.text(xe + comun / 2, y0 + 4.0, u"125 m² por planta", ha="center", fontsize=7)
    eje.text(16.0, 21.5, u"Planta tipo (baja y primera)", ha="center", fontsize=10)
    eje.annotate(u"N", xy=(30.0, 23.0), xytext=(30.0, 20.6), ha="center", fontsize=9,
                 arrowprops=dict(arrowstyle="->"))
    eje.text(x0 + largo / 2, y0 - 2.2, u"28,30 m · fachada sur acristalada", ha="center",
             fontsize=8)
    return _png(figura)


DIBUJOS = {
    ("vivienda_unifamiliar", "imagen"): vivienda,
    ("edificio_terciario", "imagen"): oficinas,
    ("edificio_terciario", "plano"): planoOficinas,
}


def uriDatos(png):
    return "data:image/png;base64," + base64.b64encode(png).decode("ascii")


def escribe(nombre, campo, png):
    """Puts the data URI of ``png`` as the value of ``campo`` of the
    sample's input data, changing nothing else of the file."""
    ruta = os.path.join(EJEMPLOS, nombre + ".json")
    with open(ruta, encoding="utf-8") as f:
        texto = f.read()
    patron = re.compile(r'^(\s*"%s": )"[^"]*"' % campo, re.MULTILINE)
    texto, cambios = patron.subn(lambda m: m.group(1) + '"' + uriDatos(png) + '"', texto)
    if cambios != 1:
        raise SystemExit("%s: %d fields %r" % (ruta, cambios, campo))
    with open(ruta, "w", encoding="utf-8") as f:
        f.write(texto)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--png", help="also write the PNG files to this folder")
    args = parser.parse_args(argv)
    for (nombre, campo), dibujo in sorted(DIBUJOS.items()):
        png = dibujo()
        escribe(nombre, campo, png)
        print("%s.%s: %d bytes" % (nombre, campo, len(png)))
        if args.png:
            os.makedirs(args.png, exist_ok=True)
            with open(os.path.join(args.png, "%s_%s.png" % (nombre, campo)), "wb") as f:
                f.write(png)
    return 0


if __name__ == "__main__":
    sys.exit(main())
