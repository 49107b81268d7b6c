# -*- coding: utf-8 -*-
"""Lighting installations and the operating and occupancy conditions of
the building's spaces."""
from types import SimpleNamespace

import pytest

from Quirova import emisorInforme as ei
from emisor_dobles import Documento, DocumentoQueFalla
from esquema_certificado import fuera_de_lugar

PERFILES = [
    (u"Intensidad Baja - 8h", u"noresidencial-8h-baja"),
    (u"Intensidad Media - 8h", u"noresidencial-8h-media"),
    (u"Intensidad Alta - 8h", u"noresidencial-8h-alta"),
    (u"Intensidad Baja - 12h", u"noresidencial-12h-baja"),
    (u"Intensidad Media - 12h", u"noresidencial-12h-media"),
    (u"Intensidad Alta - 12h", u"noresidencial-12h-alta"),
    (u"Intensidad Baja - 16h", u"noresidencial-16h-baja"),
    (u"Intensidad Media - 16h", u"noresidencial-16h-media"),
    (u"Intensidad Alta - 16h", u"noresidencial-16h-alta"),
    (u"Intensidad Baja - 24h", u"noresidencial-24h-baja"),
    (u"Intensidad Media - 24h", u"noresidencial-24h-media"),
    (u"Intensidad Alta - 24h", u"noresidencial-24h-alta"),
]
ESPACIO = ["Nombre", "Superficie", "NivelDeAcondicionamiento", "PerfilDeUso"]


def sistema(nombre="L1", potencia=1200, veei=2.5, modo="Conocidas", iluminancia=500):
    return [nombre, "zona", potencia, veei, 3120, "control", "", "", modo,
            [100.0, iluminancia]]


def edificio(programa="Terciario", sistemas=(), zonas=(), area=500,
             tipoEdificio=u"Intensidad Media - 12h"):
    return SimpleNamespace(
        programa=programa,
        subgrupos=[SimpleNamespace(nombre=n, superficie=s) for n, s in zonas],
        datosIniciales=SimpleNamespace(sistemasIluminacion=list(sistemas), area=area,
                                       tipoEdificio=tipoEdificio))


# -- lighting --------------------------------------------------------------------------

def test_lighting_main_path():
    obj = edificio(sistemas=[sistema("Oficinas", 1200, 2.1, "Conocidas", 500),
                             sistema("Aseos", "800", "3.456", "Estimadas", "200")])
    xml = Documento()
    assert ei.getInstalacionesIluminacion(xml, obj) is None
    assert xml.llamadas == [
        ("PotenciaTotalInstaladaIluminacion", dict(PotenciaTotalInstalada="4.00")),
        ("InstalacionIluminacion", dict(Nombre="Oficinas", PotenciaInstalada="1200.00",
                                        VEEI="2.10", IluminanciaMedia="500.00",
                                        ModoDeObtencion="Usuario")),
        ("InstalacionIluminacion", dict(Nombre="Aseos", PotenciaInstalada="800.00",
                                        VEEI="3.46", IluminanciaMedia="200.00",
                                        ModoDeObtencion="Estimado"))]
    assert list(xml.de("InstalacionIluminacion")[0]) == [
        "Nombre", "PotenciaInstalada", "VEEI", "IluminanciaMedia", "ModoDeObtencion"]


def test_residential_building_writes_no_lighting():
    # not even the total, and the lighting systems are never read
    obj = edificio(programa="Residencial")
    del obj.datosIniciales.sistemasIluminacion
    xml = Documento()
    ei.getInstalacionesIluminacion(xml, objEdificio=obj)
    assert xml.llamadas == []


@pytest.mark.parametrize("programa", ["residencial", "Terciario", "", None])
def test_every_other_use_is_lit(programa):
    xml = Documento()
    ei.getInstalacionesIluminacion(xml, edificio(programa=programa))
    assert xml.llamadas == [("PotenciaTotalInstaladaIluminacion",
                             dict(PotenciaTotalInstalada="0.00"))]


