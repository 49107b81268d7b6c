# -*- coding: utf-8 -*-
"""Time per call of the writer's results, rating and improvement-measure
sections (getDemanda, getConsumo, getEmisionesCO2, getNotasCalificacion,
getMedidasMejora) on the sample office building with the host's factor
functions and a document that only counts calls, next to the same work
written in plain Python."""
import os
import sys
import timeit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage")),
                os.path.join(ROOT, "host")]

from Quirova import emisorInforme as ei  # noqa: E402
from ejemplos import cargaEdificio  # noqa: E402
from moduloXML.funcionesXML import calculoDemandaConjunta  # noqa: E402
from Calculos.funcionesCalculo import (coeficienteDePasoEmisiones,  # noqa: E402
                                       coeficienteDePasoEnergiaPrimaria)

VACIO = 99999999.99
NC = "No calificable"


class Cuenta(object):
    """A document that only counts its calls."""

    def __init__(self):
        self.n = 0

    def __getattr__(self, nombre):
        def metodo(**kw):
            self.n += 1
        return metodo


# -- the same work in plain Python ---------------------------------------------

def py_demanda(xml, o):
    for di, r, metodo, ahorro in ((o.datosIniciales, o.datosResultados,
                                   "DemandaEdificioObjeto", True),
                                  (o.datosInicialesEdifRef, o.datosResultadosEdifRef,
                                   "DemandaEdificioDeReferencia", False)):
        if not ahorro and o.programa == "Residencial":
            break
        conjunta = calculoDemandaConjunta(extrapeninsular=di.extrapeninsular,
                                          ddaCal=r.ddaBrutaCal, ddaRef=r.ddaBrutaRef)
        total = r.ddaBrutaCal + r.ddaBrutaRef + r.ddaBrutaACS
        kw = dict(Global="%0.2f" % total, Calefaccion="%0.2f" % r.ddaBrutaCal,
                  Refrigeracion="%0.2f" % r.ddaBrutaRef, ACS="%0.2f" % r.ddaBrutaACS,
                  Conjunta="%0.2f" % conjunta, Calefaccion08=VACIO, Refrigeracion08=VACIO,
                  Conjunta08=VACIO)
        if ahorro:
            kw["Ahorro08"] = VACIO
        getattr(xml, metodo)(**kw)


FILAS = (("GasNatural", u"Gas Natural", None), ("GasoleoC", u"Gasóleo-C", None),
         ("GLP", u"GLP", None), ("Carbon", u"Carbón", None),
         ("BiomasaPellet", u"BiomasaDens", None), ("BiomasaOtros", u"Biomasa/Renovable", None),
         ("ElectricidadPeninsular", u"Electricidad", u"Navarra"),
         ("ElectricidadBaleares", u"Electricidad", u"Illes Balears"),
         ("ElectricidadCanarias", u"Electricidad", u"Las Palmas"),
         ("ElectricidadCeutayMelilla", u"Electricidad", u"Ceuta"),
         ("Biocarburante", u"Biocarburante", None))
FINALES = (("GasNatural", "GasNatural"), (None, "Electricidad"),
           ("BiomasaOtros", "BiomasaNoDens"), ("GasoleoC", "Gasoil"), ("GLP", "GLP"),
           ("Carbon", "Carbon"), ("Biocarburante", "Biocarburante"),
           ("BiomasaPellet", "BiomasaDens"))


