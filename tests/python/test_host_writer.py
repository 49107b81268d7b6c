# -*- coding: utf-8 -*-
"""The stand-in host used by the certificate writer: the XML document
(layout, validation against the official v2.0 schema, recording of calls,
failing saves), the calculation functions, the conversion factors and
reference lists, and the sample buildings."""
import copy
import functools
import math
import os
import pickle

import pytest

import datosEdificio
from Calculos import coeficientesZona, funcionesCalculo, listados, listadosWeb
from ejemplos import EJEMPLOS, cargaEdificio
from modeloEdificio import aplicaCambios
from moduloXML import funcionesXML as fx
from moduloXML.archivoXML import ELEMENTOS_ENTEROS, SECCIONES, ArchivoXML

try:   # schema validation needs lxml; layout checks use the standard parser
    from lxml import etree as lxml_etree
except ImportError:  # pragma: no cover
    lxml_etree = None
from xml.etree import ElementTree as etree

VACIO = 99999999.99
ORIENTACIONES = (("N", "Norte"), ("NE", "NE"), ("E", "Este"), ("SE", "SE"),
                 ("S", "Sur"), ("SO", "SO"), ("O", "Oeste"), ("NO", "NO"))

# Every section method the content writer may call.
METODOS = (
    "DatosDelCertificador", "IdentificacionEdificio",
    "PruebasComprobacionesInspecciones", "DatosPersonalizados",
    "DatosGeneralesyGeometria", "PorcentajeSuperficieAcristalada",
    "CerramientoOpaco", "Hueco", "PuenteTermico", "InstalacionACS",
    "GeneradorDeCalefaccion", "GeneradorDeRefrigeracion", "TorreRefrigeracion",
    "VentilacionYBombeo", "datosInstalacionesTermicas",
    "InstalacionIluminacion", "PotenciaTotalInstaladaIluminacion",
    "CondicionesFuncionamientoyOcupacion", "EnergiaRenovable",
    "EnergiaRenovableTermica", "EnergiaRenovableElectrica",
    "DemandaEdificioObjeto", "DemandaEdificioDeReferencia",
    "ConsumoEnergiaFinal", "ConsumoEnergiaPrimariaNoRenovable",
    "ConsumoFactoresdePasoFinalAPrimariaNoRenovable",
    "ConsumoFactoresdePasoFinalAEmisiones", "EmisionesCO2",
    "CalificacionDemanda", "CalificacionEnergiaPrimariaNoRenovable",
    "CalificacionEmisionesCO2", "EscalaDemandaCalefaccion",
    "EscalaDemandaRefrigeracion", "EscalaEnPrimNoRen", "EscalaEmisiones",
    "MedidaDeMejora",
)


# --------------------------------------------------------------------------
# helpers

@functools.lru_cache(maxsize=None)
def _esquema(ruta):
    return lxml_etree.XMLSchema(lxml_etree.parse(ruta))


@pytest.fixture
def esquema(shared_dir):
    if lxml_etree is None:
        pytest.skip("lxml is needed to validate against the schema")
    ruta = os.path.join(shared_dir, "certificate-xml",
                        "DatosEnergeticosDelEdificioSchema20.xsd")
    if not os.path.exists(ruta):
        pytest.skip("official schema not available")
    return _esquema(ruta)


@pytest.fixture(params=EJEMPLOS)
def muestra(request):
    return cargaEdificio(request.param)


def f2(valor):
    return "%0.2f" % float(valor)


def entero(valor):
    """Whole percent, halves away from zero."""
    return int(math.copysign(math.floor(abs(valor) + 0.5), valor))


def _vector(di):
    if di.extrapeninsular == False:  # noqa: E712  (the host's test)
        return u"ElectricidadPeninsular"
    return funcionesCalculo.sistemaElectrico(di.provincia, True)


_VECTORES = {u"Gas Natural": "GasNatural", u"Gasóleo-C": "GasoleoC",
             u"GLP": "GLP", u"Carbón": "Carbon", u"BiomasaDens": "BiomasaPellet",
             u"Biomasa/Renovable": "BiomasaOtros",
             u"Biocarburante": "Biocarburante"}
_MODO = {u"Conocidas": "Usuario", u"Estimadas": "Estimado"}
_TIPO_OPACO = {(u"Fachada", u"aire"): u"Fachada",
               (u"Fachada", u"edificio"): u"Adiabatico",
               (u"Fachada", u"terreno"): u"Fachada",
               (u"Cubierta", u"aire"): u"Cubierta",
               (u"Cubierta", u"terreno"): u"Cubierta",
               (u"Suelo", u"aire"): u"Suelo", (u"Suelo", u"terreno"): u"Suelo",
               (u"Partición Interior", u"vertical"): u"ParticionInteriorVertical",
               (u"Partición Interior", u"horizontal inferior"):
                   u"ParticionInteriorHorizontal",
               (u"Partición Interior", u"horizontal superior"):
                   u"ParticionInteriorHorizontal"}


_ORDEN_NOTAS = (("Calefaccion", "Cal"), ("Refrigeracion", "Ref"), ("ACS", "ACS"),
                ("Iluminacion", "Ilum"))
# The emission ratings of the certificate come with lighting before DHW.
_ORDEN_EMISIONES = (("Calefaccion", "Cal"), ("Refrigeracion", "Ref"),
                    ("Iluminacion", "Ilum"), ("ACS", "ACS"))


def _notas(r, prefijo, residencial, orden=_ORDEN_NOTAS):
    d = {}
    for clave, sufijo in orden:
        nota = getattr(r, prefijo + sufijo + "_nota")
        if nota != "No calificable" and not (residencial and sufijo == "Ilum"):
            d[clave] = nota
    glob = getattr(r, prefijo + "_nota")
    d["Global"] = "A" if glob == "No calificable" else glob
    return d


def _escala(r, prefijo):
    return dict((letra, f2(getattr(r, prefijo + "_limite" + lim)))
                for letra, lim in zip("ABCDEF", datosEdificio.LIMITES))


# The Python writer's today (the host's getFechaActualConFormatoAdecuado).
HOY = ["05", "03", "2026"]


class _Muestra(object):
    """The values of a sample that the sections of the Python writer read."""

    def __init__(self, carga):
        self.carga = carga
        self.e, self.adm, self.conf = carga.edificio, carga.datosAdmin, carga.configuracionInforme
        self.di, self.r = self.e.datosIniciales, self.e.datosResultados
        self.res = self.e.programa == "Residencial"
        self.loc = listados.Localizacion()


def _escribe_getDatosDelCertificador(xml, m):
    adm, conf, loc = m.adm, m.conf, m.loc
    fecha = conf[5] if conf[5] != ["", "", ""] else HOY
    xml.DatosDelCertificador(
        NombreyApellidos=adm[11], NIF=adm[19], RazonSocial=adm[10],
        NIFEntidad=adm[20], Domicilio=adm[21], Municipio=adm[23],
        CodigoPostal=adm[24], Provincia=adm[22],
        ComunidadAutonoma=loc.getCCAA(adm[22]), Email=adm[13],
        Telefono=adm[12], Titulacion=adm[25], Fecha=u"/".join(fecha))


def _escribe_getIdentificacionEdificio(xml, m):
    adm, di, res, loc = m.adm, m.di, m.res, m.loc
    xml.IdentificacionEdificio(
        NombreDelEdificio=adm[0], Direccion=adm[1],
        Municipio=adm[4] if adm[2] == "Otro" else adm[2], CodigoPostal=adm[14],
        Provincia=adm[3], ComunidadAutonoma=loc.getCCAA(adm[3]),
        ZonaClimatica=di.zonaHE1, AnoConstruccion=di.annoConstruccion,
        ReferenciaCatastral=adm[15],
        TipoDeEdificio="ViviendaUnifamiliar" if res else "EdificioUsoTerciario",
        NormativaVigente=di.normativaVigente,
        Procedimiento=listados.programaVersion.decode("cp1252"),
        AlcanceInformacionXML="CertificacionNuevo")


