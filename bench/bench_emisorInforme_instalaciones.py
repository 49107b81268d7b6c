# -*- coding: utf-8 -*-
"""Time per call of the writer's installation, lighting, operating-conditions
and contribution sections, on the office sample of the stand-in host with a
document that only records, against a plain-Python version of the same
sections (the baseline the writer must not be slower than)."""
import copy
import os
import sys
import time
import timeit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage")),
                os.path.join(ROOT, "host")]

from Calculos import listadosWeb  # noqa: E402
from datosEdificio import datosEdificioGlobales, datosEdificioResultados  # noqa: E402
from ejemplos import cargaEdificio  # noqa: E402
from moduloXML.funcionesXML import getValorVariable  # noqa: E402
from Quirova import emisorInforme as ei  # noqa: E402

VACIO = 99999999.99


class Documento(object):
    def __init__(self):
        self.llamadas = []

    def __getattr__(self, nombre):
        return lambda **kw: self.llamadas.append((nombre, kw))


# -- the same sections in plain Python ------------------------------------------------------

COMBUSTIBLES = {u"Gas Natural": "GasNatural", u"Gasóleo-C": "GasoleoC", u"GLP": "GLP",
                u"Carbón": "Carbon", u"BiomasaDens": "BiomasaPellet",
                u"Biomasa/Renovable": "BiomasaOtros", u"Biocarburante": "Biocarburante"}
PERFILES = dict((u"Intensidad %s - %s" % (n, h), u"noresidencial-%s-%s" % (h, n.lower()))
                for n in ("Baja", "Media", "Alta") for h in ("8h", "12h", "16h", "24h"))


def modo(texto):
    return "Usuario" if "Conocid" in texto else "Estimado" if "Estim" in texto else "PorDefecto"


def generadores(xml, obj):
    di = obj.datosIniciales
    if di.calefaccion.listado == [] and di.refrigeracion.listado == [] and di.ACS.listado == []:
        xml.datosInstalacionesTermicas()
        return
    for lista, contador in ((di.calefaccion.listado, 1), (di.refrigeracion.listado, 2),
                            (di.ACS.listado, 0)):
        for i in lista:
            if i.combustible == u"Electricidad":
                if di.extrapeninsular == False:  # noqa: E712
                    vector = u"ElectricidadPeninsular"
                elif di.provincia == "Illes Balears":
                    vector = u"ElectricidadBaleares"
                elif di.provincia in ("Las Palmas", "Santa Cruz de Tenerife"):
                    vector = u"ElectricidadCanarias"
                else:
                    vector = u"ElectricidadCeutayMelilla"
            else:
                vector = COMBUSTIBLES[i.combustible]
            try:
                potencia = VACIO if i.potencia == "" else "%0.2f" % float(i.potencia)
            except Exception:
                potencia = VACIO
            try:
                nominal = (VACIO if i.rendimientoNominal == ""
                           else "%0.2f" % (float(i.rendimientoNominal) / 100))
            except Exception:
                nominal = VACIO
            metodo = {0: xml.InstalacionACS, 1: xml.GeneradorDeCalefaccion,
                      2: xml.GeneradorDeRefrigeracion}[contador]
            metodo(Nombre=i.nombre, Tipo=i.generador, PotenciaNominal=potencia,
                   RendimientoNominal=nominal,
                   RendimientoEstacional="%0.2f" % (i.rendimiento / 100.0),
                   VectorEnergetico=vector, ModoDeObtencion=modo(i.modoObtencion))


def torres_ventiladores_bombas(xml, di):
    for t in di.sistemasTorresRefrigeracion:
        xml.TorreRefrigeracion(Nombre=t[0],
                               Tipo=listadosWeb.listadoOpcionesTorreDeRefrigeracion[t[3]][0],
                               ServicioAsociado=u"Refrigeración",
                               ConsumoDeEnergia="%0.2f" % float(t[2]))
    for r in di.sistemasVentiladores + di.sistemasBombas:
        if r[1] == "ventiladores":
            tipo = listadosWeb.listadoOpcionesVentiladores[r[3]][0]
            servicio = listadosWeb.listadoOpcionesServicioVentiladores[r[12]][0]
        else:
            tipo = listadosWeb.listadoOpcionesBombas[r[3]][0]
            servicio = listadosWeb.listadoOpcionesServicioBombas[r[12]][0]
        xml.VentilacionYBombeo(Nombre=r[0], Tipo=tipo, ServicioAsociado=servicio,
                               ConsumoDeEnergia="%0.2f" % float(r[2]))