@pytest.mark.parametrize("potencias,area,total", [
    ([1200, 800], 500, "4.00"),
    ([], 500, "0.00"),
    (["1100", 4200.0], 850.0, "6.24"),
    ([10], 3, "3.33"),            # true division
    ([1], -4, "-0.25"),
])
def test_installed_power_per_floor_area(potencias, area, total):
    xml = Documento()
    ei.getInstalacionesIluminacion(xml, edificio(
        sistemas=[sistema("L%d" % i, p) for i, p in enumerate(potencias)], area=area))
    assert xml.de("PotenciaTotalInstaladaIluminacion") == [dict(PotenciaTotalInstalada=total)]
    assert len(xml.de("InstalacionIluminacion")) == len(potencias)


@pytest.mark.parametrize("cambio,error", [
    (dict(area=0), ZeroDivisionError),
    (dict(area=0.0), ZeroDivisionError),
    (dict(area="500"), TypeError),          # the floor area is not converted
    (dict(area=None), TypeError),
    (dict(sistemas=[sistema(), sistema("L2", "mucha")]), ValueError),
    (dict(sistemas=[sistema(), ["sólo nombre"]]), IndexError),
    (dict(sistemas=[sistema(), sistema("L2", float("inf"))]), ValueError),
])
def test_a_bad_total_writes_nothing(cambio, error):
    datos = dict(sistemas=[sistema()])
    datos.update(cambio)
    xml = Documento()
    with pytest.raises(error):
        ei.getInstalacionesIluminacion(xml, edificio(**datos))
    assert xml.llamadas == []


@pytest.mark.parametrize("malo,error", [
    (sistema("L2", veei="alto"), ValueError),
    (sistema("L2", veei=None), TypeError),
    (sistema("L2", iluminancia=""), ValueError),
    (sistema("L2", modo=None), TypeError),
    (sistema("L2")[:9], IndexError),
    (sistema("L2")[:9] + [[500]], IndexError),
])
def test_failing_lighting_system_keeps_the_ones_before(malo, error):
    xml = Documento()
    with pytest.raises(error):
        ei.getInstalacionesIluminacion(xml, edificio(sistemas=[sistema("L1"), malo,
                                                               sistema("L3")]))
    assert xml.metodos() == ["PotenciaTotalInstaladaIluminacion", "InstalacionIluminacion"]


def test_lighting_document_failure_propagates():
    xml = DocumentoQueFalla("InstalacionIluminacion", n=2)
    with pytest.raises(RuntimeError):
        ei.getInstalacionesIluminacion(xml, edificio(sistemas=[sistema(), sistema("L2")]))
    assert len(xml.de("InstalacionIluminacion")) == 1


def test_lighting_needs_a_building():
    with pytest.raises(AttributeError):
        ei.getInstalacionesIluminacion(Documento())


# -- operating and occupancy conditions ---------------------------------------------------

@pytest.mark.parametrize("tipo,perfil", PERFILES)
def test_usage_profile_table(tipo, perfil):
    xml = Documento()
    ei.getCondicionesFuncionamientoyOcupacion(xml, edificio(
        tipoEdificio=tipo, zonas=[("Z1", 100)], area=100))
    assert xml.llamadas == [("CondicionesFuncionamientoyOcupacion", dict(
        Nombre="Z1", Superficie="100.00", NivelDeAcondicionamiento="Acondicionado",
        PerfilDeUso=perfil))]
    assert list(xml.llamadas[0][1]) == ESPACIO


@pytest.mark.parametrize("tipo", [u"Intensidad media - 12h", u"Unifamiliar", u"", None,
                                  u"Intensidad Media - 12h "])
def test_usage_outside_the_table_writes_nothing(tipo):
    xml = Documento()
    with pytest.raises(KeyError):
        ei.getCondicionesFuncionamientoyOcupacion(xml, edificio(tipoEdificio=tipo,
                                                                zonas=[("Z1", 10)]))
    assert xml.llamadas == []