def _escribe_getDatosGeneralesYGeometria(xml, m):
    e, di, res = m.e, m.di, m.res
    vol = fx.calculoVolumenEspacioHabitable(superficie=di.area, altura=di.altura)
    generales = dict(
        NumeroDePlantasSobreRasante="%s" % VACIO,
        NumeroDePlantasBajoRasante=int(VACIO), SuperficieHabitable=f2(di.area),
        VolumenEspacioHabitable=f2(vol),
        Compacidad=f2(fx.calculoCompacidad(
            listadoCerramientos=di.listadoCerramientos,
            volumenEspacioHabitable=vol)),
        PorcentajeSuperficieHabitableCalefactada=entero(
            fx.calculoPorcentajeCubiertoInstalacion(
                listadoInstalaciones=di.calefaccion, superficie=di.area)),
        PorcentajeSuperficieHabitableRefrigerada=entero(
            fx.calculoPorcentajeCubiertoInstalacion(
                listadoInstalaciones=di.refrigeracion, superficie=di.area)),
        Imagen=di.imagen, Plano=di.plano,
        DensidadFuentesInternas=f2(di.cargasInternas))
    if res:
        generales["VentilacionUsoResidencial"] = di.tasaVentilacion
    generales["VentilacionTotal"] = f2(e.datosGlobales.renh / di.altura)
    generales["DemandaDiariaACS"] = f2(di.Q_ACS)
    xml.DatosGeneralesyGeometria(**generales)
    xml.PorcentajeSuperficieAcristalada(**dict(
        (clave, entero(fx.calculoSuperficieAcristalada(
            listadoCerramientos=di.listadoCerramientos, orientacion=o)))
        for clave, o in ORIENTACIONES))


def _escribe_getCerramientosOpacos(xml, m):
    di = m.di
    for c in di.listadoCerramientos:
        if c.tipo == u"Partición Interior":
            orient = "Vertical" if c.enContactoCon == "vertical" else "Horizontal"
        else:
            orient = "Horizontal" if c.orientacion == "Techo" else c.orientacion
        xml.CerramientoOpaco(
            Nombre=c.nombre, Tipo=_TIPO_OPACO[c.tipo, c.enContactoCon],
            Superficie=f2(c.superficieBruta), Orientacion=orient,
            Transmitancia=f2(c.U),
            ModoDeObtencion=_MODO.get(c.modoObtencion, "PorDefecto"), Capas=[])


def _escribe_getHuecosyLucernarios(xml, m):
    di = m.di
    for h in di.listadoHuecos:
        modo = "Usuario" if h.__tipo__ == "HuecoConocidas" else "Estimado"
        xml.Hueco(Nombre=h.descripcion, Tipo=h.tipo, Superficie=f2(h.superficie),
                  Transmitancia=f2(h.calculoUhueco()),
                  FactorSolar=f2(h.calculoFShueco()),
                  ModoDeObtencionTransmitancia=modo,
                  ModoDeObtencionFactorSolar=modo,
                  Orientacion="Horizontal" if h.orientacion == "Techo"
                  else h.orientacion)


def _escribe_getPuentesTermicos(xml, m):
    di = m.di
    for p in di.puentesTermicos:
        xml.PuenteTermico(Nombre=p[0], Tipo=p[2], Longitud=f2(p[4]),
                          Transmitancia=f2(p[3]),
                          ModoDeObtencion="Usuario" if p[5] == "usuario_fi"
                          else "PorDefecto")


def _escribe_getGeneradores(xml, m):
    di = m.di
    for metodo, grupo in (("GeneradorDeCalefaccion", di.calefaccion),
                          ("GeneradorDeRefrigeracion", di.refrigeracion),
                          ("InstalacionACS", di.ACS)):
        for i in grupo.listado:
            getattr(xml, metodo)(
                Nombre=i.nombre, Tipo=i.generador,
                PotenciaNominal=VACIO if i.potencia == "" else f2(i.potencia),
                RendimientoNominal=VACIO if i.rendimientoNominal == ""
                else f2(float(i.rendimientoNominal) / 100),
                RendimientoEstacional=f2(i.rendimiento / 100.0),
                VectorEnergetico=_vector(di) if i.combustible == u"Electricidad"
                else _VECTORES[i.combustible],
                ModoDeObtencion=_MODO.get(i.modoObtencion, "PorDefecto"))


def _escribe_getTorresRefrigeracion(xml, m):
    di = m.di
    opciones = listadosWeb.listadoOpcionesTorreDeRefrigeracion
    for t in di.sistemasTorresRefrigeracion:
        xml.TorreRefrigeracion(Nombre=t[0], Tipo=opciones[t[3]][0],
                               ServicioAsociado=u"Refrigeración",
                               ConsumoDeEnergia=f2(t[2]))


def _escribe_getVentiladoresyBombas(xml, m):
    di = m.di
    for v in di.sistemasVentiladores + di.sistemasBombas:
        tipos, servicios = (
            (listadosWeb.listadoOpcionesVentiladores,
             listadosWeb.listadoOpcionesServicioVentiladores)
            if v[1] == "ventiladores" else
            (listadosWeb.listadoOpcionesBombas,
             listadosWeb.listadoOpcionesServicioBombas))
        xml.VentilacionYBombeo(Nombre=v[0], Tipo=tipos[v[3]][0],
                               ServicioAsociado=servicios[v[12]][0],
                               ConsumoDeEnergia=f2(v[2]))


def _escribe_getInstalacionesIluminacion(xml, m):
    di, res = m.di, m.res
    if not res:
        total = sum(float(s[2]) for s in di.sistemasIluminacion)
        xml.PotenciaTotalInstaladaIluminacion(
            PotenciaTotalInstalada=f2(total / di.area))
        for s in di.sistemasIluminacion:
            xml.InstalacionIluminacion(
                Nombre=s[0], PotenciaInstalada=f2(s[2]), VEEI=f2(s[3]),
                IluminanciaMedia=f2(s[9][1]),
                ModoDeObtencion=_MODO.get(s[8], "PorDefecto"))


def _escribe_getCondicionesFuncionamientoyOcupacion(xml, m):
    e, di, res = m.e, m.di, m.res
    perfil = "residencial-24h-baja" if res else "noresidencial-12h-media"
    cubierta = 0.0
    for z in e.subgrupos:
        xml.CondicionesFuncionamientoyOcupacion(
            Nombre=z.nombre, Superficie=f2(z.superficie),
            NivelDeAcondicionamiento="Acondicionado", PerfilDeUso=perfil)
        cubierta += float(z.superficie)
    if cubierta < di.area:
        xml.CondicionesFuncionamientoyOcupacion(
            Nombre="Edificio Objeto", Superficie=f2(di.area - cubierta),
            NivelDeAcondicionamiento="Acondicionado", PerfilDeUso=perfil)