def iluminacion_y_condiciones(xml, obj):
    di = obj.datosIniciales
    total = 0.0
    for s in di.sistemasIluminacion:
        total += float(s[2])
    xml.PotenciaTotalInstaladaIluminacion(PotenciaTotalInstalada="%0.2f" % (total / di.area))
    for s in di.sistemasIluminacion:
        xml.InstalacionIluminacion(Nombre=s[0], PotenciaInstalada="%0.2f" % float(s[2]),
                                   VEEI="%0.2f" % float(s[3]),
                                   IluminanciaMedia="%0.2f" % float(s[9][1]),
                                   ModoDeObtencion=modo(s[8]))
    perfil = PERFILES[di.tipoEdificio]
    suma = 0.0
    for z in obj.subgrupos:
        xml.CondicionesFuncionamientoyOcupacion(
            Nombre=z.nombre, Superficie="%0.2f" % float(z.superficie),
            NivelDeAcondicionamiento="Acondicionado", PerfilDeUso=perfil)
        suma += float(z.superficie)
    if suma < di.area:
        xml.CondicionesFuncionamientoyOcupacion(
            Nombre="Edificio Objeto", Superficie="%0.2f" % (di.area - suma),
            NivelDeAcondicionamiento="Acondicionado", PerfilDeUso=perfil)


def contribuciones(xml, lista, obj):
    if lista.listado:
        c = copy.deepcopy(obj)
        c.datosIniciales.sistemasContribuciones = []
        c.datosIniciales.contribuciones = c.datosIniciales.getListadoContribuciones()
        if obj.programa != "Residencial":
            c.recargarBD(datosIniciales=c.datosIniciales)
        c.datosGlobales = datosEdificioGlobales(c, datosIniciales=c.datosIniciales)
        c.datosResultados = datosEdificioResultados(c, datosIniciales=c.datosIniciales,
                                                    datosGlobales=c.datosGlobales)
        xml.EnergiaRenovable(
            ReduccionGlobalEnergiaPrimariaNoRenovable="%0.2f" % (
                c.datosResultados.enPrimNoRenMostrar - obj.datosResultados.enPrimNoRenMostrar),
            ReduccionGlobalEmisionesCO2="%0.2f" % (
                c.datosResultados.emisionesMostrar - obj.datosResultados.emisionesMostrar))
    for s in lista.listado:
        v = [getValorVariable(variable=getattr(s, n)) for n in ("porcACS", "porcCal", "porcRef")]
        if v[0] > 0.0 or v[1] > 0.0 or v[2] > 0.0:
            xml.EnergiaRenovableTermica(Nombre=s.nombre, ConsumoFinalCalefaccion="%0.2f" % v[1],
                                        ConsumoFinalRefrigeracion="%0.2f" % v[2],
                                        ConsumoFinalACS="%0.2f" % v[0],
                                        DemandaACS="%0.2f" % v[0])
        w = [getValorVariable(variable=getattr(s, n)) for n in (
            "calorRecupACS", "calorRecupCal", "calorRecupRef", "electricidadGen", "enConsum")]
        if any(x > 0.0 for x in w):
            xml.EnergiaRenovableElectrica(Nombre=s.nombre,
                                          EnergiaGeneradaAutoconsumida="%0.2f" % w[3])


# -- timing -------------------------------------------------------------------------------

def per_call(fn):
    timer = timeit.Timer(fn, timer=time.process_time)   # CPU time: the machine may be shared
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=5, number=number)) / number


def main():
    e = cargaEdificio("edificio_terciario").edificio
    di = e.datosIniciales
    casos = [
        ("thermal generators (6)", lambda: ei.getGeneradores(Documento(), e),
         lambda: generadores(Documento(), e)),
        ("towers, fans and pumps (5)",
         lambda: (ei.getTorresRefrigeracion(Documento(), di.sistemasTorresRefrigeracion),
                  ei.getVentiladoresyBombas(Documento(), di.sistemasVentiladores,
                                            di.sistemasBombas)),
         lambda: torres_ventiladores_bombas(Documento(), di)),
        ("lighting and operating conditions",
         lambda: (ei.getInstalacionesIluminacion(Documento(), e),
                  ei.getCondicionesFuncionamientoyOcupacion(Documento(), e)),
         lambda: iluminacion_y_condiciones(Documento(), e)),
        ("energy contributions (copy + recalculation)",
         lambda: ei.getContribucionesEnergeticas(Documento(), di.contribuciones, e),
         lambda: contribuciones(Documento(), di.contribuciones, e)),
    ]
    print("emisorInforme installation sections, time per call (office sample)")
    print("  %-44s %12s %12s" % ("", "writer", "plain Python"))
    for nombre, escritor, python in casos:
        print("  %-44s %9.1f us %9.1f us" % (nombre, per_call(escritor) * 1e6,
                                              per_call(python) * 1e6))


if __name__ == "__main__":
    main()
