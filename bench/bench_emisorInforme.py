# -*- coding: utf-8 -*-
"""The certificate writer against a plain-Python writer making the same
document calls (the baseline), on a large building.

The baseline below is the module's own algorithm written in plain Python,
on host objects, builder for builder and name for name, so that the two
times compare the same work.  (tests/python/test_host_writer.py has another
plain-Python writer, for another job: it derives each certificate from the
sample data, independently of the module, for the differential test.  The
two share what is not their algorithm: tests/python/certificado_comun.py.)

The building has 10 000 opaque
elements, 2 000 openings and 500 thermal bridges, 300 generators, 100
cooling towers, 500 fans and pumps, 500 lighting systems and 500 zones,
written into a document whose methods do nothing, so only the writer's own
work is timed.

Timed: each envelope and installation builder, then the whole driver `emisorInforme` (every
step; a section whose builder the module does not have yet fails under
its guard on both sides alike, with logging switched off).  Before timing,
both writers fill a recording document and their calls are compared, so
the two do the same work.  The module should take at most as long as the
baseline (ratio <= 1.00).

Runs on CPython 2.7 as well as 3; on 2.7 the baseline is that
interpreter's plain Python, and the calls of the two writers are compared
by value (a byte text and a Unicode text of the same ASCII characters are
equal there)."""
from __future__ import print_function

import copy
import logging
import os
import sys
import timeit

try:
    import builtins