def py_consumo(xml, o):
    extra, prov = o.datosIniciales.extrapeninsular, o.datosIniciales.provincia
    xml.ConsumoFactoresdePasoFinalAPrimariaNoRenovable(**dict(
        (k, coeficienteDePasoEnergiaPrimaria(c, p or prov, extra)[2]) for k, c, p in FILAS))
    xml.ConsumoFactoresdePasoFinalAEmisiones(**dict(
        (k, coeficienteDePasoEmisiones(c, p or prov, extra)) for k, c, p in FILAS))
    r = o.datosResultados
    for clave, sufijo in FINALES:
        v = [getattr(r, p + sufijo) for p in ("enFinal_", "enFinalCal_", "enFinalRef_",
                                              "enFinalACS_", "enFinalIlum_")]
        if v[0] < 0:
            v[0] = 0
        t = ["%0.2f" % x for x in v]
        if clave is None:
            if extra == False:  # noqa: E712
                clave = "ElectricidadPeninsular"
            elif prov == "Illes Balears":
                clave = "ElectricidadBaleares"
            elif prov in ("Las Palmas", "Santa Cruz de Tenerife"):
                clave = "ElectricidadCanarias"
            else:
                clave = "ElectricidadCeutayMelilla"
        xml.ConsumoEnergiaFinal(Combustible=clave, Global=t[0], Calefaccion=t[1],
                                Refrigeracion=t[2], ACS=t[3], Iluminacion=t[4])
    xml.ConsumoEnergiaPrimariaNoRenovable(
        Global="%0.2f" % r.enPrimNoRenMostrar, Calefaccion="%0.2f" % r.enPrimNoRenCal,
        Refrigeracion="%0.2f" % r.enPrimNoRenRef, ACS="%0.2f" % r.enPrimNoRenACS,
        Iluminacion="%0.2f" % r.enPrimNoRenIlum)


def py_emisiones(xml, o):
    r = o.datosResultados
    e = r.emisiones_Electricidad
    otras = r.emisiones - e
    te, to = e * o.datosIniciales.area, otras * o.datosIniciales.area
    e, te, otras, to = [0.0 if x < 0.0 else x for x in (e, te, otras, to)]
    xml.EmisionesCO2(Global="%0.2f" % r.emisionesMostrar, Calefaccion="%0.2f" % r.emisionesCal,
                     Refrigeracion="%0.2f" % r.emisionesRef, ACS="%0.2f" % r.emisionesACS,
                     Iluminacion="%0.2f" % r.emisionesIlum, ConsumoElectrico="%0.2f" % e,
                     ConsumoOtros="%0.2f" % otras, TotalConsumoElectrico="%0.2f" % te,
                     TotalConsumoOtros="%0.2f" % to)


def _escala(o, prefijo):
    return dict((letra, "%0.2f" % getattr(o.datosResultados, prefijo + "_limite" + lim))
                for letra, lim in zip("ABCDEF", ("AB", "BC", "CD", "DE", "EF", "FG")))


def py_notas(xml, o):
    r = o.datosResultados
    if r.ddaBrutaCal_nota != NC:
        xml.CalificacionDemanda(Calefaccion=r.ddaBrutaCal_nota)
    if r.ddaBrutaRef_nota != NC:
        xml.CalificacionDemanda(Refrigeracion=r.ddaBrutaRef_nota)
    if r.ddaBrutaCal_nota == NC and r.ddaBrutaRef_nota == NC:
        xml.CalificacionDemanda()
    if r.ddaBrutaCal_nota != NC:
        xml.EscalaDemandaCalefaccion(**_escala(o, "ddaBrutaCal"))
    if r.ddaBrutaRef_nota != NC:
        xml.EscalaDemandaRefrigeracion(**_escala(o, "ddaBrutaRef"))
    for metodo, p, orden, escala in (
            ("CalificacionEnergiaPrimariaNoRenovable", "enPrimNoRen",
             ("Cal", "Ref", "ACS", "Ilum"), "EscalaEnPrimNoRen"),
            ("CalificacionEmisionesCO2", "emisiones", ("Cal", "Ref", "Ilum", "ACS"),
             "EscalaEmisiones")):
        claves = {"Cal": "Calefaccion", "Ref": "Refrigeracion", "ACS": "ACS",
                  "Ilum": "Iluminacion"}
        for s in orden:
            if s == "Ilum" and o.programa == "Residencial":
                continue
            if getattr(r, p + s + "_nota") != NC:
                getattr(xml, metodo)(**{claves[s]: getattr(r, p + s + "_nota")})
        glob = getattr(r, p + "_nota")
        getattr(xml, metodo)(Global=glob if glob != NC else "A")
        getattr(xml, escala)(**_escala(o, p))


def _letras(n, p, terciario):
    d = {}
    for clave, s in (("Calefaccion", "Cal"), ("Refrigeracion", "Ref"), ("ACS", "ACS"),
                     ("Iluminacion", "Ilum")):
        if s == "Ilum" and not terciario:
            continue
        if getattr(n, p + s + "_nota") != NC:
            d[clave] = getattr(n, p + s + "_nota")
    g = getattr(n, p + "_nota")
    d["Global"] = g if g != NC else "A"
    return d