def _escribe_getContribucionesEnergeticas(xml, m):
    e, di = m.e, m.di
    if di.contribuciones.listado:
        # the building recomputed without its contribution systems, on a copy
        sin = copy.deepcopy(e)
        sin.datosIniciales.sistemasContribuciones = []
        sin.datosIniciales.contribuciones = sin.datosIniciales.getListadoContribuciones()
        if e.programa != "Residencial":
            sin.recargarBD(datosIniciales=sin.datosIniciales)
        sin.datosGlobales = datosEdificio.datosEdificioGlobales(
            sin, datosIniciales=sin.datosIniciales)
        sin.datosResultados = datosEdificio.datosEdificioResultados(
            sin, datosIniciales=sin.datosIniciales, datosGlobales=sin.datosGlobales)
        xml.EnergiaRenovable(
            ReduccionGlobalEnergiaPrimariaNoRenovable=f2(
                sin.datosResultados.enPrimNoRenMostrar - e.datosResultados.enPrimNoRenMostrar),
            ReduccionGlobalEmisionesCO2=f2(
                sin.datosResultados.emisionesMostrar - e.datosResultados.emisionesMostrar))
    for s in di.contribuciones.listado:
        val = dict((n, fx.getValorVariable(variable=getattr(s, n))) for n in (
            "porcACS", "porcCal", "porcRef", "calorRecupACS", "calorRecupCal",
            "calorRecupRef", "electricidadGen", "enConsum"))
        if val["porcACS"] > 0 or val["porcCal"] > 0 or val["porcRef"] > 0:
            xml.EnergiaRenovableTermica(
                Nombre=s.nombre, ConsumoFinalCalefaccion=f2(val["porcCal"]),
                ConsumoFinalRefrigeracion=f2(val["porcRef"]),
                ConsumoFinalACS=f2(val["porcACS"]), DemandaACS=f2(val["porcACS"]))
        if any(val[n] > 0 for n in ("calorRecupACS", "calorRecupCal",
                                    "calorRecupRef", "electricidadGen",
                                    "enConsum")):
            xml.EnergiaRenovableElectrica(
                Nombre=s.nombre, EnergiaGeneradaAutoconsumida=f2(val["electricidadGen"]))


def _escribe_getDemanda(xml, m):
    e, di, r, res = m.e, m.di, m.r, m.res
    for metodo, rr, dd in (("DemandaEdificioObjeto", r, di),
                           ("DemandaEdificioDeReferencia",
                            e.datosResultadosEdifRef, e.datosInicialesEdifRef)):
        if metodo == "DemandaEdificioDeReferencia" and res:
            continue
        campos = dict(
            Global=f2(rr.ddaBrutaCal + rr.ddaBrutaRef + rr.ddaBrutaACS),
            Calefaccion=f2(rr.ddaBrutaCal), Refrigeracion=f2(rr.ddaBrutaRef),
            ACS=f2(rr.ddaBrutaACS),
            Conjunta=f2(fx.calculoDemandaConjunta(
                extrapeninsular=dd.extrapeninsular, ddaCal=rr.ddaBrutaCal,
                ddaRef=rr.ddaBrutaRef)),
            Calefaccion08=VACIO, Refrigeracion08=VACIO, Conjunta08=VACIO)
        if metodo == "DemandaEdificioObjeto":
            campos["Ahorro08"] = VACIO
        getattr(xml, metodo)(**campos)


def _escribe_getConsumo(xml, m):
    di, r = m.di, m.r
    filas = (("GasNatural", u"Gas Natural", None), ("GasoleoC", u"Gasóleo-C", None),
             ("GLP", u"GLP", None), ("Carbon", u"Carbón", None),
             ("BiomasaPellet", u"BiomasaDens", None),
             ("BiomasaOtros", u"Biomasa/Renovable", None),
             ("ElectricidadPeninsular", u"Electricidad", u"Navarra"),
             ("ElectricidadBaleares", u"Electricidad", u"Illes Balears"),
             ("ElectricidadCanarias", u"Electricidad", u"Las Palmas"),
             ("ElectricidadCeutayMelilla", u"Electricidad", u"Ceuta"),
             ("Biocarburante", u"Biocarburante", None))
    xml.ConsumoFactoresdePasoFinalAPrimariaNoRenovable(**dict(
        (k, funcionesCalculo.coeficienteDePasoEnergiaPrimaria(
            c, p or di.provincia, di.extrapeninsular)[2]) for k, c, p in filas))
    xml.ConsumoFactoresdePasoFinalAEmisiones(**dict(
        (k, funcionesCalculo.coeficienteDePasoEmisiones(
            c, p or di.provincia, di.extrapeninsular)) for k, c, p in filas))
    for clave, sufijo in (("GasNatural", "GasNatural"), (None, "Electricidad"),
                          ("BiomasaOtros", "BiomasaNoDens"),
                          ("GasoleoC", "Gasoil"), ("GLP", "GLP"),
                          ("Carbon", "Carbon"), ("Biocarburante", "Biocarburante"),
                          ("BiomasaPellet", "BiomasaDens")):
        valores = [getattr(r, "enFinal%s_%s" % (s, sufijo))
                   for s in ("", "Cal", "Ref", "ACS", "Ilum")]
        xml.ConsumoEnergiaFinal(
            Combustible=clave or _vector(di), Global=f2(max(valores[0], 0)),
            Calefaccion=f2(valores[1]), Refrigeracion=f2(valores[2]),
            ACS=f2(valores[3]), Iluminacion=f2(valores[4]))
    xml.ConsumoEnergiaPrimariaNoRenovable(
        Global=f2(r.enPrimNoRenMostrar), Calefaccion=f2(r.enPrimNoRenCal),
        Refrigeracion=f2(r.enPrimNoRenRef), ACS=f2(r.enPrimNoRenACS),
        Iluminacion=f2(r.enPrimNoRenIlum))


def _escribe_getEmisionesCO2(xml, m):
    di, r = m.di, m.r
    elec = r.emisiones_Electricidad
    otros = r.emisiones - elec
    xml.EmisionesCO2(
        Global=f2(r.emisionesMostrar), Calefaccion=f2(r.emisionesCal),
        Refrigeracion=f2(r.emisionesRef), ACS=f2(r.emisionesACS),
        Iluminacion=f2(r.emisionesIlum), ConsumoElectrico=f2(max(elec, 0)),
        ConsumoOtros=f2(max(otros, 0)),
        TotalConsumoElectrico=f2(max(elec * di.area, 0)),
        TotalConsumoOtros=f2(max(otros * di.area, 0)))


def _escribe_getNotasCalificacion(xml, m):
    r, res = m.r, m.res
    rated = [(k, getattr(r, p + "_nota")) for k, p in
             (("Calefaccion", "ddaBrutaCal"), ("Refrigeracion", "ddaBrutaRef"))]
    for clave, nota in rated:
        if nota != "No calificable":
            xml.CalificacionDemanda(**{clave: nota})
    if all(n == "No calificable" for _, n in rated):
        xml.CalificacionDemanda()
    if rated[0][1] != "No calificable":
        xml.EscalaDemandaCalefaccion(**_escala(r, "ddaBrutaCal"))
    if rated[1][1] != "No calificable":
        xml.EscalaDemandaRefrigeracion(**_escala(r, "ddaBrutaRef"))
    for metodo, escala, prefijo, orden in (
            ("CalificacionEnergiaPrimariaNoRenovable", "EscalaEnPrimNoRen",
             "enPrimNoRen", _ORDEN_NOTAS),
            ("CalificacionEmisionesCO2", "EscalaEmisiones", "emisiones", _ORDEN_EMISIONES)):
        for clave, nota in _notas(r, prefijo, res, orden).items():
            getattr(xml, metodo)(**{clave: nota})
        getattr(xml, escala)(**_escala(r, prefijo))


