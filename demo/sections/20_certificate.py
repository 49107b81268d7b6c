# -*- coding: utf-8 -*-
"""Certificate XML: the whole certificate of each sample building, its schema check and rating label.

For each sample project of the stand-in host the run puts the project file
(<name>.vok) into the work folder, loads the building from it and calls
emisorInforme as the host does: the certificate is saved next to the
project file as <name>.xml.  The run prints the sections written, the
improvement measures with their letters and any message the writer left
in logErrores, validates the file against the official v2.0 schema and
draws the certificate's rating label (A to G bars from the certificate's
own scales, with the building's letter and value for non-renewable
primary energy and for CO2 emissions) to <name>_etiqueta.png."""
import builtins
import logging
import os
import shutil
import types
from xml.etree import ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHARED = os.environ.get("QUIROVA_SHARED", os.path.join(os.path.dirname(ROOT), "shared"))
ESQUEMA = os.path.join(SHARED, "certificate-xml", "DatosEnergeticosDelEdificioSchema20.xsd")

LETRAS = "ABCDEFG"
# Colours of the official label, A (best) to G.
COLORES = ("#00843d", "#4fb848", "#c3d545", "#fff200", "#fdb913", "#f37021", "#ed1c24")
INDICADORES = (
    # (title, rating element, value element, unit)
    (u"Consumo de energía primaria no renovable", "Calificacion/EnergiaPrimariaNoRenovable",
     "Consumo/EnergiaPrimariaNoRenovable/Global", u"kWh/m²·año"),
    (u"Emisiones de dióxido de carbono", "Calificacion/EmisionesCO2", "EmisionesCO2/Global",
     u"kg CO₂/m²·año"),
)


def valida(ruta):
    """(valid, first errors) of the file against the official schema; None
    when the schema or lxml is not available."""
    try:
        from lxml import etree
    except ImportError:
        return None, ["lxml not installed"]
    if not os.path.exists(ESQUEMA):
        return None, ["schema not found: " + ESQUEMA]
    esquema = etree.XMLSchema(etree.parse(ESQUEMA))
    valido = esquema.validate(etree.parse(ruta))
    return valido, [e.message for e in esquema.error_log][:5]


def indicador(raiz, calificacion, valor):
    """Scale limits (A..F), letter and value of one indicator of the
    certificate, or None when the certificate lacks them."""
    escala = raiz.find(calificacion + "/EscalaGlobal")
    letra = raiz.find(calificacion + "/Global")
    numero = raiz.find(valor)
    if escala is None or letra is None or numero is None:
        return None
    limites = [float(escala.find(l).text) for l in LETRAS[:6]]
    return limites, letra.text, float(numero.text)


def dibujaEtiqueta(raiz, destino, titulo):
    """Draws the rating label of a certificate (its XML root) to the PNG
    file ``destino``; returns False when the certificate has no rating."""
    datos = [indicador(raiz, c, v) for _, c, v, _ in INDICADORES]
    if any(d is None for d in datos):
        return False
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib import pyplot

    figura, ejes = pyplot.subplots(1, 2, figsize=(11, 4.6))
    figura.suptitle(titulo, fontsize=13, fontweight="bold")
    for eje, (nombre, _, _, unidad), (limites, letra, valor) in zip(ejes, INDICADORES, datos):
        rangos = ([u"< %.2f" % limites[0]]
                  + [u"%.2f – %.2f" % (a, b) for a, b in zip(limites, limites[1:])]
                  + [u"≥ %.2f" % limites[-1]])
        for i, (l, color, rango) in enumerate(zip(LETRAS, COLORES, rangos)):
            y = 6 - i
            ancho = 0.45 + 0.075 * i
            eje.barh(y, ancho, height=0.8, left=0, color=color, edgecolor="none")
            eje.text(ancho - 0.03, y, l, ha="right", va="center", fontsize=14,
                     fontweight="bold", color="white" if i in (0, 6) else "black")
            eje.text(0.03, y, rango, ha="left", va="center", fontsize=9,
                     color="white" if i in (0, 6) else "black")
            if l == letra:
                eje.annotate(u"%.2f  %s" % (valor, letra), xy=(ancho + 0.02, y),
                             xytext=(1.12, y), ha="center", va="center", fontsize=12,
                             fontweight="bold", color="white",
                             bbox=dict(boxstyle="larrow,pad=0.35", fc="black", ec="black"))
        eje.set_xlim(0, 1.3)
        eje.set_ylim(-0.6, 6.6)
        eje.axis("off")
        eje.set_title(u"%s\n(%s)" % (nombre, unidad), fontsize=10)
    figura.tight_layout()
    figura.savefig(destino, dpi=90)
    pyplot.close(figura)
    return True