def test_residential_profile_never_reads_the_usage():
    obj = edificio(programa="Residencial", zonas=[("Salón", 40), ("Dormitorios", 50)], area=100)
    del obj.datosIniciales.tipoEdificio
    xml = Documento()
    assert ei.getCondicionesFuncionamientoyOcupacion(xml, objEdificio=obj) is None
    assert xml.de("CondicionesFuncionamientoyOcupacion") == [
        dict(Nombre="Salón", Superficie="40.00", NivelDeAcondicionamiento="Acondicionado",
             PerfilDeUso="residencial-24h-baja"),
        dict(Nombre="Dormitorios", Superficie="50.00", NivelDeAcondicionamiento="Acondicionado",
             PerfilDeUso="residencial-24h-baja"),
        dict(Nombre="Edificio Objeto", Superficie="10.00",
             NivelDeAcondicionamiento="Acondicionado", PerfilDeUso="residencial-24h-baja")]


@pytest.mark.parametrize("zonas,area,resto", [
    ([("A", 40), ("B", 50)], 100, "10.00"),
    ([("A", 40), ("B", 60)], 100, None),          # zones cover the area exactly
    ([("A", 70), ("B", 60)], 100, None),          # or more
    ([], 80, "80.00"),                            # no zones: the whole building
    ([], 0, None),
    ([], -5, None),
    ([("A", "45.5"), ("B", "38.2"), ("C", 21.3)], 120.0, "15.00"),   # numeric text
    ([("A", 0.1), ("B", 0.2)], 0.3, None),        # 0.1 + 0.2 is just above 0.3
    ([("A", 0.1), ("B", 0.2)], 0.31, "0.01"),
])
def test_floor_area_outside_every_zone(zonas, area, resto):
    xml = Documento()
    ei.getCondicionesFuncionamientoyOcupacion(xml, edificio(zonas=zonas, area=area))
    espacios = xml.de("CondicionesFuncionamientoyOcupacion")
    assert [e["Nombre"] for e in espacios[:len(zonas)]] == [n for n, _ in zonas]
    if resto is None:
        assert len(espacios) == len(zonas)
    else:
        assert len(espacios) == len(zonas) + 1
        assert espacios[-1] == dict(Nombre="Edificio Objeto", Superficie=resto,
                                    NivelDeAcondicionamiento="Acondicionado",
                                    PerfilDeUso="noresidencial-12h-media")


@pytest.mark.parametrize("zona,area,error,escritos", [
    (("Z2", "grande"), 100, ValueError, ["Z1"]),
    (("Z2", None), 100, TypeError, ["Z1"]),
    (("Z2", float("nan")), 100, ValueError, ["Z1"]),
    (("Z2", 10), "100", TypeError, ["Z1", "Z2"]),     # the floor area is compared as it is
    (("Z2", 10), None, TypeError, ["Z1", "Z2"]),
])
def test_failing_zone_or_area_keeps_the_spaces_before(zona, area, error, escritos):
    xml = Documento()
    with pytest.raises(error):
        ei.getCondicionesFuncionamientoyOcupacion(xml, edificio(
            zonas=[("Z1", 20), zona], area=area))
    assert [e["Nombre"] for e in xml.de("CondicionesFuncionamientoyOcupacion")] == escritos


def test_zone_without_name_fails():
    obj = edificio(zonas=[("Z1", 20)])
    obj.subgrupos.append(SimpleNamespace(superficie=5))
    xml = Documento()
    with pytest.raises(AttributeError):
        ei.getCondicionesFuncionamientoyOcupacion(xml, obj)
    assert len(xml.llamadas) == 1