def _escribe_getMedidasMejora(xml, m):
    carga, conf, r = m.carga, m.conf, m.r
    seleccion = conf[:3]
    for c in carga.conjuntosMedidas:
        if c.nombre not in seleccion:
            continue
        n = c.datosNuevoEdificio.datosResultados
        resN = c.datosNuevoEdificio.programa == "Residencial"
        globN = n.ddaBrutaCal + n.ddaBrutaRef + n.ddaBrutaACS
        glob0 = r.ddaBrutaCal + r.ddaBrutaRef + r.ddaBrutaACS
        cal = dict((k, v) for k, v in (("Calefaccion", n.ddaBrutaCal_nota),
                                       ("Refrigeracion", n.ddaBrutaRef_nota))
                   if v != "No calificable")
        xml.MedidaDeMejora(
            Nombre=c.nombre, Descripcion=c.caracteristicas,
            CosteEstimado=c.calculoInversionInicial(), OtrosDatos=c.otrosDatos,
            Demanda={"Global": f2(globN),
                     "GlobalDiferenciaSituacionInicial": f2(glob0 - globN),
                     "Calefaccion": f2(n.ddaBrutaCal),
                     "Refrigeracion": f2(n.ddaBrutaRef)},
            CalificacionDemanda=cal,
            EnergiaFinal={"Global": f2(n.enFinalMostrar),
                          "Calefaccion": f2(n.enFinalCal),
                          "Refrigeracion": f2(n.enFinalRef),
                          "ACS": f2(n.enFinalACS), "Iluminacion": f2(n.enFinalIlum)},
            EnergiaPrimariaNoRenovable={
                "Global": f2(n.enPrimNoRenMostrar),
                "GlobalDiferenciaSituacionInicial":
                    f2(r.enPrimNoRenMostrar - n.enPrimNoRenMostrar),
                "Calefaccion": f2(n.enPrimNoRenCal), "Refrigeracion": f2(n.enPrimNoRenRef),
                "ACS": f2(n.enPrimNoRenACS), "Iluminacion": f2(n.enPrimNoRenIlum)},
            CalificacionEnergiaPrimariaNoRenovable=_notas(n, "enPrimNoRen", resN),
            EmisionesCO2={"Global": f2(n.emisionesMostrar),
                          "GlobalDiferenciaSituacionInicial":
                              f2(r.emisionesMostrar - n.emisionesMostrar),
                          "Calefaccion": f2(n.emisionesCal),
                          "Refrigeracion": f2(n.emisionesRef),
                          "ACS": f2(n.emisionesACS), "Iluminacion": f2(n.emisionesIlum)},
            CalificacionEmisionesCO2=_notas(n, "emisiones", resN))


def _escribe_getPruebasComprobacionesInspecciones(xml, m):
    conf = m.conf
    visita = conf[6]
    xml.PruebasComprobacionesInspecciones(FechaVisita="/".join(visita),
                                          Datos=conf[3])


def _escribe_getDatosPersonalizados(xml, m):
    xml.DatosPersonalizados(Aplicacion="VOKA", FechaGeneracion="/".join(HOY))


# The Python writer, section by section: (builder of the add-on's writer,
# the document methods that builder calls, this writer's section), in the
# certificate's order.
ESCRITOR = (
    ('getDatosDelCertificador', ('DatosDelCertificador',), _escribe_getDatosDelCertificador),
    ('getIdentificacionEdificio', ('IdentificacionEdificio',), _escribe_getIdentificacionEdificio),
    ('getDatosGeneralesYGeometria', ('DatosGeneralesyGeometria', 'PorcentajeSuperficieAcristalada'), _escribe_getDatosGeneralesYGeometria),
    ('getCerramientosOpacos', ('CerramientoOpaco',), _escribe_getCerramientosOpacos),
    ('getHuecosyLucernarios', ('Hueco',), _escribe_getHuecosyLucernarios),
    ('getPuentesTermicos', ('PuenteTermico',), _escribe_getPuentesTermicos),
    ('getGeneradores', ('InstalacionACS', 'GeneradorDeCalefaccion', 'GeneradorDeRefrigeracion', 'datosInstalacionesTermicas'), _escribe_getGeneradores),
    ('getTorresRefrigeracion', ('TorreRefrigeracion',), _escribe_getTorresRefrigeracion),
    ('getVentiladoresyBombas', ('VentilacionYBombeo',), _escribe_getVentiladoresyBombas),
    ('getInstalacionesIluminacion', ('InstalacionIluminacion', 'PotenciaTotalInstaladaIluminacion'), _escribe_getInstalacionesIluminacion),
    ('getCondicionesFuncionamientoyOcupacion', ('CondicionesFuncionamientoyOcupacion',), _escribe_getCondicionesFuncionamientoyOcupacion),
    ('getContribucionesEnergeticas', ('EnergiaRenovable', 'EnergiaRenovableTermica', 'EnergiaRenovableElectrica'), _escribe_getContribucionesEnergeticas),
    ('getDemanda', ('DemandaEdificioObjeto', 'DemandaEdificioDeReferencia'), _escribe_getDemanda),
    ('getConsumo', ('ConsumoEnergiaFinal', 'ConsumoEnergiaPrimariaNoRenovable', 'ConsumoFactoresdePasoFinalAPrimariaNoRenovable', 'ConsumoFactoresdePasoFinalAEmisiones'), _escribe_getConsumo),
    ('getEmisionesCO2', ('EmisionesCO2',), _escribe_getEmisionesCO2),
    ('getNotasCalificacion', ('CalificacionDemanda', 'CalificacionEnergiaPrimariaNoRenovable', 'CalificacionEmisionesCO2', 'EscalaDemandaCalefaccion', 'EscalaDemandaRefrigeracion', 'EscalaEnPrimNoRen', 'EscalaEmisiones'), _escribe_getNotasCalificacion),
    ('getMedidasMejora', ('MedidaDeMejora',), _escribe_getMedidasMejora),
    ('getPruebasComprobacionesInspecciones', ('PruebasComprobacionesInspecciones',), _escribe_getPruebasComprobacionesInspecciones),
    ('getDatosPersonalizados', ('DatosPersonalizados',), _escribe_getDatosPersonalizados),
)


def rellenaCertificado(xml, carga):
    """Fills ``xml`` with every section of the certificate of a sample,
    the way the add-on's content writer hands them to the host."""
    m = _Muestra(carga)
    for _, _, escribe in ESCRITOR:
        escribe(xml, m)


def lee(ruta):
    return etree.parse(ruta).getroot()


def textos(raiz, ruta):
    return [e.text for e in raiz.iterfind(ruta)]


# --------------------------------------------------------------------------
# the XML document: layout and validation

def test_official_samples_validate(esquema, shared_dir):
    """The validator itself accepts the two official sample certificates."""
    for nombre in ("EjemploResidencial.xml", "EjemploTerciario.xml"):
        doc = lxml_etree.parse(os.path.join(shared_dir, "certificate-xml", nombre))
        assert esquema.validate(doc), esquema.error_log


def test_full_certificate_of_sample_validates(muestra, esquema, tmp_path):
    xml = ArchivoXML(encoding="utf-8")
    rellenaCertificado(xml, muestra)
    destino = tmp_path / "certificado.xml"
    xml.grabaArchivo(str(destino))
    doc = lxml_etree.parse(str(destino))
    assert esquema.validate(doc), esquema.error_log
    raiz = doc.getroot()
    assert raiz.tag == "DatosEnergeticosDelEdificio"
    assert raiz.get("version") == "2.0"
    assert destino.read_bytes().startswith(b'<?xml version="1.0" encoding="UTF-8"?>')
    # sections in the official order
    assert [h.tag for h in raiz][:4] == [
        "DatosDelCertificador", "IdentificacionEdificio",
        "DatosGeneralesyGeometria", "DatosEnvolventeTermica"]
    di = muestra.edificio.datosIniciales
    assert len(raiz.findall("DatosEnvolventeTermica/CerramientosOpacos/Elemento")) \
        == len(di.listadoCerramientos)
    assert len(raiz.findall("DatosEnvolventeTermica/HuecosyLucernarios/Elemento")) \
        == len(di.listadoHuecos)
    assert len(raiz.findall("DatosEnvolventeTermica/PuentesTermicos/Elemento")) \
        == len(di.puentesTermicos)
    # each rating indicator is one element holding all its letters
    assert len(raiz.findall("Calificacion/EnergiaPrimariaNoRenovable")) == 1
    assert raiz.find("Calificacion/EnergiaPrimariaNoRenovable/Global") is not None
    assert len(raiz.findall("Consumo/EnergiaFinalVectores/*")) == 8


