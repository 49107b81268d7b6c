"""Blinds-down time fractions: the table per zone, threshold and orientation, and the same computed for any surface"""
import os

from Quirova.librerias.interfazVok_v23447 import fraccionCierre as fc

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STAGE = os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage"))
SHARED = os.environ.get("QUIROVA_SHARED", os.path.join(os.path.dirname(ROOT), "shared"))
MESES = ["enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto",
         "septiembre", "octubre", "noviembre", "diciembre"]
ORIENTACIONES = ["Techo", "NE", "Este", "SE", "Sur", "SO", "Oeste", "NO", "Norte"]


def fila(zona, umbral, orientacion):
    return fc.FraccionCierre.objects.get(zonaClimatica=zona, umbralActivacionProteccionSolar=umbral,
                                         orientacion=orientacion)


def run(workdir):
    filas = fc.listadoInstanciasPersianasBajadas
    print("%d rows; columns: zonaClimatica, %s" % (len(filas), ", ".join(fc.encabezadoOrientaciones[:3])
                                                   + ", ..., diciembre"))
    print("  %-7s %-6s %-6s %s" % ("zone", "W/m2", "orient", " ".join("%4s" % m[:3] for m in MESES)))
    for clave in [("D3", "200", "Techo"), ("D3", "300", "Sur"), ("D3", "500", "Sur"),
                  ("E1", "300", "Oeste"), ("A1c", "200", "Norte"), ("alpha1", "500", "Norte")]:
        i = fila(*clave)
        print("  %-7s %-6s %-6s %s" % (clave + (" ".join("%4s" % getattr(i, m) for m in MESES),)))

    clima = os.path.join(SHARED, "climate", "cte2019", "zonaD3.met")
    if os.path.exists(clima):
        print("\nOn demand from %s: threshold 250 W/m2, roof tilted 35 deg facing"
              " 20 deg east of south:" % clima)
        r = fc.calculaFraccionesCierre(clima, 250, inclinacion=35.0, acimut=20.0)
        print("  fraction       %s" % " ".join("%6.2f" % x for x in r["fracciones"]))
        print("  kWh/m2 month   %s" % " ".join("%6.1f" % x for x in r["irradiacion"]))
        inclinacion, acimut = fc.diccSuperficiesOrientaciones["Sur"]
        r = fc.calculaFraccionesCierre(clima, 300, inclinacion, acimut)
        print("  check, 300 W/m2 on the table's 'Sur' (tilt %g, azimuth %g): %s"
              % (inclinacion, acimut, "equal to the table row" if r["fracciones"] ==
                 [float(getattr(fila("D3", "300", "Sur"), m)) for m in MESES] else "DIFFERENT"))
    else:
        print("\n(no reference climate files at %s: on-demand computation skipped)" % clima)

    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("\n(matplotlib not installed: heat map skipped)")
        return
    zona, umbral = "D3", "300"
    datos = [[float(getattr(fila(zona, umbral, o), m)) for m in MESES] for o in ORIENTACIONES]
    fig, ax = plt.subplots(figsize=(9, 4.5))
    im = ax.imshow(datos, cmap="YlOrRd", vmin=0.0, vmax=1.0, aspect="auto")
    ax.set_xticks(range(12), [m[:3] for m in MESES])
    ax.set_yticks(range(9), ORIENTACIONES)
    for y, valores in enumerate(datos):
        for x, v in enumerate(valores):
            ax.text(x, y, "%g" % v, ha="center", va="center", fontsize=7,
                    color="white" if v > 0.6 else "black")
    ax.set_title("Fraction of time with blinds down, zone %s, threshold %s W/m2" % (zona, umbral))
    fig.colorbar(im, ax=ax, label="fraction")
    fig.tight_layout()
    salida = os.path.join(os.path.dirname(STAGE), "demo")
    os.makedirs(salida, exist_ok=True)
    png = os.path.join(salida, "fraccionCierre_%s_%s.png" % (zona, umbral))
    fig.savefig(png, dpi=110)
    plt.close(fig)
    print("\nHeat map of zone %s at %s W/m2 (months by orientations): %s" % (zona, umbral, png))