def py_medidas(xml, conjuntos, o):
    r0 = o.datosResultados
    for c in conjuntos:
        n = c.datosNuevoEdificio.datosResultados
        gn = n.ddaBrutaCal + n.ddaBrutaRef + n.ddaBrutaACS
        g0 = r0.ddaBrutaCal + r0.ddaBrutaRef + r0.ddaBrutaACS
        cal = {}
        if n.ddaBrutaCal_nota != NC:
            cal["Calefaccion"] = n.ddaBrutaCal_nota
        if n.ddaBrutaRef_nota != NC:
            cal["Refrigeracion"] = n.ddaBrutaRef_nota
        terciario = c.datosNuevoEdificio.programa != "Residencial"
        f = "%0.2f"
        xml.MedidaDeMejora(
            Nombre=c.nombre, Descripcion=c.caracteristicas,
            CosteEstimado=c.calculoInversionInicial(), OtrosDatos=c.otrosDatos,
            Demanda={"Global": f % gn, "GlobalDiferenciaSituacionInicial": f % (g0 - gn),
                     "Calefaccion": f % n.ddaBrutaCal, "Refrigeracion": f % n.ddaBrutaRef},
            CalificacionDemanda=cal,
            EnergiaFinal={"Global": f % n.enFinalMostrar, "Calefaccion": f % n.enFinalCal,
                          "Refrigeracion": f % n.enFinalRef, "ACS": f % n.enFinalACS,
                          "Iluminacion": f % n.enFinalIlum},
            EnergiaPrimariaNoRenovable={
                "Global": f % n.enPrimNoRenMostrar,
                "GlobalDiferenciaSituacionInicial": f % (r0.enPrimNoRenMostrar
                                                         - n.enPrimNoRenMostrar),
                "Calefaccion": f % n.enPrimNoRenCal, "Refrigeracion": f % n.enPrimNoRenRef,
                "ACS": f % n.enPrimNoRenACS, "Iluminacion": f % n.enPrimNoRenIlum},
            CalificacionEnergiaPrimariaNoRenovable=_letras(n, "enPrimNoRen", terciario),
            EmisionesCO2={
                "Global": f % n.emisionesMostrar,
                "GlobalDiferenciaSituacionInicial": f % (r0.emisionesMostrar
                                                         - n.emisionesMostrar),
                "Calefaccion": f % n.emisionesCal, "Refrigeracion": f % n.emisionesRef,
                "ACS": f % n.emisionesACS, "Iluminacion": f % n.emisionesIlum},
            CalificacionEmisionesCO2=_letras(n, "emisiones", terciario))


def per_call(f):
    timer = timeit.Timer(f)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=5, number=number)) / number


def main():
    muestra = cargaEdificio("edificio_terciario")
    o, conjuntos = muestra.edificio, muestra.conjuntosMedidas
    casos = [
        ("getDemanda", lambda x: ei.getDemanda(x, o), lambda x: py_demanda(x, o)),
        ("getConsumo", lambda x: ei.getConsumo(x, o), lambda x: py_consumo(x, o)),
        ("getEmisionesCO2", lambda x: ei.getEmisionesCO2(x, o), lambda x: py_emisiones(x, o)),
        ("getNotasCalificacion", lambda x: ei.getNotasCalificacion(x, o),
         lambda x: py_notas(x, o)),
        ("getMedidasMejora (3 sets)", lambda x: ei.getMedidasMejora(x, conjuntos, o),
         lambda x: py_medidas(x, conjuntos, o)),
    ]
    print("emisorInforme results sections, time per call (office building sample)")
    print("  %-28s %12s %12s %8s" % ("", "module", "plain Python", "ratio"))
    for nombre, modulo, python in casos:
        a, b = Cuenta(), Cuenta()
        modulo(a)
        python(b)
        assert a.n == b.n, (nombre, a.n, b.n)
        tm = per_call(lambda: modulo(Cuenta()))
        tp = per_call(lambda: python(Cuenta()))
        print("  %-28s %9.1f us %9.1f us %8.2f" % (nombre, tm * 1e6, tp * 1e6, tm / tp))


if __name__ == "__main__":
    main()