def test_writer_module_output_validates(muestra, esquema, tmp_path):
    """The add-on's own writer, when built, produces a valid certificate
    from each sample through this host."""
    emisor = pytest.importorskip("Quirova.emisorInforme")
    faltan = [n for n in ("getGeneradores", "getTorresRefrigeracion", "getVentiladoresyBombas",
                          "getInstalacionesIluminacion", "getCondicionesFuncionamientoyOcupacion",
                          "getContribucionesEnergeticas", "getDemanda", "getConsumo",
                          "getEmisionesCO2", "getNotasCalificacion", "getMedidasMejora")
              if not hasattr(emisor, n)]
    if faltan:
        pytest.skip("the writer does not build these sections yet: " + ", ".join(faltan))
    proyecto = tmp_path / "proyecto.vok"
    xml = emisor.emisorInforme(str(proyecto), muestra.edificio,
                               muestra.datosAdmin, muestra.conjuntosMedidas,
                               muestra.configuracionInforme, "CertificacionNuevo")
    assert xml.logErrores == []
    doc = lxml_etree.parse(str(tmp_path / "proyecto.xml"))
    assert esquema.validate(doc), esquema.error_log


def test_writer_module_makes_the_python_writers_calls(muestra, monkeypatch, tmp_path):
    """Differential check: for every builder the add-on's writer has, the
    document calls it makes for a sample (methods, keywords in order,
    values) are the Python writer's, section by section."""
    emisor = pytest.importorskip("Quirova.emisorInforme")
    monkeypatch.setattr(emisor, "ArchivoXML", ArchivoXML)
    monkeypatch.setattr(emisor, "getFechaActualConFormatoAdecuado", lambda: list(HOY))
    xml = emisor.emisorInforme(str(tmp_path / "proyecto.vok"), muestra.edificio,
                               muestra.datosAdmin, muestra.conjuntosMedidas,
                               muestra.configuracionInforme, "CertificacionNuevo")
    comprobados = 0
    m = _Muestra(muestra)
    for builder, metodos, escribe in ESCRITOR:
        if not hasattr(emisor, builder):
            continue
        esperado = ArchivoXML()
        escribe(esperado, m)
        obtenido = [(n, list(kw.items())) for n, kw in xml.llamadas if n in metodos]
        assert obtenido == [(n, list(kw.items())) for n, kw in esperado.llamadas], builder
        comprobados += 1
    assert comprobados >= 8
    # Every call the module made belongs to a section checked above.
    checked = set(n for b, ms, _ in ESCRITOR if hasattr(emisor, b) for n in ms)
    assert set(n for n, _ in xml.llamadas) <= checked


def test_partial_certificate_keeps_schema_names_and_nesting(muestra, esquema):
    """Only envelope and geometry sections: not a whole certificate, but
    every element sits where the schema declares it."""
    xml = ArchivoXML()
    completo = ArchivoXML()
    rellenaCertificado(completo, muestra)
    for nombre, campos in completo.llamadas:
        if nombre in ("DatosGeneralesyGeometria", "PorcentajeSuperficieAcristalada",
                      "CerramientoOpaco", "Hueco", "PuenteTermico"):
            getattr(xml, nombre)(**campos)
    raiz = lxml_etree.fromstring(xml.generaXML())
    assert not esquema.validate(raiz.getroottree())
    # All reported errors are missing sections, none an unexpected element.
    for error in esquema.error_log:
        assert "Missing child element" in error.message or \
            "is not complete" in error.message, error.message
    assert [h.tag for h in raiz] == ["DatosGeneralesyGeometria",
                                     "DatosEnvolventeTermica"]


def test_single_keyword_rating_calls_combine_into_one_element():
    xml = ArchivoXML()
    xml.CalificacionEnergiaPrimariaNoRenovable(Calefaccion="B")
    xml.CalificacionEnergiaPrimariaNoRenovable(ACS="C")
    xml.EscalaEnPrimNoRen(F="6.00", E="5.00", D="4.00", C="3.00", B="2.00", A="1.00")
    xml.CalificacionEnergiaPrimariaNoRenovable(Global="A")
    xml.CalificacionDemanda()
    xml.CalificacionEmisionesCO2(Global="D")
    xml.CalificacionEmisionesCO2(Global="E")  # a repeated field is replaced
    raiz = etree.fromstring(xml.generaXML())
    ep = raiz.findall("Calificacion/EnergiaPrimariaNoRenovable")
    assert len(ep) == 1
    assert [h.tag for h in ep[0]] == ["Global", "Calefaccion", "ACS", "EscalaGlobal"]
    # the scale is a sequence in the schema: written A to F whatever the call
    assert [h.tag for h in ep[0].find("EscalaGlobal")] == list("ABCDEF")
    assert raiz.find("Calificacion/Demanda") is not None
    assert len(raiz.find("Calificacion/Demanda")) == 0
    assert textos(raiz, "Calificacion/EmisionesCO2/Global") == ["E"]


def test_repeated_calls_add_elements_and_sections_are_placed():
    xml = ArchivoXML()
    xml.PruebasComprobacionesInspecciones(FechaVisita="1/2/2026", Datos="a")
    xml.InstalacionIluminacion(Nombre="L1", PotenciaInstalada="1.00")
    xml.InstalacionIluminacion(Nombre="L2", PotenciaInstalada="2.00")
    xml.PotenciaTotalInstaladaIluminacion(PotenciaTotalInstalada="3.00")
    xml.PruebasComprobacionesInspecciones(FechaVisita="2/2/2026", Datos="b")
    xml.ConsumoEnergiaFinal(Combustible="GLP", Global="1.00")
    xml.ConsumoEnergiaFinal(Combustible="GasNatural", Global="2.00")
    xml.ConsumoEnergiaFinal(Combustible="GLP", ACS="0.50")
    xml.GeneradorDeRefrigeracion(Nombre="R")
    xml.GeneradorDeCalefaccion(Nombre="C1")
    xml.GeneradorDeCalefaccion(Nombre="C2")
    xml.DatosDelCertificador(Fecha="5/3/2026")
    raiz = etree.fromstring(xml.generaXML())
    assert [h.tag for h in raiz] == [
        "DatosDelCertificador", "InstalacionesTermicas",
        "InstalacionesIluminacion", "Consumo",
        "PruebasComprobacionesInspecciones"]
    assert textos(raiz, "PruebasComprobacionesInspecciones/Visita/Datos") == ["a", "b"]
    ilum = raiz.find("InstalacionesIluminacion")
    assert [h.tag for h in ilum] == ["PotenciaTotalInstalada", "Espacio", "Espacio"]
    assert textos(raiz, "InstalacionesIluminacion/Espacio/Nombre") == ["L1", "L2"]
    vectores = raiz.find("Consumo/EnergiaFinalVectores")
    assert [h.tag for h in vectores] == ["GasNatural", "GLP"]
    assert [(h.tag, h.text) for h in vectores.find("GLP")] == [
        ("Global", "1.00"), ("ACS", "0.50")]
    termicas = raiz.find("InstalacionesTermicas")
    assert [h.tag for h in termicas] == ["GeneradoresDeCalefaccion",
                                         "GeneradoresDeRefrigeracion"]
    assert textos(termicas, "GeneradoresDeCalefaccion/Generador/Nombre") == ["C1", "C2"]


def test_calls_are_recorded_in_order_and_keyword_only():
    xml = ArchivoXML(encoding="utf-8")
    assert xml.encoding == "utf-8" and xml.logErrores == [] and xml.llamadas == []
    for nombre in METODOS:
        assert callable(getattr(xml, nombre)), nombre
    assert set(METODOS) == set(SECCIONES) | {"DatosPersonalizados"}
    capas = []
    assert xml.CerramientoOpaco(Nombre="M", Capas=capas) is None
    xml.datosInstalacionesTermicas()
    xml.DatosPersonalizados(Aplicacion="VOKA", Otra="x")
    assert xml.llamadas == [
        ("CerramientoOpaco", {"Nombre": "M", "Capas": []}),
        ("datosInstalacionesTermicas", {}),
        ("DatosPersonalizados", {"Aplicacion": "VOKA", "Otra": "x"})]
    assert list(xml.llamadas[0][1]) == ["Nombre", "Capas"]
    assert xml.llamadas[0][1]["Capas"] is capas
    with pytest.raises(TypeError):
        xml.Hueco("posicional")
    with pytest.raises(TypeError):
        xml.DemandaEdificioDeReferencia(Ahorro08=VACIO)  # not in that element
    with pytest.raises(TypeError):
        xml.ConsumoEnergiaFinal(Global="1.00")            # which vector?
    with pytest.raises(ValueError):
        xml.ConsumoEnergiaFinal(Combustible="Electricidad")
    assert len(xml.llamadas) == 3   # rejected calls leave no trace