def test_conditions_document_failure_propagates():
    xml = DocumentoQueFalla("CondicionesFuncionamientoyOcupacion", n=2)
    with pytest.raises(RuntimeError):
        ei.getCondicionesFuncionamientoyOcupacion(xml, edificio(zonas=[("A", 1), ("B", 2)]))
    assert len(xml.de("CondicionesFuncionamientoyOcupacion")) == 1


@pytest.mark.parametrize("llamada", [
    lambda: ei.getInstalacionesIluminacion(),
    lambda: ei.getInstalacionesIluminacion(Documento(), None, None),
    lambda: ei.getCondicionesFuncionamientoyOcupacion(Documento(), edificio=None),
])
def test_argument_errors(llamada):
    with pytest.raises(TypeError):
        llamada()


# -- the sample buildings through the host document --------------------------------------

def test_samples_in_the_host_document():
    from ejemplos import cargaEdificio
    from moduloXML.archivoXML import ArchivoXML

    oficinas = cargaEdificio("edificio_terciario").edificio
    xml = ArchivoXML()
    ei.getInstalacionesIluminacion(xml, oficinas)
    ei.getCondicionesFuncionamientoyOcupacion(xml, oficinas)
    # the writer sums the systems' item 2 and divides by the floor area
    assert xml.llamadas[0] == ("PotenciaTotalInstaladaIluminacion",
                               dict(PotenciaTotalInstalada="%0.2f" % (13.5 / 850.0)))
    # one lighting system per space, named as the space, in W/m2
    assert [(kw["Nombre"], kw["PotenciaInstalada"], kw["VEEI"], kw["IluminanciaMedia"])
            for m, kw in xml.llamadas if m == "InstalacionIluminacion"] == [
        ("Oficinas", "7.50", "1.50", "500.00"), ("Zonas comunes", "6.00", "3.00", "200.00")]
    espacios = [kw for m, kw in xml.llamadas if m == "CondicionesFuncionamientoyOcupacion"]
    assert [(e["Nombre"], e["Superficie"]) for e in espacios] == [
        ("Oficinas", "600.00"), ("Zonas comunes", "250.00")]
    assert {e["PerfilDeUso"] for e in espacios} == {"noresidencial-12h-media"}
    texto = xml.generaXML().decode("utf-8")
    assert texto.index("<PotenciaTotalInstalada>") < texto.index("<Espacio>")

    casa = cargaEdificio("vivienda_unifamiliar").edificio
    xml = ArchivoXML()
    ei.getInstalacionesIluminacion(xml, casa)
    ei.getCondicionesFuncionamientoyOcupacion(xml, casa)
    espacios = [kw for m, kw in xml.llamadas]
    assert [m for m, _ in xml.llamadas] == ["CondicionesFuncionamientoyOcupacion"] * 4
    assert espacios[-1]["Nombre"] == "Edificio Objeto"
    assert espacios[-1]["Superficie"] == "15.00"


@pytest.mark.parametrize("nombre", ["edificio_terciario", "vivienda_unifamiliar"])
def test_sections_sit_where_the_schema_declares_them(nombre, shared_dir):
    from ejemplos import cargaEdificio
    from moduloXML.archivoXML import ArchivoXML

    e = cargaEdificio(nombre).edificio
    xml = ArchivoXML()
    ei.getInstalacionesIluminacion(xml, e)
    ei.getCondicionesFuncionamientoyOcupacion(xml, e)
    assert fuera_de_lugar(shared_dir, xml) == []


def test_calls_with_the_same_number_of_keywords_keep_their_own_names():
    # a zone and a cooling tower both have four fields starting with Nombre
    xml = Documento()
    obj = edificio(zonas=[("Z1", 10)], area=10)
    for _ in range(2):
        ei.getCondicionesFuncionamientoyOcupacion(xml, obj)
        ei.getTorresRefrigeracion(xml, [["T", "", 1, 0]])
    assert [list(kw) for _, kw in xml.llamadas] == [
        ESPACIO, ["Nombre", "Tipo", "ServicioAsociado", "ConsumoDeEnergia"]] * 2