except ImportError:  # CPython 2
    import __builtin__ as builtins

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "host"))
sys.path.insert(0, os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage")))
sys.path.insert(0, os.path.join(ROOT, "tests", "python"))

from Calculos import listadosWeb  # noqa: E402
from certificado_comun import DOS_DECIMALES as F2  # noqa: E402  ("%0.2f")
from certificado_comun import (FACTORES, FINALES, HOY, LIMITES, METODOS,  # noqa: E402
                               NO_CALIFICABLE, TIPO_CERRAMIENTO, VACIO, VECTORES,
                               porcentaje_entero)
from Calculos.coeficientesZona import getFechaActualConFormatoAdecuado  # noqa: E402
from Calculos.funcionesCalculo import (coeficienteDePasoEmisiones,  # noqa: E402
                                       coeficienteDePasoEnergiaPrimaria)
from Calculos.listados import Localizacion, programaVersion  # noqa: E402
from datosEdificio import datosEdificioGlobales, datosEdificioResultados  # noqa: E402
from ejemplos import cargaEdificio  # noqa: E402
from modeloEdificio import Cerramiento, Hueco, Subgrupo  # noqa: E402
from moduloXML.funcionesXML import (calculoCompacidad,  # noqa: E402
                                    calculoDemandaConjunta,
                                    calculoPorcentajeCubiertoInstalacion,
                                    calculoSuperficieAcristalada,
                                    calculoVolumenEspacioHabitable, getValorVariable)

from Quirova import emisorInforme as modulo  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402  (processor time and autorange on both interpreters)

N_OPACOS, N_HUECOS, N_PUENTES = 10000, 2000, 500
# Generators per service, cooling towers, fans and pumps, lighting systems, zones.
N_GENERADORES, N_TORRES, N_VENTILACION, N_ILUMINACION, N_ZONAS = 100, 100, 500, 500, 500


# The section builders, in certificate order.
BUILDERS = (
    "getDatosDelCertificador", "getIdentificacionEdificio", "getDatosGeneralesYGeometria",
    "getCerramientosOpacos", "getHuecosyLucernarios", "getPuentesTermicos", "getGeneradores",
    "getGeneradoreTermicos", "getTorresRefrigeracion", "getVentiladoresyBombas",
    "getInstalacionesIluminacion", "getCondicionesFuncionamientoyOcupacion",
    "getContribucionesEnergeticas", "getDemanda", "getConsumo", "getEmisionesCO2",
    "getNotasCalificacion", "getMedidasMejora", "getPruebasComprobacionesInspecciones",
    "getDatosPersonalizados")


def _nada(self, **kw):
    pass


def _anota(nombre):
    def metodo(self, **kw):
        self.llamadas.append((nombre, kw))
    return metodo


class Nada(object):
    """A document whose methods do nothing."""

    def __init__(self, encoding=None):
        self.logErrores = []

    def grabaArchivo(self, filename):
        pass


class Anota(Nada):
    """A document that records its calls (for the sameness check)."""

    def __init__(self, encoding=None):
        Nada.__init__(self, encoding)
        self.llamadas = []


for _m in METODOS:
    setattr(Nada, _m, _nada)
    setattr(Anota, _m, _anota(_m))


# ---------------------------------------------------------------------------
# BASELINE: the same writer in plain Python (not the add-on), down to
# END OF BASELINE.

# The module's values, under the module's names.
valorVacio = VACIO
DirectorioDoc = "/tmp"
diccTipoCerramiento = TIPO_CERRAMIENTO
ArchivoXML = Nada


def getModoObtencion(modoObtencionVOKA=""):
    if "Conocid" in modoObtencionVOKA:
        return "Usuario"
    if "Estim" in modoObtencionVOKA:
        return "Estimado"
    return "PorDefecto"


try:
    _UNICODE = unicode  # noqa: F821  (CPython 2)
except NameError:
    _UNICODE = str


def _texto(v):
    if isinstance(v, _UNICODE):
        return v
    return v.decode("cp1252") if isinstance(v, bytes) else str(v)


def _fecha(partes):
    d, m, a = partes
    return u"%s/%s/%s" % (_texto(d), _texto(m), _texto(a))


# The generation and visit dates are joined as plain text: on CPython 2 a
# text part is kept as it is and any other part becomes byte text, so the
# date is byte text unless a part is Unicode.
if _UNICODE is str:
    _texto_plano = _texto
else:
    def _texto_plano(v):
        return v if isinstance(v, basestring) else str(v)  # noqa: F821  (CPython 2)


def _fecha_plana(partes):
    d, m, a = partes
    return "/".join((_texto_plano(d), _texto_plano(m), _texto_plano(a)))


def getDatosDelCertificador(xml, datosAdmin=[], fechaElaboracionCertificado=""):
    loc = Localizacion()
    xml.DatosDelCertificador(
        NombreyApellidos=datosAdmin[11], NIF=datosAdmin[19], RazonSocial=datosAdmin[10],
        NIFEntidad=datosAdmin[20], Domicilio=datosAdmin[21], Municipio=datosAdmin[23],
        CodigoPostal=datosAdmin[24], Provincia=datosAdmin[22],
        ComunidadAutonoma=loc.getCCAA(datosAdmin[22]), Email=datosAdmin[13],
        Telefono=datosAdmin[12], Titulacion=datosAdmin[25], Fecha=fechaElaboracionCertificado)


def getIdentificacionEdificio(xml, objEdificio=None, datosAdmin=[],
                              tipoProcedimiento="CertificacionExistente"):
    loc = Localizacion()
    municipio = datosAdmin[2]
    if municipio == "Otro":
        municipio = datosAdmin[4]
    di = objEdificio.datosIniciales
    if objEdificio.programa == "Residencial":
        tipo = {"Unifamiliar": "ViviendaUnifamiliar",
                "Bloque de Viviendas": "BloqueDeViviendaCompleto"}.get(
                    di.tipoEdificio, "ViviendaIndividualEnBloque")
    elif di.tipoUsoTerciario == "Edificio completo":
        tipo = "EdificioUsoTerciario"
    else:
        tipo = "LocalUsoTerciario"
    di = objEdificio.datosIniciales
    xml.IdentificacionEdificio(
        NombreDelEdificio=datosAdmin[0], Direccion=datosAdmin[1], Municipio=municipio,
        CodigoPostal=datosAdmin[14], Provincia=datosAdmin[3],
        ComunidadAutonoma=loc.getCCAA(datosAdmin[3]), ZonaClimatica=di.zonaHE1,
        AnoConstruccion=di.annoConstruccion, ReferenciaCatastral=datosAdmin[15],
        TipoDeEdificio=tipo, NormativaVigente=di.normativaVigente,
        Procedimiento=_texto(programaVersion), AlcanceInformacionXML=tipoProcedimiento)


def getDatosGeneralesYGeometria(xml, objEdificio):
    di = objEdificio.datosIniciales
    vol = calculoVolumenEspacioHabitable(superficie=di.area, altura=di.altura)
    cal = calculoPorcentajeCubiertoInstalacion(listadoInstalaciones=di.calefaccion,
                                               superficie=di.area)
    ref = calculoPorcentajeCubiertoInstalacion(listadoInstalaciones=di.refrigeracion,
                                               superficie=di.area)
    comp = calculoCompacidad(listadoCerramientos=di.listadoCerramientos,
                             volumenEspacioHabitable=vol)
    campos = dict(
        NumeroDePlantasSobreRasante="%s" % valorVacio, NumeroDePlantasBajoRasante=int(valorVacio),
        SuperficieHabitable=F2 % di.area, VolumenEspacioHabitable=F2 % vol,
        Compacidad=F2 % comp, PorcentajeSuperficieHabitableCalefactada=porcentaje_entero(cal),
        PorcentajeSuperficieHabitableRefrigerada=porcentaje_entero(ref), Imagen=di.imagen,
        Plano=di.plano,
        DensidadFuentesInternas=F2 % di.cargasInternas)
    if objEdificio.programa == "Residencial":
        campos["VentilacionUsoResidencial"] = di.tasaVentilacion
    campos["VentilacionTotal"] = F2 % (objEdificio.datosGlobales.renh / di.altura)
    campos["DemandaDiariaACS"] = F2 % di.Q_ACS
    xml.DatosGeneralesyGeometria(**campos)
    pct = [calculoSuperficieAcristalada(listadoCerramientos=di.listadoCerramientos,
                                        orientacion=o)
           for o in ("Norte", "NE", "Este", "SE", "Sur", "SO", "Oeste", "NO")]
    xml.PorcentajeSuperficieAcristalada(
        N=porcentaje_entero(pct[0]), NE=porcentaje_entero(pct[1]), E=porcentaje_entero(pct[2]),
        SE=porcentaje_entero(pct[3]), S=porcentaje_entero(pct[4]), SO=porcentaje_entero(pct[5]),
        O=porcentaje_entero(pct[6]), NO=porcentaje_entero(pct[7]))


def getCerramientosOpacos(xml, cerramientos=[]):
    if cerramientos == []:
        xml.CerramientoOpaco(Nombre="%s" % valorVacio, Tipo=u"Adiabatico", Superficie=valorVacio,
                             Orientacion="Vertical", Transmitancia=valorVacio,
                             ModoDeObtencion="PorDefecto", Capas=[])
        return
    for c in cerramientos:
        if c.tipo == u"Partición Interior":
            orientacion = "Vertical" if c.enContactoCon == "vertical" else "Horizontal"
        else:
            orientacion = c.orientacion
            if orientacion == "Techo":
                orientacion = "Horizontal"
        xml.CerramientoOpaco(
            Nombre=c.nombre, Tipo=diccTipoCerramiento[c.tipo][c.enContactoCon],
            Superficie=F2 % c.superficieBruta, Orientacion=orientacion,
            Transmitancia=F2 % c.U, ModoDeObtencion=getModoObtencion(c.modoObtencion),
            Capas=[])


def getHuecosyLucernarios(xml, huecos=[]):
    if huecos == []:
        xml.Hueco(Nombre="%s" % valorVacio, Tipo="Hueco", Superficie=valorVacio,
                  Transmitancia=valorVacio, FactorSolar=valorVacio,
                  ModoDeObtencionTransmitancia=u"Estimado", ModoDeObtencionFactorSolar=u"Estimado",
                  Orientacion="Norte")
        return
    for h in huecos:
        modo = u"Conocidas" if h.__tipo__ == "HuecoConocidas" else u"Estimadas"
        orientacion = h.orientacion
        if orientacion == "Techo":
            orientacion = "Horizontal"
        xml.Hueco(Nombre=h.descripcion, Tipo=h.tipo, Superficie=F2 % float(h.superficie),
                  Transmitancia=F2 % h.calculoUhueco(),
                  FactorSolar=F2 % float(h.calculoFShueco()),
                  ModoDeObtencionTransmitancia=getModoObtencion(modo),
                  ModoDeObtencionFactorSolar=getModoObtencion(modo), Orientacion=orientacion)


def getPuentesTermicos(xml, puentesTermicos=[]):
    for p in puentesTermicos:
        if p[5] == "usuario_fi":
            modo = getModoObtencion("Conocid")
        else:
            modo = getModoObtencion("PorDefecto")
        xml.PuenteTermico(Nombre=p[0], Tipo=p[2], Longitud=F2 % float(p[4]),
                          Transmitancia=F2 % float(p[3]), ModoDeObtencion=modo)


def getPruebasComprobacionesInspecciones(xml, configuracionInforme=[]):
    datos = configuracionInforme[3]
    try:
        visita = configuracionInforme[6]
        fecha = "/".join([_texto_plano(visita[0]), _texto_plano(visita[1]),
                          _texto_plano(visita[2])])
    except Exception:
        fecha = "-"
    xml.PruebasComprobacionesInspecciones(FechaVisita=fecha, Datos=datos)


def getDatosPersonalizados(xml):
    xml.DatosPersonalizados(Aplicacion="VOKA",
                            FechaGeneracion=_fecha_plana(getFechaActualConFormatoAdecuado()))


_PERFILES = dict((u"Intensidad %s - %s" % (n, h), u"noresidencial-%s-%s" % (h, n.lower()))
                 for n in ("Baja", "Media", "Alta") for h in ("8h", "12h", "16h", "24h"))


def getGeneradores(xml, objEdificio):
    di = objEdificio.datosIniciales
    if di.calefaccion.listado == [] and di.refrigeracion.listado == [] and di.ACS.listado == []:
        xml.datosInstalacionesTermicas()
        return
    g = globals()
    g["getGeneradoreTermicos"](xml, instalaciones=di.calefaccion.listado, contador=1,
                               objEdificio=objEdificio)
    g["getGeneradoreTermicos"](xml, instalaciones=di.refrigeracion.listado, contador=2,
                               objEdificio=objEdificio)
    g["getGeneradoreTermicos"](xml, instalaciones=di.ACS.listado, contador=0,
                               objEdificio=objEdificio)


def getGeneradoreTermicos(xml, instalaciones=[], contador=0, objEdificio=None):
    for i in instalaciones:
        if i.combustible == u"Electricidad":
            di = objEdificio.datosIniciales
            if di.extrapeninsular == False:  # noqa: E712  (the host's test)
                vector = u"ElectricidadPeninsular"
            elif di.provincia == "Illes Balears":
                vector = u"ElectricidadBaleares"
            elif di.provincia == "Las Palmas" or di.provincia == "Santa Cruz de Tenerife":
                vector = u"ElectricidadCanarias"
            else:
                vector = u"ElectricidadCeutayMelilla"
        else:
            vector = VECTORES[i.combustible]
        try:
            potencia = valorVacio if i.potencia == "" else F2 % float(i.potencia)
        except Exception:
            potencia = valorVacio
        try:
            nominal = (valorVacio if i.rendimientoNominal == ""
                       else F2 % (float(i.rendimientoNominal) / 100))
        except Exception:
            nominal = valorVacio
        if contador == 0:
            metodo = xml.InstalacionACS
        elif contador == 1:
            metodo = xml.GeneradorDeCalefaccion
        elif contador == 2:
            metodo = xml.GeneradorDeRefrigeracion
        else:
            continue
        metodo(Nombre=i.nombre, Tipo=i.generador, PotenciaNominal=potencia,
               RendimientoNominal=nominal, RendimientoEstacional=F2 % (i.rendimiento / 100.0),
               VectorEnergetico=vector, ModoDeObtencion=getModoObtencion(i.modoObtencion))


def getTorresRefrigeracion(xml, datosTorresRefrigeracion=[]):
    for t in datosTorresRefrigeracion:
        xml.TorreRefrigeracion(Nombre=t[0],
                               Tipo=listadosWeb.listadoOpcionesTorreDeRefrigeracion[t[3]][0],
                               ServicioAsociado=u"Refrigeración",
                               ConsumoDeEnergia=F2 % float(t[2]))


def getVentiladoresyBombas(xml, datosVentiladores=[], datosBombas=[]):
    for r in datosVentiladores + datosBombas:
        if r[1] == "ventiladores":
            tipo = listadosWeb.listadoOpcionesVentiladores[r[3]][0]
            servicio = listadosWeb.listadoOpcionesServicioVentiladores[r[12]][0]
        elif r[1] == "bombas":
            tipo = listadosWeb.listadoOpcionesBombas[r[3]][0]
            servicio = listadosWeb.listadoOpcionesServicioBombas[r[12]][0]
        else:
            raise ValueError("fan or pump record %r is of kind %r" % (r[0], r[1]))
        xml.VentilacionYBombeo(Nombre=r[0], Tipo=tipo, ServicioAsociado=servicio,
                               ConsumoDeEnergia=F2 % float(r[2]))


def getInstalacionesIluminacion(xml, objEdificio=None):
    if objEdificio.programa == "Residencial":
        return
    total = 0.0
    for s in objEdificio.datosIniciales.sistemasIluminacion:
        total += float(s[2])
    xml.PotenciaTotalInstaladaIluminacion(
        PotenciaTotalInstalada=F2 % (total / objEdificio.datosIniciales.area))
    for s in objEdificio.datosIniciales.sistemasIluminacion:
        xml.InstalacionIluminacion(Nombre=s[0], PotenciaInstalada=F2 % float(s[2]),
                                   VEEI=F2 % float(s[3]),
                                   IluminanciaMedia=F2 % float(s[9][1]),
                                   ModoDeObtencion=getModoObtencion(s[8]))


def getCondicionesFuncionamientoyOcupacion(xml, objEdificio=None):
    if objEdificio.programa == "Residencial":
        perfil = "residencial-24h-baja"
    else:
        perfil = _PERFILES[objEdificio.datosIniciales.tipoEdificio]
    total = 0.0
    for z in objEdificio.subgrupos:
        xml.CondicionesFuncionamientoyOcupacion(
            Nombre=z.nombre, Superficie=F2 % float(z.superficie),
            NivelDeAcondicionamiento="Acondicionado", PerfilDeUso=perfil)
        total += float(z.superficie)
    if total < objEdificio.datosIniciales.area:
        xml.CondicionesFuncionamientoyOcupacion(
            Nombre="Edificio Objeto",
            Superficie=F2 % (objEdificio.datosIniciales.area - total),
            NivelDeAcondicionamiento="Acondicionado", PerfilDeUso=perfil)


def getContribucionesEnergeticas(xml, listadoContribuciones=None, objEdificio=None):
    if listadoContribuciones.listado:
        c = copy.deepcopy(objEdificio)
        c.datosIniciales.sistemasContribuciones = []
        c.datosIniciales.contribuciones = c.datosIniciales.getListadoContribuciones()
        if objEdificio.programa != "Residencial":
            c.recargarBD(datosIniciales=c.datosIniciales)
        c.datosGlobales = datosEdificioGlobales(c, datosIniciales=c.datosIniciales)
        c.datosResultados = datosEdificioResultados(c, datosIniciales=c.datosIniciales,
                                                    datosGlobales=c.datosGlobales)
        xml.EnergiaRenovable(
            ReduccionGlobalEnergiaPrimariaNoRenovable=F2 % (
                c.datosResultados.enPrimNoRenMostrar
                - objEdificio.datosResultados.enPrimNoRenMostrar),
            ReduccionGlobalEmisionesCO2=F2 % (
                c.datosResultados.emisionesMostrar - objEdificio.datosResultados.emisionesMostrar))
    for s in listadoContribuciones.listado:
        porcACS = getValorVariable(variable=s.porcACS)
        porcCal = getValorVariable(variable=s.porcCal)
        porcRef = getValorVariable(variable=s.porcRef)
        if porcACS > 0.0 or porcCal > 0.0 or porcRef > 0.0:
            xml.EnergiaRenovableTermica(Nombre=s.nombre, ConsumoFinalCalefaccion=F2 % porcCal,
                                        ConsumoFinalRefrigeracion=F2 % porcRef,
                                        ConsumoFinalACS=F2 % porcACS,
                                        DemandaACS=F2 % porcACS)
        valores = [getValorVariable(variable=getattr(s, n)) for n in (
            "calorRecupACS", "calorRecupCal", "calorRecupRef", "electricidadGen", "enConsum")]
        if any(v > 0.0 for v in valores):
            xml.EnergiaRenovableElectrica(Nombre=s.nombre,
                                          EnergiaGeneradaAutoconsumida=F2 % valores[3])


def getDemanda(xml, objEdificio=None):
    for di, r, metodo in ((objEdificio.datosIniciales, objEdificio.datosResultados,
                           "DemandaEdificioObjeto"),
                          (objEdificio.datosInicialesEdifRef, objEdificio.datosResultadosEdifRef,
                           "DemandaEdificioDeReferencia")):
        conjunta = calculoDemandaConjunta(extrapeninsular=di.extrapeninsular,
                                          ddaCal=r.ddaBrutaCal, ddaRef=r.ddaBrutaRef)
        total = r.ddaBrutaCal + r.ddaBrutaRef + r.ddaBrutaACS
        campos = dict(Global=F2 % total, Calefaccion=F2 % r.ddaBrutaCal,
                      Refrigeracion=F2 % r.ddaBrutaRef, ACS=F2 % r.ddaBrutaACS,
                      Conjunta=F2 % conjunta, Calefaccion08=valorVacio,
                      Refrigeracion08=valorVacio, Conjunta08=valorVacio)
        if metodo == "DemandaEdificioObjeto":
            campos["Ahorro08"] = valorVacio
        getattr(xml, metodo)(**campos)
        if objEdificio.programa == "Residencial":
            break


def getConsumo(xml, objEdificio=None):
    extra = objEdificio.datosIniciales.extrapeninsular
    prov = objEdificio.datosIniciales.provincia
    xml.ConsumoFactoresdePasoFinalAPrimariaNoRenovable(**dict(
        (k, coeficienteDePasoEnergiaPrimaria(c, p or prov, extra)[2]) for k, c, p in FACTORES))
    xml.ConsumoFactoresdePasoFinalAEmisiones(**dict(
        (k, coeficienteDePasoEmisiones(c, p or prov, extra)) for k, c, p in FACTORES))
    r = objEdificio.datosResultados
    for clave, sufijo in FINALES:
        v = [getattr(r, p + sufijo) for p in ("enFinal_", "enFinalCal_", "enFinalRef_",
                                              "enFinalACS_", "enFinalIlum_")]
        if v[0] < 0:
            v[0] = 0
        t = [F2 % x for x in v]
        if clave is None:
            if extra == False:  # noqa: E712  (the host's test)
                clave = u"ElectricidadPeninsular"
            elif prov == "Illes Balears":
                clave = u"ElectricidadBaleares"
            elif prov == "Las Palmas" or prov == "Santa Cruz de Tenerife":
                clave = u"ElectricidadCanarias"
            else:
                clave = u"ElectricidadCeutayMelilla"
        xml.ConsumoEnergiaFinal(Combustible=clave, Global=t[0], Calefaccion=t[1],
                                Refrigeracion=t[2], ACS=t[3], Iluminacion=t[4])
    xml.ConsumoEnergiaPrimariaNoRenovable(
        Global=F2 % r.enPrimNoRenMostrar, Calefaccion=F2 % r.enPrimNoRenCal,
        Refrigeracion=F2 % r.enPrimNoRenRef, ACS=F2 % r.enPrimNoRenACS,
        Iluminacion=F2 % r.enPrimNoRenIlum)


def getEmisionesCO2(xml, objEdificio=None):
    r = objEdificio.datosResultados
    e = r.emisiones_Electricidad
    otras = r.emisiones - e
    te, to = e * objEdificio.datosIniciales.area, otras * objEdificio.datosIniciales.area
    e, te, otras, to = [0.0 if x < 0.0 else x for x in (e, te, otras, to)]
    xml.EmisionesCO2(Global=F2 % r.emisionesMostrar, Calefaccion=F2 % r.emisionesCal,
                     Refrigeracion=F2 % r.emisionesRef, ACS=F2 % r.emisionesACS,
                     Iluminacion=F2 % r.emisionesIlum, ConsumoElectrico=F2 % e,
                     ConsumoOtros=F2 % otras, TotalConsumoElectrico=F2 % te,
                     TotalConsumoOtros=F2 % to)


def _escala(r, prefijo):
    return dict((letra, F2 % getattr(r, prefijo + "_limite" + lim))
                for letra, lim in zip("ABCDEF", LIMITES))


def getNotasCalificacion(xml, objEdificio=None):
    r = objEdificio.datosResultados
    if r.ddaBrutaCal_nota != NO_CALIFICABLE:
        xml.CalificacionDemanda(Calefaccion=r.ddaBrutaCal_nota)
    if r.ddaBrutaRef_nota != NO_CALIFICABLE:
        xml.CalificacionDemanda(Refrigeracion=r.ddaBrutaRef_nota)
    if r.ddaBrutaCal_nota == NO_CALIFICABLE and r.ddaBrutaRef_nota == NO_CALIFICABLE:
        xml.CalificacionDemanda()
    if r.ddaBrutaCal_nota != NO_CALIFICABLE:
        xml.EscalaDemandaCalefaccion(**_escala(r, "ddaBrutaCal"))
    if r.ddaBrutaRef_nota != NO_CALIFICABLE:
        xml.EscalaDemandaRefrigeracion(**_escala(r, "ddaBrutaRef"))
    claves = {"Cal": "Calefaccion", "Ref": "Refrigeracion", "ACS": "ACS", "Ilum": "Iluminacion"}
    for metodo, p, orden, escala in (
            ("CalificacionEnergiaPrimariaNoRenovable", "enPrimNoRen",
             ("Cal", "Ref", "ACS", "Ilum"), "EscalaEnPrimNoRen"),
            ("CalificacionEmisionesCO2", "emisiones", ("Cal", "Ref", "Ilum", "ACS"),
             "EscalaEmisiones")):
        for s in orden:
            if s == "Ilum" and objEdificio.programa == "Residencial":
                continue
            if getattr(r, p + s + "_nota") != NO_CALIFICABLE:
                getattr(xml, metodo)(**{claves[s]: getattr(r, p + s + "_nota")})
        nota = getattr(r, p + "_nota")
        getattr(xml, metodo)(Global=nota if nota != NO_CALIFICABLE else "A")
        getattr(xml, escala)(**_escala(r, p))


def _letras(n, p, terciario):
    d = {}
    for clave, s in (("Calefaccion", "Cal"), ("Refrigeracion", "Ref"), ("ACS", "ACS"),
                     ("Iluminacion", "Ilum")):
        if s == "Ilum" and not terciario:
            continue
        if getattr(n, p + s + "_nota") != NO_CALIFICABLE:
            d[clave] = getattr(n, p + s + "_nota")
    nota = getattr(n, p + "_nota")
    d["Global"] = nota if nota != NO_CALIFICABLE else "A"
    return d


def getMedidasMejora(xml, listadoConjuntosMMUsuario=[], objEdificio=None):
    for c in listadoConjuntosMMUsuario:
        n = c.datosNuevoEdificio.datosResultados
        r0 = objEdificio.datosResultados
        gn = n.ddaBrutaCal + n.ddaBrutaRef + n.ddaBrutaACS
        g0 = r0.ddaBrutaCal + r0.ddaBrutaRef + r0.ddaBrutaACS
        cal = {}
        if n.ddaBrutaCal_nota != NO_CALIFICABLE:
            cal["Calefaccion"] = n.ddaBrutaCal_nota
        if n.ddaBrutaRef_nota != NO_CALIFICABLE:
            cal["Refrigeracion"] = n.ddaBrutaRef_nota
        terciario = c.datosNuevoEdificio.programa != "Residencial"
        f = F2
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


PYTHON_BUILDERS = dict((f.__name__, f) for f in (
    getDatosDelCertificador, getIdentificacionEdificio, getDatosGeneralesYGeometria,
    getCerramientosOpacos, getHuecosyLucernarios, getPuentesTermicos, getGeneradores,
    getGeneradoreTermicos, getTorresRefrigeracion, getVentiladoresyBombas,
    getInstalacionesIluminacion, getCondicionesFuncionamientoyOcupacion,
    getContribucionesEnergeticas, getDemanda, getConsumo, getEmisionesCO2,
    getNotasCalificacion, getMedidasMejora, getPruebasComprobacionesInspecciones,
    getDatosPersonalizados))


def _guarda(xml, mensaje):
    logging.warning("Exception", exc_info=True)
    xml.logErrores.append(_(mensaje))  # noqa: F821  (the host's built-in)


def emisorInforme(filename="", objEdificio=None, datosAdmin=[], listadoConjuntosMMUsuario=[],
                  datosConfiguracionInforme=[], tipoProcedimiento="CertificacionExistente"):
    g = globals()
    xml = ArchivoXML(encoding="utf-8")
    if filename is None or filename == "":
        salida = DirectorioDoc + "/archivoXMl.xml"
    elif filename.endswith(".vok") or filename.endswith(".VOK"):
        salida = filename[:-4] + ".xml"
    else:
        salida = DirectorioDoc + "/archivoXMl.xml"
    conjuntos = ([datosConfiguracionInforme[0], datosConfiguracionInforme[1],
                  datosConfiguracionInforme[2]] if len(datosConfiguracionInforme) else [])
    seleccionados = [c for c in listadoConjuntosMMUsuario if c.nombre in conjuntos]
    try:
        try:
            fecha = datosConfiguracionInforme[5]
            if fecha != ["", "", ""]:
                fechaElaboracionCertificado = u"/".join(_texto(fecha[i]) for i in range(3))
            else:
                fechaElaboracionCertificado = _fecha(getFechaActualConFormatoAdecuado())
        except Exception:
            _guarda(xml, "No se ha definido la fecha de elaboración del certificado")
        pasos = (
            ("No se han generado los datos del certificador porque faltan o son incorrectos",
             lambda: g["getDatosDelCertificador"](xml, datosAdmin, fechaElaboracionCertificado)),
            ("No se han generado los datos de identificación del edificio porque faltan o son "
             "incorrectos",
             lambda: g["getIdentificacionEdificio"](xml, objEdificio=objEdificio,
                                                    datosAdmin=datosAdmin,
                                                    tipoProcedimiento=tipoProcedimiento)),
            ("No se han generado los datos generales y la geometría porque faltan datos o son "
             "incorrectos",
             lambda: g["getDatosGeneralesYGeometria"](xml, objEdificio=objEdificio)),
            ("No se han generado los datos de los cerramientos opacos porque faltan o son "
             "incorrectos",
             lambda: g["getCerramientosOpacos"](
                 xml, cerramientos=objEdificio.datosIniciales.listadoCerramientos)),
            ("No se han generado los datos de huecos y lucernarios porque faltan o son "
             "incorrectos",
             lambda: g["getHuecosyLucernarios"](
                 xml, huecos=objEdificio.datosIniciales.listadoHuecos)),
            ("No se han generado los datos de Puentes térmicos porque faltan o son incorrectos",
             lambda: g["getPuentesTermicos"](
                 xml, puentesTermicos=objEdificio.datosIniciales.puentesTermicos)),
            ("No se han generado los datos de Instalaciones térmicas porque faltan o son "
             "incorrectos",
             lambda: g["getGeneradores"](xml, objEdificio=objEdificio)),
            ("No se han generado los datos de las torres de refrigeración porque faltan o son "
             "incorrectos",
             lambda: g["getTorresRefrigeracion"](
                 xml, datosTorresRefrigeracion=objEdificio.datosIniciales
                 .sistemasTorresRefrigeracion)),
            ("No se han generado los datos de ventiladores y bombas porque faltan o son "
             "incorrectos",
             lambda: g["getVentiladoresyBombas"](
                 xml, datosVentiladores=objEdificio.datosIniciales.sistemasVentiladores,
                 datosBombas=objEdificio.datosIniciales.sistemasBombas)),
            ("No se han generado los datos de la instalación de iluminación porque faltan o "
             "son incorrectos",
             lambda: g["getInstalacionesIluminacion"](xml, objEdificio=objEdificio)),
            ("No se han generado los datos de las condiciones de funcionamiento y ocupación "
             "porque faltan o son incorrectos",
             lambda: g["getCondicionesFuncionamientoyOcupacion"](xml, objEdificio=objEdificio)),
            ("No se han generado los datos de Contribuciones energéticas porque faltan o son "
             "incorrectos",
             lambda: g["getContribucionesEnergeticas"](
                 xml, listadoContribuciones=objEdificio.datosIniciales.contribuciones,
                 objEdificio=objEdificio)),
            ("No se han generado los datos de Resultados de la calificación porque se ha "
             "producido algún error",
             lambda: [g[b](xml, objEdificio=objEdificio) for b in (
                 "getDemanda", "getConsumo", "getEmisionesCO2", "getNotasCalificacion")]),
            ("No se han generado los datos de las medidas de mejora porque faltan o son "
             "incorrectos",
             lambda: g["getMedidasMejora"](xml, listadoConjuntosMMUsuario=seleccionados,
                                           objEdificio=objEdificio)),
            ("No se han generado los datos de pruebas, comprobaciones e inspecciones porque "
             "faltan o son incorrectos. Genere previamente el informe de certificación y "
             "después el .xml.",
             lambda: g["getPruebasComprobacionesInspecciones"](xml, datosConfiguracionInforme)),
            ("No se han generado los datos personalizados porque faltan o son incorrectos",
             lambda: g["getDatosPersonalizados"](xml)),
            ("No se ha podido grabar el archivo .xml", lambda: xml.grabaArchivo(salida)),
        )
        for mensaje, paso in pasos:
            try:
                paso()
            except Exception:
                _guarda(xml, mensaje)
    except Exception:
        xml.logErrores.append(_("Ha habido un problema en la generación del archivo .xml"))  # noqa
        logging.warning("Exception", exc_info=True)
    return xml

# END OF BASELINE


# ---------------------------------------------------------------------------

def edificio_grande():
    """The office sample with 10 000 opaque elements, 2 000 openings and
    500 thermal bridges, varied over every type, contact, orientation and
    obtaining mode."""
    carga = cargaEdificio("edificio_terciario")
    di = carga.edificio.datosIniciales
    pares = [(t, c) for t, fila in sorted(diccTipoCerramiento.items()) for c in sorted(fila)]
    orientaciones = ("Norte", "NE", "Este", "SE", "Sur", "SO", "Oeste", "NO", "Techo")
    modos = ("Conocidas", "Estimadas", "PorDefecto")
    di.listadoCerramientos = [
        Cerramiento(nombre=u"Cerramiento %d" % i, tipo=pares[i % len(pares)][0],
                    enContactoCon=pares[i % len(pares)][1],
                    orientacion=orientaciones[i % len(orientaciones)],
                    superficieBruta=10.0 + (i % 977) * 0.137, U=0.2 + (i % 613) * 0.0041,
                    modoObtencion=modos[i % 3], listadoHuecos=[])
        for i in range(N_OPACOS)]
    huecos = []
    for i in range(N_HUECOS):
        datos = dict(descripcion=u"Hueco %d" % i, tipo="Hueco" if i % 5 else "Lucernario",
                     superficie=1.0 + (i % 311) * 0.0173,
                     orientacion=orientaciones[i % len(orientaciones)])
        if i % 2:
            datos.update(__tipo__="HuecoConocidas", U=1.1 + (i % 97) * 0.031,
                         FS=0.3 + (i % 41) * 0.011)
        else:
            datos.update(__tipo__="HuecoEstimadas", Uvidrio=2.8, gvidrio=0.75, Umarco=3.2,
                         fraccionMarco=0.25, absortividadMarco=0.6)
        huecos.append(Hueco(**datos))
        di.listadoCerramientos[i].listadoHuecos.append(huecos[-1])
    di.listadoHuecos = huecos
    di.puentesTermicos = [[u"Puente %d" % i, "PT", u"Frente de forjado", 0.3 + (i % 37) * 0.013,
                           5.0 + (i % 53) * 1.7, "usuario_fi" if i % 2 else ""]
                          for i in range(N_PUENTES)]
    # installations: the sample's own ones repeated, numbered
    for grupo in (di.calefaccion, di.refrigeracion, di.ACS):
        modelos = grupo.listado
        grupo.listado = [copy.copy(modelos[i % len(modelos)]) for i in range(N_GENERADORES)]
        for i, g in enumerate(grupo.listado):
            g.nombre = u"%s %d" % (g.nombre, i)
    def repite(registros, n):
        return [[u"%s %d" % (registros[i % len(registros)][0], i)]
                + list(registros[i % len(registros)][1:]) for i in range(n)]
    di.sistemasTorresRefrigeracion = repite(di.sistemasTorresRefrigeracion, N_TORRES)
    di.sistemasVentiladores = repite(di.sistemasVentiladores, N_VENTILACION // 2)
    di.sistemasBombas = repite(di.sistemasBombas, N_VENTILACION - N_VENTILACION // 2)
    di.sistemasIluminacion = repite(di.sistemasIluminacion, N_ILUMINACION)
    carga.edificio.subgrupos = [Subgrupo(nombre=u"Zona %d" % i, superficie=1.0 + (i % 7) * 0.25)
                                for i in range(N_ZONAS)]
    return carga


def _best_pair(a, b, repeat=9):
    """Best CPU time per call of a and of b, their runs interleaved so that
    a busy machine slows both alike."""
    # CPU time of this process: other work on a shared machine counts less.
    ta = timeit.Timer(a, timer=benchlib.process_time)
    tb = timeit.Timer(b, timer=benchlib.process_time)
    number = max(benchlib.autorange(ta)[0], benchlib.autorange(tb)[0])
    best_a = best_b = float("inf")
    for _ in range(repeat):
        best_a = min(best_a, ta.timeit(number) / number)
        best_b = min(best_b, tb.timeit(number) / number)
    return best_a, best_b


def _protocolo():
    return bool(os.environ.get("QUIROVA_BENCH_PROTOCOL"))


def _dice(texto):
    """A line of this script's own listing (not under make bench)."""
    if not _protocolo():
        print(texto)


def _fila(nombre, caso, t_py, t_mod, linea):
    """One row of the table of make bench (bench/README.md), or `linea` of
    this script's own listing when run alone."""
    if _protocolo():
        benchlib.row("emisorInforme." + nombre, caso, t_mod, t_py, 1)
    else:
        print(linea)


def main():
    builtins.__dict__.setdefault("_", lambda s: s)
    logging.disable(logging.CRITICAL)
    carga = edificio_grande()
    e, di = carga.edificio, carga.edificio.datosIniciales
    argumentos = ("/tmp/proyecto.vok", e, carga.datosAdmin, carga.conjuntosMedidas,
                  carga.configuracionInforme, "CertificacionNuevo")
    fecha = list(HOY)
    modulo.getFechaActualConFormatoAdecuado = lambda: fecha
    globals()["getFechaActualConFormatoAdecuado"] = lambda: fecha
    modulo.DirectorioDoc = DirectorioDoc

    # The baseline runs the builders the module has, and only those.
    tiene = [n for n in PYTHON_BUILDERS if hasattr(modulo, n)]
    sin_base = [n for n in BUILDERS if hasattr(modulo, n) and n not in PYTHON_BUILDERS]
    if sin_base:
        sys.exit("bench_emisorInforme: add the plain-Python version of %s to the baseline"
                 % ", ".join(sin_base))
    for n in PYTHON_BUILDERS:
        if n not in tiene:
            del globals()[n]

    # Same calls, same messages.
    calls = {}
    for nombre, escritor in (("module", modulo), ("python", sys.modules[__name__])):
        escritor.ArchivoXML = Anota
        xml = escritor.emisorInforme(*argumentos)
        calls[nombre] = (xml.llamadas, xml.logErrores)
        escritor.ArchivoXML = Nada
    if calls["module"] != calls["python"]:
        sys.exit("bench_emisorInforme: the two writers do not make the same calls")

    _dice("emisorInforme: %d opaque elements, %d openings, %d thermal bridges, %d generators, "
          "%d towers, %d fans and pumps, %d lighting systems, %d zones, "
          "a document whose methods do nothing"
          % (N_OPACOS, N_HUECOS, N_PUENTES, 3 * N_GENERADORES, N_TORRES, N_VENTILACION,
             N_ILUMINACION, N_ZONAS))
    caso = "%d opaque, %d openings, %d bridges" % (N_OPACOS, N_HUECOS, N_PUENTES)

    casos = [
        ("getCerramientosOpacos", lambda w: w.getCerramientosOpacos(
            Nada(), cerramientos=di.listadoCerramientos)),
        ("getHuecosyLucernarios", lambda w: w.getHuecosyLucernarios(Nada(), huecos=di.listadoHuecos)),
        ("getPuentesTermicos", lambda w: w.getPuentesTermicos(
            Nada(), puentesTermicos=di.puentesTermicos)),
        ("getGeneradores", lambda w: w.getGeneradores(Nada(), objEdificio=e)),
        ("getTorresRefrigeracion", lambda w: w.getTorresRefrigeracion(
            Nada(), datosTorresRefrigeracion=di.sistemasTorresRefrigeracion)),
        ("getVentiladoresyBombas", lambda w: w.getVentiladoresyBombas(
            Nada(), datosVentiladores=di.sistemasVentiladores, datosBombas=di.sistemasBombas)),
        ("getInstalacionesIluminacion", lambda w: w.getInstalacionesIluminacion(
            Nada(), objEdificio=e)),
        ("getCondicionesFuncionamientoyOcupacion", lambda w: w.getCondicionesFuncionamientoyOcupacion(
            Nada(), objEdificio=e)),
        ("getContribucionesEnergeticas", lambda w: w.getContribucionesEnergeticas(
            Nada(), listadoContribuciones=di.contribuciones, objEdificio=e)),
        ("emisorInforme (whole writer)", lambda w: w.emisorInforme(*argumentos)),
    ]
    _dice("  %-40s %14s %14s %7s" % ("", "baseline (Python)", "module", "ratio"))
    python = sys.modules[__name__]
    for nombre, llamada in casos:
        t_py, t_mod = _best_pair(lambda: llamada(python), lambda: llamada(modulo))
        _fila(nombre, caso, t_py, t_mod, "  %-40s %14.2f ms %11.2f ms %7.2f"
              % (nombre, t_py * 1e3, t_mod * 1e3, t_mod / t_py))


if __name__ == "__main__":
    main()