@pytest.mark.parametrize("valor, texto", [
    (VACIO, "99999999.99"),
    (24.0, "24.0"),
    (1e-05, "0.00001"),
    (1e16, "10000000000000000"),
    (-0.05, "-0.05"),
    (99999999, "99999999"),
    ("12.50", "12.50"),
    (u"Calefacción", u"Calefacción"),
    (u"VOKA \u2013 certificación".encode("cp1252"), u"VOKA \u2013 certificación"),
    (u"Rúa".encode("utf-8"), u"Rúa"),
    (True, "Si"),
    (["1234567VK", "7654321VK"], "1234567VK, 7654321VK"),
    ("a & b < c > d", "a & b < c > d"),
])
def test_value_rendering(valor, texto):
    xml = ArchivoXML()
    xml.IdentificacionEdificio(NombreDelEdificio=valor)
    raiz = etree.fromstring(xml.generaXML())
    assert raiz.find("IdentificacionEdificio/NombreDelEdificio").text == texto


@pytest.mark.parametrize("valor, texto", [
    (VACIO, "99999999"),          # the sentinel cannot be an integer: truncated
    (49.0, "49"),
    (-0.7, "0"),
    (12, "12"),
    ("13", "13"),                 # text is the writer's: written as given
])
def test_integer_elements_truncate_floats(valor, texto):
    xml = ArchivoXML()
    xml.DatosGeneralesyGeometria(NumeroDePlantasBajoRasante=valor,
                                 NumeroDePlantasSobreRasante=VACIO,
                                 PorcentajeSuperficieHabitableCalefactada=valor)
    xml.PorcentajeSuperficieAcristalada(SO=valor)
    raiz = etree.fromstring(xml.generaXML())
    for ruta in ("NumeroDePlantasBajoRasante", "PorcentajeSuperficieHabitableCalefactada",
                 "PorcentajeSuperficieAcristalada/SO"):
        assert raiz.find("DatosGeneralesyGeometria/" + ruta).text == texto
    # a text element keeps the float's digits
    assert raiz.find("DatosGeneralesyGeometria/NumeroDePlantasSobreRasante").text \
        == "99999999.99"
    with pytest.raises(ValueError):
        xml.PorcentajeSuperficieAcristalada(N=float("inf"))
        xml.generaXML()


def test_integer_elements_are_those_of_the_schema(shared_dir):
    """ELEMENTOS_ENTEROS names every xs:integer element of the schema."""
    ruta = os.path.join(shared_dir, "certificate-xml",
                        "DatosEnergeticosDelEdificioSchema20.xsd")
    if not os.path.exists(ruta):
        pytest.skip("official schema not available")
    xs = "{http://www.w3.org/2001/XMLSchema}"
    enteros = set()

    def recorre(nodo, padre):
        for hijo in nodo:
            nombre = padre
            if hijo.tag == xs + "element":
                if hijo.get("type") == "xs:integer":
                    enteros.add((padre, hijo.get("name")))
                nombre = hijo.get("name")
            recorre(hijo, nombre)
    recorre(etree.parse(ruta).getroot(), None)
    # the general data are a named type: its elements hang from the section
    enteros = set(("DatosGeneralesyGeometria", n) if p is None else (p, n)
                  for p, n in enteros)
    assert enteros == set(ELEMENTOS_ENTEROS)


def test_nested_values_and_cdata():
    xml = ArchivoXML()
    capa = {"CalorEspecifico": "1000.00", "Material": "EPS", "Densidad": "30.00",
            "FactorResistenciaVapor": "20.00", "Espesor": "0.0600",
            "ConductividadTermica": "0.037"}
    xml.CerramientoOpaco(Nombre="M", Capas=[capa, capa])
    xml.MedidaDeMejora(Nombre="m", Demanda={"Global": "1.00",
                                            "GlobalDiferenciaSituacionInicial": "-10.00"},
                       CalificacionDemanda={})
    imagen = "data:image/png;base64,iVBORw0KGgo="
    xml.DatosGeneralesyGeometria(Imagen=imagen, Plano=None)
    datos = xml.generaXML()
    assert b"<![CDATA[" + imagen.encode() + b"]]>" in datos
    raiz = etree.fromstring(datos)
    capas = raiz.findall("DatosEnvolventeTermica/CerramientosOpacos/Elemento/Capas/Capa")
    assert len(capas) == 2
    assert [h.tag for h in capas[0]] == [
        "Material", "Espesor", "ConductividadTermica", "Densidad",
        "FactorResistenciaVapor", "CalorEspecifico"]
    medida = raiz.find("MedidasDeMejora/Medida")
    assert textos(medida, "Demanda/GlobalDiferenciaSituacionInicial") == ["-10.00"]
    assert len(medida.find("CalificacionDemanda")) == 0
    assert raiz.find("DatosGeneralesyGeometria/Imagen").text == imagen
    assert raiz.find("DatosGeneralesyGeometria/Plano").text is None


def test_other_encoding_is_declared_and_used(tmp_path):
    xml = ArchivoXML(encoding="iso-8859-1")
    xml.IdentificacionEdificio(Municipio=u"Valdoviño", Direccion=u"Calle \u2013 1")
    destino = tmp_path / "c.xml"
    xml.grabaArchivo(str(destino))
    datos = destino.read_bytes()
    assert datos.startswith(b'<?xml version="1.0" encoding="ISO-8859-1"?>')
    assert u"Valdoviño".encode("iso-8859-1") in datos
    raiz = lee(str(destino))
    assert raiz.find("IdentificacionEdificio/Direccion").text == u"Calle \u2013 1"


@pytest.mark.parametrize("preparar, error", [
    (lambda x: None, FileNotFoundError),                     # missing folder
    (lambda x: x.EmisionesCO2(Global=float("nan")), ValueError),
    (lambda x: x.IdentificacionEdificio(Direccion=u"a\x01b"), ValueError),
])
def test_failing_save_raises_and_writes_nothing(tmp_path, preparar, error):
    xml = ArchivoXML()
    preparar(xml)
    carpeta = tmp_path / "no_existe" if error is FileNotFoundError else tmp_path
    destino = carpeta / "certificado.xml"
    with pytest.raises(error):
        xml.grabaArchivo(str(destino))
    assert not destino.exists()


def test_unknown_encoding_fails_on_save(tmp_path):
    xml = ArchivoXML(encoding="no-such-codec")
    with pytest.raises(LookupError):
        xml.grabaArchivo(str(tmp_path / "c.xml"))


# --------------------------------------------------------------------------
# calculation functions

class _C(object):
    def __init__(self, tipo, contacto, orientacion, bruta, huecos=()):
        self.tipo, self.enContactoCon, self.orientacion = tipo, contacto, orientacion
        self.superficieBruta = bruta
        self.listadoHuecos = [type("H", (), {"superficie": s})() for s in huecos]


class _I(object):
    def __init__(self, superficieCubierta=None):
        if superficieCubierta is not None:
            self.superficieCubierta = superficieCubierta


class _Grupo(object):
    def __init__(self, listado):
        self.listado = listado


