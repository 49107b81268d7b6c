# -*- coding: utf-8 -*-
"""Certificate XML: each sample's certificate, its schema and registry viewer's checks, rating label.

For each sample project of the stand-in host the run puts the project file
(<name>.vok) into the work folder, loads the building from it and calls
emisorInforme as the host does: the certificate is saved next to the
project file as <name>.xml.  The run prints the sections written, the
improvement measures with their letters and any message the writer left
in logErrores, validates the file against the official v2.0 schema,
checks it as a registry's viewer would (revisaCertificado: spaces,
surfaces, energy against the conversion factors, ratings against their
scales, no empty-value sentinel where the building has the value) and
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


# -- what a registry's viewer checks -------------------------------------------------------

VALOR_VACIO = 99999999.99            # the writer's empty-value sentinel
# Elements that carry the sentinel in every certificate of this writer: the
# host keeps no number of floors and no demand of the 2008 rules.
SIN_VALOR_EN_EL_ANFITRION = frozenset([
    "DatosGeneralesyGeometria/NumeroDePlantasSobreRasante",
    "DatosGeneralesyGeometria/NumeroDePlantasBajoRasante",
] + ["Demanda/%s/%s" % (edificio, campo)
     for edificio in ("EdificioObjeto", "EdificioDeReferencia")
     for campo in ("Calefaccion08", "Refrigeracion08", "Conjunta08", "Ahorro08")])
SERVICIOS = ("Global", "Calefaccion", "Refrigeracion", "ACS", "Iluminacion")
# (rating, its scale, the value rated), paths from the root; a measure is
# rated on the building's scales.
CALIFICACIONES = (
    ("Calificacion/EnergiaPrimariaNoRenovable/Global",
     "Calificacion/EnergiaPrimariaNoRenovable/EscalaGlobal",
     "Consumo/EnergiaPrimariaNoRenovable/Global"),
    ("Calificacion/EmisionesCO2/Global", "Calificacion/EmisionesCO2/EscalaGlobal",
     "EmisionesCO2/Global"),
    ("Calificacion/Demanda/Calefaccion", "Calificacion/Demanda/EscalaCalefaccion",
     "Demanda/EdificioObjeto/Calefaccion"),
    ("Calificacion/Demanda/Refrigeracion", "Calificacion/Demanda/EscalaRefrigeracion",
     "Demanda/EdificioObjeto/Refrigeracion"),
)
CALIFICACIONES_MEDIDA = (
    ("CalificacionEnergiaPrimariaNoRenovable/Global",
     "Calificacion/EnergiaPrimariaNoRenovable/EscalaGlobal", "EnergiaPrimariaNoRenovable/Global"),
    ("CalificacionEmisionesCO2/Global", "Calificacion/EmisionesCO2/EscalaGlobal",
     "EmisionesCO2/Global"),
    ("CalificacionDemanda/Calefaccion", "Calificacion/Demanda/EscalaCalefaccion",
     "Demanda/Calefaccion"),
    ("CalificacionDemanda/Refrigeracion", "Calificacion/Demanda/EscalaRefrigeracion",
     "Demanda/Refrigeracion"),
)
REDONDEO = 0.005                     # half a unit of the two-decimal texts


def _numero(elemento):
    try:
        return float(elemento.text)
    except (AttributeError, TypeError, ValueError):
        return None


def _ruta(elemento):
    partes = []
    while elemento.getparent() is not None:
        partes.append(elemento.tag)
        elemento = elemento.getparent()
    return "/".join(reversed(partes))


def _letra(valor, limites):
    for letra, limite in zip(LETRAS, limites):
        if valor < limite:
            return letra
    return "G"


def revisaCertificado(ruta):
    """Checks the certificate file ``ruta`` as a registry's viewer does,
    reading nothing but the file:

    * every lit space (InstalacionesIluminacion/Espacio) is a space of the
      building (CondicionesFuncionamientoyOcupacion/Espacio), by name;
    * the spaces' surfaces add up to no more than the habitable surface;
    * the final energy of every vector times its conversion factors gives
      the non-renewable primary energy and the emissions of every service,
      the electricity's share of the emissions and their yearly totals,
      within the rounding of the two-decimal texts;
    * every rating that has a scale (the building's and the improvement
      measures') is a letter A to G of six increasing limits, the letter of
      its value;
    * the empty-value sentinel stands only where the host keeps no value.

    Returns a namespace with ``hallazgos`` (one text per fault, empty for a
    certificate that passes) and the counts of what was checked; None when
    lxml is not available."""
    try:
        from lxml import etree
    except ImportError:
        return None
    raiz = etree.parse(ruta).getroot()
    hallazgos = []

    # spaces
    espacios = raiz.findall("CondicionesFuncionamientoyOcupacion/Espacio")
    nombres = set(e.findtext("Nombre") for e in espacios)
    iluminados = raiz.findall("InstalacionesIluminacion/Espacio")
    for e in iluminados:
        if e.findtext("Nombre") not in nombres:
            hallazgos.append(u"lit space %r is not a space of the building" % e.findtext("Nombre"))
    superficies = [_numero(e.find("Superficie")) for e in espacios]
    habitable = _numero(raiz.find("DatosGeneralesyGeometria/SuperficieHabitable"))
    if None in superficies or habitable is None:
        hallazgos.append(u"a space or the building has no surface")
    elif sum(superficies) > habitable + REDONDEO * (len(superficies) + 1):
        hallazgos.append(u"the spaces add up to %.2f m2, more than the habitable %.2f m2"
                         % (sum(superficies), habitable))

    # energy: final by vector times the factors
    vectores = raiz.findall("Consumo/EnergiaFinalVectores/*")

    def factor(tipo, vector):
        return _numero(raiz.find("Consumo/FactoresdePaso/%s/%s" % (tipo, vector)))

    for destino, factores in (("Consumo/EnergiaPrimariaNoRenovable", "FinalAPrimariaNoRenovable"),
                              ("EmisionesCO2", "FinalAEmisiones")):
        for servicio in SERVICIOS:
            total = tolerancia = 0.0
            for v in vectores:
                final = _numero(v.find(servicio))
                if final is None or final == 0.0:
                    continue
                f = factor(factores, v.tag)
                if f is None:
                    hallazgos.append(u"no %s factor of %s" % (factores, v.tag))
                    continue
                total += final * f
                tolerancia += REDONDEO * abs(f)
            escrito = _numero(raiz.find("%s/%s" % (destino, servicio)))
            if escrito is None:
                if total > tolerancia + REDONDEO:
                    hallazgos.append(u"%s/%s is missing" % (destino, servicio))
            elif abs(escrito - total) > tolerancia + REDONDEO + 1e-9:
                hallazgos.append(u"%s/%s is %.2f, the final energy by vector gives %.2f"
                                 % (destino, servicio, escrito, total))
    electricas = [v for v in vectores if v.tag.startswith("Electricidad")]
    electrico = sum((_numero(v.find("Global")) or 0.0) * (factor("FinalAEmisiones", v.tag) or 0.0)
                    for v in electricas)
    tolerancia = REDONDEO * (1 + sum(abs(factor("FinalAEmisiones", v.tag) or 0.0)
                                     for v in electricas))
    emisiones = dict((c, _numero(raiz.find("EmisionesCO2/" + c))) for c in (
        "Global", "ConsumoElectrico", "ConsumoOtros", "TotalConsumoElectrico",
        "TotalConsumoOtros"))
    if emisiones["ConsumoElectrico"] is not None:
        if abs(emisiones["ConsumoElectrico"] - electrico) > tolerancia + 1e-9:
            hallazgos.append(u"EmisionesCO2/ConsumoElectrico is %.2f, the electricity gives %.2f"
                             % (emisiones["ConsumoElectrico"], electrico))
        if emisiones["Global"] is not None and emisiones["ConsumoOtros"] is not None and abs(
                emisiones["ConsumoElectrico"] + emisiones["ConsumoOtros"]
                - emisiones["Global"]) > 3 * REDONDEO + 1e-9:
            hallazgos.append(u"EmisionesCO2: electricity and other vectors do not add up to "
                             u"the global emissions")
    for parte in ("Electrico", "Otros"):
        porM2, total = emisiones["Consumo" + parte], emisiones["TotalConsumo" + parte]
        if None not in (porM2, total, habitable) and abs(porM2 * habitable - total) > \
                REDONDEO * (habitable + 1) + 1e-9:
            hallazgos.append(u"EmisionesCO2/TotalConsumo%s is %.2f, %.2f kg/m2 over %.2f m2 "
                             u"give %.2f" % (parte, total, porM2, habitable, porM2 * habitable))

    # ratings within their scales
    calificaciones = 0
    casos = [(raiz, c) for c in CALIFICACIONES] + [
        (m, c) for m in raiz.findall("MedidasDeMejora/Medida") for c in CALIFICACIONES_MEDIDA]
    for base, (letraRuta, escalaRuta, valorRuta) in casos:
        letra = base.find(letraRuta)
        if letra is None:
            continue
        calificaciones += 1
        donde = _ruta(letra)
        escala = raiz.find(escalaRuta)
        valor = _numero(base.find(valorRuta))
        if letra.text not in LETRAS:
            hallazgos.append(u"%s is %r, not a letter A to G" % (donde, letra.text))
            continue
        if escala is None:
            hallazgos.append(u"%s has no scale" % donde)
            continue
        limites = [_numero(escala.find(l)) for l in LETRAS[:6]]
        if None in limites or any(a >= b for a, b in zip(limites, limites[1:])):
            hallazgos.append(u"%s: the limits A to F do not increase" % _ruta(escala))
            continue
        if valor is None:
            hallazgos.append(u"%s has no value" % donde)
            continue
        # the value was rated before its rounding to two decimals
        posibles = LETRAS[LETRAS.index(_letra(valor - REDONDEO, limites)):
                          LETRAS.index(_letra(valor + REDONDEO, limites)) + 1]
        if letra.text not in posibles:
            hallazgos.append(u"%s is %s, but %.2f is %s on its scale"
                             % (donde, letra.text, valor, _letra(valor, limites)))

    # the sentinel
    for elemento in raiz.iter():
        # the float, or the integer part of it where the element is an integer
        if len(elemento) == 0 and (_numero(elemento) == VALOR_VACIO
                                   or (elemento.text or "").strip() == "99999999"):
            if _ruta(elemento) not in SIN_VALOR_EN_EL_ANFITRION:
                hallazgos.append(u"%s holds the empty-value sentinel" % _ruta(elemento))
    return types.SimpleNamespace(hallazgos=hallazgos, espacios=len(espacios),
                                 iluminados=len(iluminados), vectores=len(vectores),
                                 calificaciones=calificaciones)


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
                              errores=list(xml.logErrores), errores_esquema=[], revision=None)
    if not os.path.exists(salida):
        return r
    raiz = ElementTree.parse(salida).getroot()
    r.valido, r.errores_esquema = valida(salida)
    r.revision = revisaCertificado(salida)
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
    revision = getattr(r, "revision", None)
    if revision is None:
        print("  registry viewer's check skipped: lxml not installed")
    else:
        print("  registry viewer's check (%d lit spaces among %d spaces, %d energy vectors, "
              "%d ratings): %s" % (revision.iluminados, revision.espacios, revision.vectores,
                                   revision.calificaciones,
                                   "passed" if not revision.hallazgos else "FAILED"))
        for hallazgo in revision.hallazgos:
            print("    - " + hallazgo)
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
