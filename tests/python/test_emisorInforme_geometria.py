"""General data and geometry section."""
import pytest

from Quirova import emisorInforme as ei
from emisor_dobles import Documento, edificio, sin

ORIENTACIONES = ["Norte", "NE", "Este", "SE", "Sur", "SO", "Oeste", "NO"]


@pytest.fixture
def calculos(monkeypatch):
    """Replaces the host's calculation functions by recording ones; the
    returned namespace sets their results and holds the calls."""
    class Calculos(object):
        volumen = 270.0
        calefactada = 49.5
        refrigerada = 12.5
        compacidad = 1.8765
        acristalada = {o: i * 2.5 for i, o in enumerate(ORIENTACIONES)}
        llamadas = []

    c = Calculos()

    def registra(nombre, resultado):
        def f(**kw):
            c.llamadas.append((nombre, kw))
            return resultado(kw)
        monkeypatch.setattr(ei, nombre, f)

    registra("calculoVolumenEspacioHabitable", lambda kw: c.volumen)
    registra("calculoPorcentajeCubiertoInstalacion",
             lambda kw: c.calefactada if kw["listadoInstalaciones"] == ["cal"] else c.refrigerada)
    registra("calculoCompacidad", lambda kw: c.compacidad)
    registra("calculoSuperficieAcristalada", lambda kw: c.acristalada[kw["orientacion"]])
    return c


def test_residential_main_path(calculos):
    obj = edificio()
    xml = Documento()
    assert ei.getDatosGeneralesYGeometria(xml, obj) is None
    assert xml.metodos() == ["DatosGeneralesyGeometria", "PorcentajeSuperficieAcristalada"]
    general = xml.de("DatosGeneralesyGeometria")[0]
    assert list(general.items()) == [
        ("NumeroDePlantasSobreRasante", "99999999.99"),
        ("NumeroDePlantasBajoRasante", 99999999),
        ("SuperficieHabitable", "100.00"),
        ("VolumenEspacioHabitable", "270.00"),
        ("Compacidad", "1.88"),
        ("PorcentajeSuperficieHabitableCalefactada", 50),
        ("PorcentajeSuperficieHabitableRefrigerada", 13),
        ("Imagen", "img.png"),
        ("Plano", "plano.png"),
        ("DensidadFuentesInternas", "4.50"),
        ("VentilacionUsoResidencial", 0.63),
        ("VentilacionTotal", "0.23"),
        ("DemandaDiariaACS", "112.00"),
    ]
    assert type(general["NumeroDePlantasBajoRasante"]) is int
    acristalada = xml.de("PorcentajeSuperficieAcristalada")[0]
    # 0, 2.5, 5, 7.5, ... whole percents with halves away from zero
    assert list(acristalada.items()) == [("N", 0), ("NE", 3), ("E", 5), ("SE", 8),
                                         ("S", 10), ("SO", 13), ("O", 15), ("NO", 18)]
    assert all(type(v) is int for v in acristalada.values())


def test_host_functions_get_the_building_values(calculos):
    obj = edificio(area=80, altura=3)
    ei.getDatosGeneralesYGeometria(xml=Documento(), objEdificio=obj)
    d = obj.datosIniciales
    assert calculos.llamadas[:4] == [
        ("calculoVolumenEspacioHabitable", dict(superficie=80, altura=3)),
        ("calculoPorcentajeCubiertoInstalacion", dict(listadoInstalaciones=["cal"], superficie=80)),
        ("calculoPorcentajeCubiertoInstalacion", dict(listadoInstalaciones=["ref"], superficie=80)),
        ("calculoCompacidad", dict(listadoCerramientos=d.listadoCerramientos,
                                   volumenEspacioHabitable=270.0)),
    ]
    assert calculos.llamadas[4:] == [
        ("calculoSuperficieAcristalada", dict(listadoCerramientos=d.listadoCerramientos,
                                              orientacion=o)) for o in ORIENTACIONES]
    assert calculos.llamadas[3][1]["listadoCerramientos"] is d.listadoCerramientos


@pytest.mark.parametrize("programa", ["Terciario", "residencial", "", None])
def test_tertiary_has_no_residential_ventilation(calculos, programa):
    obj = edificio(programa)
    obj.datosIniciales = sin(obj.datosIniciales, "tasaVentilacion")   # never read
    xml = Documento()
    ei.getDatosGeneralesYGeometria(xml, obj)
    general = xml.de("DatosGeneralesyGeometria")[0]
    assert len(general) == 12 and "VentilacionUsoResidencial" not in general
    assert list(general)[-2:] == ["VentilacionTotal", "DemandaDiariaACS"]