ENVOLVENTE = [
    _C(u"Fachada", u"aire", "Sur", 40.0, huecos=(6.0, "4")),
    _C(u"Fachada", u"aire", "Sur", 10.0),
    _C(u"Fachada", u"aire", "Norte", 30.0, huecos=(3.0,)),
    _C(u"Fachada", u"edificio", "Oeste", 30.0),
    _C(u"Fachada", u"terreno", "Este", 20.0, huecos=(1.0,)),
    _C(u"Cubierta", u"aire", "Techo", 50.0, huecos=(2.5,)),
    _C(u"Suelo", u"terreno", "Techo", 50.0),
    _C(u"Partición Interior", u"vertical", "Este", 12.0),
]


@pytest.mark.parametrize("orientacion, esperado", [
    ("Sur", 20.0),     # (6 + 4) / (40 + 10)
    ("Norte", 10.0),
    ("Oeste", 0.0),    # party wall: no facade to outdoor air
    ("Este", 0.0),     # only a wall against the ground
    ("SE", 0.0),
    ("Techo", 5.0),    # rooflights over roof area
])
def test_glazed_share(orientacion, esperado):
    assert fx.calculoSuperficieAcristalada(
        listadoCerramientos=ENVOLVENTE, orientacion=orientacion) == \
        pytest.approx(esperado)


def test_volume_and_compactness():
    assert fx.calculoVolumenEspacioHabitable(superficie=120, altura="2.5") == 300.0
    # outside envelope: 40+10+30 facades to air, 20 against ground, 50 roof,
    # 50 slab; the party wall and the partition do not count
    assert fx.calculoCompacidad(listadoCerramientos=ENVOLVENTE,
                                volumenEspacioHabitable=400.0) == \
        pytest.approx(400.0 / 200.0)
    with pytest.raises(ValueError):
        fx.calculoCompacidad(listadoCerramientos=ENVOLVENTE[3:4],
                             volumenEspacioHabitable=400.0)
    with pytest.raises(TypeError):
        fx.calculoVolumenEspacioHabitable(120, 2.5)


@pytest.mark.parametrize("instalaciones, esperado", [
    ([], 0.0),
    ([_I(30.0)], 25.0),
    ([_I(30.0), _I("30")], 50.0),
    ([_I(100.0), _I(60.0)], 100.0),   # overlap is capped
    ([_I()], 100.0),                   # no served area: the whole building
])
def test_covered_share(instalaciones, esperado):
    assert fx.calculoPorcentajeCubiertoInstalacion(
        listadoInstalaciones=_Grupo(instalaciones), superficie=120.0) == \
        pytest.approx(esperado)
    assert fx.calculoPorcentajeCubiertoInstalacion(
        listadoInstalaciones=instalaciones, superficie=120.0) == \
        pytest.approx(esperado)


def test_covered_share_needs_an_area():
    with pytest.raises(ValueError):
        fx.calculoPorcentajeCubiertoInstalacion(listadoInstalaciones=[],
                                                superficie=0)


@pytest.mark.parametrize("extrapeninsular, cal, ref, esperado", [
    (False, 12.13, 12.82, 21.104),   # the official residential sample
    (True, 12.13, 12.82, 23.027),
    (0, 10, 0, 10.0),
    (1, 0, "10", 8.5),
])
def test_joint_demand(extrapeninsular, cal, ref, esperado):
    assert fx.calculoDemandaConjunta(extrapeninsular=extrapeninsular,
                                     ddaCal=cal, ddaRef=ref) == \
        pytest.approx(esperado)


class _ConValor(object):
    valor = "12,5"


class _ConGetValor(object):
    def getValor(self):
        return _ConValor()


@pytest.mark.parametrize("variable, esperado", [
    (60, 60.0), (0.5, 0.5), ("60", 60.0), (" 2,5 ", 2.5), ("", 0.0),
    (_ConValor(), 12.5), (_ConGetValor(), 12.5),
])
def test_getValorVariable(variable, esperado):
    assert fx.getValorVariable(variable=variable) == esperado


@pytest.mark.parametrize("variable, error", [
    ("abc", ValueError), (None, TypeError), ([1], TypeError),
])
def test_getValorVariable_rejects(variable, error):
    with pytest.raises(error):
        fx.getValorVariable(variable=variable)


# --------------------------------------------------------------------------
# conversion factors and reference lists

@pytest.mark.parametrize("combustible, provincia, extra, nren, co2", [
    (u"Gas Natural", "Madrid", False, 1.190, 0.252),
    (u"Gasóleo-C", "Madrid", False, 1.179, 0.311),
    (u"GLP", "Las Palmas", True, 1.201, 0.254),
    (u"Carbón", "León", False, 1.082, 0.472),
    (u"BiomasaDens", "Soria", False, 0.085, 0.018),
    (u"Biomasa/Renovable", "Soria", False, 0.034, 0.018),
    (u"Biocarburante", "Madrid", False, 0.085, 0.018),
    (u"Electricidad", u"Navarra", False, 1.954, 0.331),
    (u"Electricidad", u"Navarra", True, 1.954, 0.331),
    (u"Electricidad", u"Illes Balears", False, 2.968, 0.932),
    (u"Electricidad", u"Las Palmas", False, 2.924, 0.776),
    (u"Electricidad", u"Santa Cruz de Tenerife", True, 2.924, 0.776),
    (u"Electricidad", u"Ceuta", False, 2.718, 0.721),
    (u"Electricidad", u"Melilla", True, 2.718, 0.721),
])
def test_official_conversion_factors(combustible, provincia, extra, nren, co2):
    factores = funcionesCalculo.coeficienteDePasoEnergiaPrimaria(
        combustible, provincia, extra)
    assert factores[2] == nren
    assert factores[0] == pytest.approx(factores[1] + factores[2])
    assert funcionesCalculo.coeficienteDePasoEmisiones(
        combustible, provincia, extra) == co2


def test_conversion_factor_errors():
    with pytest.raises(KeyError):
        funcionesCalculo.coeficienteDePasoEnergiaPrimaria(u"Hidrógeno", "Madrid", False)
    with pytest.raises(ValueError):
        funcionesCalculo.coeficienteDePasoEmisiones(u"Electricidad", "Atlántida", True)


def test_every_province_has_its_community():
    loc = listados.Localizacion()
    assert len(listados.listadoProvincias) == 52
    comunidades = set(loc.getCCAA(p) for p in listados.listadoProvincias)
    assert len(comunidades) == 19   # 17 communities and 2 autonomous cities
    for provincia, ccaa in [
            (u"A Coruña", u"Galicia"), (u"La Coruña", u"Galicia"),
            (u"Alicante", u"Comunitat Valenciana"), (u"Bizkaia", u"País Vasco"),
            (u"alava", u"País Vasco"), (u"Illes Balears", u"Illes Balears"),
            (u"Santa Cruz de Tenerife", u"Canarias"), (u"Ceuta", u"Ceuta"),
            (u"Madrid", u"Comunidad de Madrid"), (u"Navarra", u"Comunidad Foral de Navarra")]:
        assert loc.getCCAA(provincia) == ccaa
    with pytest.raises(KeyError):
        loc.getCCAA(u"Otro")


def test_program_version_and_date(monkeypatch):
    assert isinstance(listados.programaVersion, bytes)
    assert u"\u2013" in listados.programaVersion.decode("cp1252")
    monkeypatch.setenv("QUIROVA_FECHA_ACTUAL", "05/03/2020")
    assert coeficientesZona.getFechaActualConFormatoAdecuado() == ["05", "03", "2020"]
    monkeypatch.delenv("QUIROVA_FECHA_ACTUAL")
    hoy = coeficientesZona.getFechaActualConFormatoAdecuado()
    assert len(hoy) == 3 and all(isinstance(p, str) for p in hoy)
    for nombre in ("listadoOpcionesTorreDeRefrigeracion", "listadoOpcionesVentiladores",
                   "listadoOpcionesServicioVentiladores", "listadoOpcionesBombas",
                   "listadoOpcionesServicioBombas"):
        assert all(isinstance(e[0], str) for e in getattr(listadosWeb, nombre))