def certificado(nombre, carpeta, ei):
    """Writes the certificate of one sample next to its project file and
    checks it; returns what was done."""
    import ejemplos
    from ejemplos import cargaEdificio

    proyecto = os.path.join(carpeta, nombre + ".vok")
    shutil.copyfile(os.path.join(ejemplos.DIRECTORIO_EJEMPLOS, nombre + ".json"), proyecto)
    muestra = cargaEdificio(proyecto)
    xml = ei.emisorInforme(proyecto, muestra.edificio, muestra.datosAdmin,
                           muestra.conjuntosMedidas, muestra.configuracionInforme,
                           "CertificacionNuevo")
    salida = os.path.join(carpeta, nombre + ".xml")
    r = types.SimpleNamespace(proyecto=proyecto, xml=salida, png=None, valido=None,
                              errores=list(xml.logErrores), errores_esquema=[])
    if not os.path.exists(salida):
        return r
    raiz = ElementTree.parse(salida).getroot()
    r.valido, r.errores_esquema = valida(salida)
    png = os.path.join(carpeta, nombre + "_etiqueta.png")
    edificio = raiz.findtext("IdentificacionEdificio/NombreDelEdificio") or nombre
    if dibujaEtiqueta(raiz, png, edificio):
        r.png = png
    r.raiz = raiz
    return r


def muestra_resultado(r):
    print("%s -> %s" % (r.proyecto, os.path.basename(r.xml)))
    raiz = getattr(r, "raiz", None)
    if raiz is None:
        print("  no certificate was saved")
    else:
        print("  sections: " + ", ".join(h.tag for h in raiz))
        generador = raiz.find("InstalacionesTermicas/GeneradoresDeCalefaccion/Generador")
        if generador is not None:
            print("  first heating generator: %s, %s kW, seasonal efficiency %s, %s" % tuple(
                generador.findtext(c) for c in ("Nombre", "PotenciaNominal",
                                                "RendimientoEstacional", "VectorEnergetico")))
        renovables = raiz.find("EnergiasRenovables")
        if renovables is not None:
            print("  renewables save %s kWh/m2 of non-renewable primary energy and %s kg CO2/m2"
                  % (renovables.findtext("ReduccionGlobalEnergiaPrimariaNoRenovable"),
                     renovables.findtext("ReduccionGlobalEmisionesCO2")))
        for calificacion, titulo in (("Calificacion/EnergiaPrimariaNoRenovable", "EP no renov."),
                                     ("Calificacion/EmisionesCO2", "CO2")):
            print("  %-13s %s" % (titulo + ":", raiz.findtext(calificacion + "/Global")))
        for medida in raiz.findall("MedidasDeMejora/Medida"):
            print("  measure %r: cost %s, EP %s (%s, saves %s), CO2 %s (%s)" % (
                medida.findtext("Nombre"), medida.findtext("CosteEstimado"),
                medida.findtext("EnergiaPrimariaNoRenovable/Global"),
                medida.findtext("CalificacionEnergiaPrimariaNoRenovable/Global"),
                medida.findtext("EnergiaPrimariaNoRenovable/GlobalDiferenciaSituacionInicial"),
                medida.findtext("EmisionesCO2/Global"),
                medida.findtext("CalificacionEmisionesCO2/Global")))
    print("  logErrores: %s" % ("none" if not r.errores else ""))
    for mensaje in r.errores:
        print("    - " + mensaje)
    if r.valido is None:
        print("  schema check skipped: %s" % "; ".join(r.errores_esquema))
    else:
        print("  valid against the v2.0 schema: %s" % ("yes" if r.valido else "NO"))
        for error in r.errores_esquema:
            print("    - " + error)
    if r.png:
        print("  rating label: %s" % r.png)


def run(workdir, carpeta=None):
    """Certificates of every sample into ``carpeta`` (default: the folder
    QUIROVA_DEMO_SALIDA names, else <workdir>/proyectos, which goes with
    the work folder); returns one record per sample."""
    from Quirova import emisorInforme as ei
    import ejemplos

    if not hasattr(builtins, "_"):
        builtins._ = lambda texto: texto      # the host's translation function
    # the writer logs each failed section with its traceback; keep the demo short
    logging.disable(logging.WARNING)
    resultados = []
    try:
        if carpeta is None:
            carpeta = (os.environ.get("QUIROVA_DEMO_SALIDA")
                       or os.path.join(workdir, "proyectos"))
        os.makedirs(carpeta, exist_ok=True)
        for nombre in ejemplos.EJEMPLOS:
            r = certificado(nombre, carpeta, ei)
            muestra_resultado(r)
            resultados.append(r)
    finally:
        logging.disable(logging.NOTSET)
    return resultados