@pytest.mark.parametrize("valor,entero", [
    (49.5, 50), (12.5, 13), (12.49, 12), (-0.5, -1), (0.125 * 100, 13), (2.5, 3),
    (0.5, 1), (1.5, 2), (99.5, 100), (7, 7), (0, 0), (0.49999999999999994, 0),
])
def test_whole_percent_halves_away_from_zero(calculos, valor, entero):
    calculos.calefactada = valor
    xml = Documento()
    ei.getDatosGeneralesYGeometria(xml, edificio())
    assert xml.de("DatosGeneralesyGeometria")[0]["PorcentajeSuperficieHabitableCalefactada"] == entero


@pytest.mark.parametrize("renh,altura,texto", [
    (0.63, 2.7, "0.23"),
    (1, 3, "0.33"),     # two ints: true division
    (3, 2, "1.50"),
    (-1, 3, "-0.33"),
])
def test_total_ventilation(calculos, renh, altura, texto):
    obj = edificio(altura=altura)
    obj.datosGlobales.renh = renh
    xml = Documento()
    ei.getDatosGeneralesYGeometria(xml, obj)
    assert xml.de("DatosGeneralesyGeometria")[0]["VentilacionTotal"] == texto


@pytest.mark.parametrize("cambio,error", [
    (dict(altura=0), ZeroDivisionError),
    (dict(area="100"), TypeError),            # two decimals need a number
    (dict(cargasInternas=None), TypeError),
    (dict(Q_ACS="112"), TypeError),
    # "nan" or "inf" is no number the certificate can hold
    (dict(area=float("nan")), ValueError),
    (dict(cargasInternas=float("inf")), ValueError),
    (dict(Q_ACS=-float("inf")), ValueError),
])
def test_bad_values_leave_the_section_unwritten(calculos, cambio, error):
    xml = Documento()
    with pytest.raises(error):
        ei.getDatosGeneralesYGeometria(xml, edificio(**cambio))
    assert xml.llamadas == []


@pytest.mark.parametrize("atributo", ["compacidad", "calefactada"])
def test_non_numeric_host_result_fails(calculos, atributo):
    setattr(calculos, atributo, "1.5")
    xml = Documento()
    with pytest.raises(TypeError):
        ei.getDatosGeneralesYGeometria(xml, edificio())
    assert xml.llamadas == []


@pytest.mark.parametrize("atributo,valor", [("volumen", float("nan")),
                                             ("compacidad", float("inf"))])
def test_non_finite_host_result_fails(calculos, atributo, valor):
    setattr(calculos, atributo, valor)
    xml = Documento()
    with pytest.raises(ValueError):
        ei.getDatosGeneralesYGeometria(xml, edificio())
    assert xml.llamadas == []


def test_missing_attribute_fails_before_any_call(calculos):
    obj = edificio()
    obj.datosIniciales = sin(obj.datosIniciales, "Q_ACS")
    xml = Documento()
    with pytest.raises(AttributeError):
        ei.getDatosGeneralesYGeometria(xml, obj)
    assert xml.llamadas == []


def test_glazed_share_failure_keeps_the_general_data(calculos):
    calculos.acristalada["Oeste"] = None
    xml = Documento()
    with pytest.raises(TypeError):
        ei.getDatosGeneralesYGeometria(xml, edificio())
    assert xml.metodos() == ["DatosGeneralesyGeometria"]


def test_host_function_replaced_on_the_module_is_used(calculos, monkeypatch):
    monkeypatch.setattr(ei, "calculoCompacidad", lambda **kw: 9.999)
    xml = Documento()
    ei.getDatosGeneralesYGeometria(xml, edificio())
    assert xml.de("DatosGeneralesyGeometria")[0]["Compacidad"] == "10.00"


@pytest.mark.parametrize("args,kw", [((Documento(),), {}), ((), {"objEdificio": None}),
                                     ((Documento(), None, None), {})])
def test_both_arguments_required(args, kw):
    with pytest.raises(TypeError):
        ei.getDatosGeneralesYGeometria(*args, **kw)