# --------------------------------------------------------------------------
# rating and sample buildings

@pytest.mark.parametrize("valor, esperado", [
    (0.0, "A"), (9.99, "A"), (10.0, "B"), (35.0, "D"), (59.99, "F"),
    (60.0, "G"), (500.0, "G"),
])
def test_rating_letter(valor, esperado):
    assert datosEdificio.calificacion(valor, [10, 20, 30, 40, 50, 60]) == esperado
    assert datosEdificio.calificacion(valor, None) == "No calificable"


def test_samples_cover_every_envelope_case():
    cargas = [cargaEdificio(n) for n in EJEMPLOS]
    cerr = [c for g in cargas for c in g.edificio.datosIniciales.listadoCerramientos]
    huecos = [h for g in cargas for h in g.edificio.datosIniciales.listadoHuecos]
    puentes = [p for g in cargas for p in g.edificio.datosIniciales.puentesTermicos]
    assert set((c.tipo, c.enContactoCon) for c in cerr) == set(_TIPO_OPACO)
    assert {"Techo", "Norte", "NE", "Este", "SE", "Sur", "SO", "Oeste", "NO"} <= \
        set(c.orientacion for c in cerr)
    assert any(c.tipo == u"Partición Interior" and c.orientacion not in
               ("Vertical", "Horizontal") for c in cerr)
    assert set(c.modoObtencion for c in cerr) == {"Conocidas", "Estimadas", "Por defecto"}
    assert set(h.__tipo__ for h in huecos) == {"HuecoConocidas", "HuecoEstimadas"}
    assert set(h.tipo for h in huecos) == {"Hueco", "Lucernario"}
    assert any(h.orientacion == "Techo" for h in huecos)
    assert any(isinstance(h.superficie, str) for h in huecos)
    assert any(isinstance(h.calculoFShueco(), str) for h in huecos)
    assert {p[5] for p in puentes} >= {"usuario_fi", "defecto", ""}
    assert any(isinstance(p[3], str) or isinstance(p[4], str) for p in puentes)
    assert any(float(p[3]) < 0 for p in puentes)
    # shares that end in exactly one half, where rounding to a whole
    # percent must go away from zero (38.5 -> 39, 14.5 -> 15)
    casa, oficinas = (g.edificio.datosIniciales for g in cargas)
    assert fx.calculoPorcentajeCubiertoInstalacion(
        listadoInstalaciones=casa.refrigeracion, superficie=casa.area) == 38.5
    assert fx.calculoSuperficieAcristalada(
        listadoCerramientos=oficinas.listadoCerramientos, orientacion="Oeste") == 14.5
    # every opening belongs to one of its building's elements
    for g in cargas:
        di = g.edificio.datosIniciales
        enCerramientos = [h for c in di.listadoCerramientos for h in c.listadoHuecos]
        assert sorted(map(id, enCerramientos)) == sorted(map(id, di.listadoHuecos))


def test_sample_loader_returns_host_objects(muestra):
    e = muestra.edificio
    di = e.datosIniciales
    assert len(muestra.datosAdmin) == 26
    assert isinstance(muestra.datosAdmin[15], list)
    assert len(muestra.configuracionInforme) == 7
    for grupo in (di.calefaccion, di.refrigeracion, di.ACS):
        assert grupo.listado
    assert di.contribuciones.listado
    assert e.datosResultados.enPrimNoRenMostrar > 0
    assert e.datosResultadosEdifRef.ddaBrutaCal > 0
    for c in muestra.conjuntosMedidas:
        assert c.calculoInversionInicial() > 0
        assert c.datosNuevoEdificio is not e
        assert c.datosNuevoEdificio.datosResultados.enPrimNoRenMostrar >= 0
    copia = copy.deepcopy(e)
    copia.datosIniciales.listadoCerramientos.pop()
    assert len(copia.datosIniciales.listadoCerramientos) == \
        len(di.listadoCerramientos) - 1
    pickle.loads(pickle.dumps(muestra.conjuntosMedidas))
    assert cargaEdificio(muestra.ruta).edificio.programa == e.programa


def test_measure_sets_change_results():
    carga = cargaEdificio("vivienda_unifamiliar")
    r0 = carga.edificio.datosResultados
    porNombre = dict((c.nombre, c) for c in carga.conjuntosMedidas)
    assert set(carga.configuracionInforme[:3]) < set(porNombre)   # one not chosen
    mejor = porNombre["Mejora de la envolvente"].datosNuevoEdificio.datosResultados
    peor = porNombre[u"Más caudal de ventilación"].datosNuevoEdificio.datosResultados
    assert mejor.enPrimNoRenMostrar < r0.enPrimNoRenMostrar
    assert peor.ddaBrutaCal > r0.ddaBrutaCal          # a set may raise demand
    assert porNombre["Mejora de la envolvente"].calculoInversionInicial() == 16700.5
    for ruta in ("noExiste", "calefaccion.listado.7.rendimiento",
                 "cerramientos.Ninguno.U"):
        with pytest.raises((KeyError, IndexError)):
            aplicaCambios(carga.edificio, {ruta: 1})


def test_recalculation_without_contributions(muestra):
    """Removing the contribution systems from a copy, as the certificate's
    renewable section does, raises primary energy and emissions and leaves
    the original untouched."""
    e = muestra.edificio
    antes = e.datosResultados
    copia = copy.deepcopy(e)
    copia.datosIniciales.sistemasContribuciones = []
    copia.datosIniciales.contribuciones = copia.datosIniciales.getListadoContribuciones()
    copia.recargarBD(datosIniciales=copia.datosIniciales)
    assert copia.recargasBD == 1 and e.recargasBD == 0
    copia.datosGlobales = datosEdificio.datosEdificioGlobales(
        copia, datosIniciales=copia.datosIniciales)
    copia.datosResultados = datosEdificio.datosEdificioResultados(
        copia, datosIniciales=copia.datosIniciales, datosGlobales=copia.datosGlobales)
    assert copia.datosResultados.enPrimNoRenMostrar > antes.enPrimNoRenMostrar
    assert copia.datosResultados.emisionesMostrar > antes.emisionesMostrar
    assert e.datosResultados is antes
    assert e.datosIniciales.contribuciones.listado


@pytest.mark.parametrize("nombre, atributo, esperado", [
    ("vivienda_unifamiliar", "ddaBrutaRef_nota", "No calificable"),
    ("vivienda_unifamiliar", "ddaBrutaCal_nota", "B"),
    ("edificio_terciario", "ddaBrutaCal_nota", "No calificable"),
    ("edificio_terciario", "enPrimNoRenRef_nota", "No calificable"),
])
def test_sample_ratings(nombre, atributo, esperado):
    assert getattr(cargaEdificio(nombre).edificio.datosResultados, atributo) == esperado


def test_results_use_official_factors():
    r = cargaEdificio("vivienda_unifamiliar").edificio.datosResultados
    esperado = (r.enFinal_GasNatural * 1.190 + r.enFinal_Electricidad * 1.954
                + r.enFinal_BiomasaDens * 0.085)
    assert r.enPrimNoRen == pytest.approx(esperado)
    assert r.emisiones_Electricidad == pytest.approx(r.enFinal_Electricidad * 0.331)
    assert math.isclose(r.enFinalCal + r.enFinalRef + r.enFinalACS + r.enFinalIlum,
                        r.enFinalMostrar, abs_tol=0.01)


def test_translation_function_is_installed(python_subprocess):
    proc = python_subprocess("""
        import builtins
        assert not hasattr(builtins, "_")
        import moduloXML.archivoXML
        print(_(u"No se ha podido grabar el archivo .xml"))
    """)
    assert proc.stdout.strip() == u"No se ha podido grabar el archivo .xml"
