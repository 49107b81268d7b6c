"""Certificate driver: document, output name, measure-set selection,
certificate date, the guarded steps, their messages and logging."""
import builtins
import copy
import logging
from types import SimpleNamespace

import pytest

from Quirova import emisorInforme as ei
from emisor_dobles import Documento, Localizacion, datos_admin, edificio

# (builders of the step, message recorded when the step fails), in order.
PASOS = [
    (["getDatosDelCertificador"],
     "No se han generado los datos del certificador porque faltan o son incorrectos"),
    (["getIdentificacionEdificio"],
     "No se han generado los datos de identificación del edificio porque faltan o son incorrectos"),
    (["getDatosGeneralesYGeometria"],
     "No se han generado los datos generales y la geometría porque faltan datos o son incorrectos"),
    (["getCerramientosOpacos"],
     "No se han generado los datos de los cerramientos opacos porque faltan o son incorrectos"),
    (["getHuecosyLucernarios"],
     "No se han generado los datos de huecos y lucernarios porque faltan o son incorrectos"),
    (["getPuentesTermicos"],
     "No se han generado los datos de Puentes térmicos porque faltan o son incorrectos"),
    (["getGeneradores"],
     "No se han generado los datos de Instalaciones térmicas porque faltan o son incorrectos"),
    (["getTorresRefrigeracion"],
     "No se han generado los datos de las torres de refrigeración porque faltan o son incorrectos"),
    (["getVentiladoresyBombas"],
     "No se han generado los datos de ventiladores y bombas porque faltan o son incorrectos"),
    (["getInstalacionesIluminacion"],
     "No se han generado los datos de la instalación de iluminación porque faltan o son incorrectos"),
    (["getCondicionesFuncionamientoyOcupacion"],
     "No se han generado los datos de las condiciones de funcionamiento y ocupación porque "
     "faltan o son incorrectos"),
    (["getContribucionesEnergeticas"],
     "No se han generado los datos de Contribuciones energéticas porque faltan o son incorrectos"),
    (["getDemanda", "getConsumo", "getEmisionesCO2", "getNotasCalificacion"],
     "No se han generado los datos de Resultados de la calificación porque se ha producido "
     "algún error"),
    (["getMedidasMejora"],
     "No se han generado los datos de las medidas de mejora porque faltan o son incorrectos"),
    (["getPruebasComprobacionesInspecciones"],
     "No se han generado los datos de pruebas, comprobaciones e inspecciones porque faltan o "
     "son incorrectos. Genere previamente el informe de certificación y después el .xml."),
    (["getDatosPersonalizados"],
     "No se han generado los datos personalizados porque faltan o son incorrectos"),
]
BUILDERS = [b for bs, _ in PASOS for b in bs]
FECHA = "No se ha definido la fecha de elaboración del certificado"
GRABAR = "No se ha podido grabar el archivo .xml"
GENERAL = "Ha habido un problema en la generación del archivo .xml"


def traduce(texto):
    return "[es] " + texto


@pytest.fixture(autouse=True)
def host(monkeypatch, tmp_path):
    """Recording document, a marking translation function and fixed host
    services, replaced where the host would."""
    monkeypatch.setattr(ei, "ArchivoXML", Documento)
    monkeypatch.setattr(ei, "Localizacion", Localizacion)
    monkeypatch.setattr(builtins, "_", traduce, raising=False)
    monkeypatch.setattr(ei, "getFechaActualConFormatoAdecuado", lambda: ["09", "01", "2026"])
    monkeypatch.setattr(ei, "DirectorioDoc", str(tmp_path / "docs"))


@pytest.fixture
def builders(monkeypatch):
    """Every section builder replaced by one that records its arguments;
    `falla` names builders that raise instead."""
    registro = SimpleNamespace(llamadas=[], falla=set())

    def doble(nombre):
        def builder(*args, **kw):
            registro.llamadas.append((nombre, args, kw))
            if nombre in registro.falla:
                raise ValueError(nombre)
        return builder

    for nombre in BUILDERS:
        monkeypatch.setattr(ei, nombre, doble(nombre), raising=False)
    return registro


def conjunto(nombre):
    return SimpleNamespace(nombre=nombre)


def configuracion(fecha=("5", "3", "2020"), nombres=("A", "B", "C")):
    if isinstance(fecha, tuple):
        fecha = list(fecha)
    return list(nombres) + ["pruebas", None, fecha, ["1", "2", "2020"]]


def test_steps_run_in_order_with_their_arguments(builders):
    obj = edificio()
    da = datos_admin()
    conjuntos = [conjunto("A"), conjunto("X"), conjunto("C"), conjunto("A")]
    conf = configuracion()
    copia = copy.deepcopy((da, conf))
    xml = ei.emisorInforme("C:/obras/casa.vok", obj, da, conjuntos, conf, "CertificacionNuevo")
    assert isinstance(xml, Documento) and xml.encoding == "utf-8"
    assert xml.logErrores == [] and xml.grabados == ["C:/obras/casa.xml"]
    d = obj.datosIniciales
    llamadas = builders.llamadas
    assert [n for n, _, _ in llamadas] == BUILDERS
    assert all(args[0] is xml for _, args, _ in llamadas)
    porNombre = dict((n, (args[1:], kw)) for n, args, kw in llamadas)
    assert porNombre["getDatosDelCertificador"] == ((da, u"5/3/2020"), {})
    assert porNombre["getIdentificacionEdificio"] == ((), dict(
        objEdificio=obj, datosAdmin=da, tipoProcedimiento="CertificacionNuevo"))
    assert porNombre["getCerramientosOpacos"] == ((), dict(cerramientos=d.listadoCerramientos))
    assert porNombre["getHuecosyLucernarios"] == ((), dict(huecos=d.listadoHuecos))
    assert porNombre["getPuentesTermicos"] == ((), dict(puentesTermicos=d.puentesTermicos))
    assert porNombre["getPruebasComprobacionesInspecciones"] == ((conf,), {})
    assert porNombre["getDatosPersonalizados"] == ((), {})
    for n in ["getDatosGeneralesYGeometria", "getGeneradores", "getInstalacionesIluminacion",
              "getCondicionesFuncionamientoyOcupacion", "getDemanda", "getConsumo",
              "getEmisionesCO2", "getNotasCalificacion"]:
        assert porNombre[n] == ((), dict(objEdificio=obj))
    # the selected sets, in the user's order, duplicates kept
    seleccion = porNombre["getMedidasMejora"][1]
    assert list(seleccion) == ["listadoConjuntosMMUsuario", "objEdificio"]
    assert seleccion["listadoConjuntosMMUsuario"] == [conjuntos[0], conjuntos[2], conjuntos[3]]
    assert (da, conf) == copia and len(conjuntos) == 4


def test_arguments_of_the_installation_steps(builders):
    obj = edificio(sistemasTorresRefrigeracion=["t"], sistemasVentiladores=["v"],
                   sistemasBombas=["b"], contribuciones=["c"])
    ei.emisorInforme("casa.vok", obj, datos_admin(), [], configuracion())
    porNombre = dict((n, kw) for n, _, kw in builders.llamadas)
    assert porNombre["getTorresRefrigeracion"] == dict(datosTorresRefrigeracion=["t"])
    assert list(porNombre["getVentiladoresyBombas"].items()) == [
        ("datosVentiladores", ["v"]), ("datosBombas", ["b"])]
    assert list(porNombre["getContribucionesEnergeticas"].items()) == [
        ("listadoContribuciones", ["c"]), ("objEdificio", obj)]


@pytest.mark.parametrize("indice", range(len(PASOS)))
def test_a_failing_step_records_its_message_and_the_rest_run(builders, indice, caplog):
    nombres, mensaje = PASOS[indice]
    builders.falla.add(nombres[0])
    with caplog.at_level(logging.WARNING):
        xml = ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion())
    assert xml.logErrores == [traduce(mensaje)]
    assert xml.grabados == ["casa.xml"]
    esperados = [b for b in BUILDERS if b not in nombres[1:]]   # one guard for the four results
    assert [n for n, _, _ in builders.llamadas] == esperados
    registros = [r for r in caplog.records if r.name == "root"]
    assert [r.getMessage() for r in registros] == ["Exception"]
    assert registros[0].levelno == logging.WARNING
    tipo, valor, tb = registros[0].exc_info
    assert tipo is ValueError and str(valor) == nombres[0] and tb is not None


def test_a_failing_rating_result_skips_the_rest_of_the_four(builders):
    builders.falla.add("getConsumo")
    xml = ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion())
    nombres = [n for n, _, _ in builders.llamadas]
    assert "getDemanda" in nombres and "getConsumo" in nombres
    assert "getEmisionesCO2" not in nombres and "getNotasCalificacion" not in nombres
    assert xml.logErrores == [traduce(PASOS[12][1])]


def test_every_step_failing_records_each_message_once_in_order(builders):
    builders.falla.update(BUILDERS)
    xml = ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion())
    assert xml.logErrores == [traduce(m) for _, m in PASOS]


def ejemplos_disponibles():
    import os
    import ejemplos
    return [n for n in ejemplos.EJEMPLOS
            if os.path.exists(os.path.join(ejemplos.DIRECTORIO_EJEMPLOS, n + ".json"))]


@pytest.mark.parametrize("nombre", ejemplos_disponibles())
def test_sample_building_with_the_host_document(monkeypatch, tmp_path, nombre):
    # the real builders and host services; the steps of sections this
    # module does not write yet fail under their guards
    from ejemplos import cargaEdificio
    from moduloXML.archivoXML import ArchivoXML
    from Calculos.listados import Localizacion as LocalizacionHost
    monkeypatch.setattr(ei, "ArchivoXML", ArchivoXML)
    monkeypatch.setattr(ei, "Localizacion", LocalizacionHost)
    s = cargaEdificio(nombre)
    copia = copy.deepcopy((s.datosAdmin, s.configuracionInforme))
    xml = ei.emisorInforme(str(tmp_path / (nombre + ".vok")), s.edificio, s.datosAdmin,
                           s.conjuntosMedidas, s.configuracionInforme, "CertificacionNuevo")
    faltan = [traduce(m) for nombres, m in PASOS if not hasattr(ei, nombres[0])]
    assert xml.logErrores == faltan
    metodos = [m for m, _ in xml.llamadas]
    for m in ["DatosDelCertificador", "IdentificacionEdificio", "DatosGeneralesyGeometria",
              "PorcentajeSuperficieAcristalada", "CerramientoOpaco", "Hueco",
              "PruebasComprobacionesInspecciones", "DatosPersonalizados"]:
        assert m in metodos
    assert (s.datosAdmin, s.configuracionInforme) == copia
    # what is written sits where the official schema puts it; only the
    # sections not written yet are missing
    import os
    from conftest import SHARED
    esquema = os.path.join(SHARED, "certificate-xml", "DatosEnergeticosDelEdificioSchema20.xsd")
    etree = pytest.importorskip("lxml.etree")
    if not os.path.exists(esquema):
        pytest.skip("official schema not available")
    validador = etree.XMLSchema(etree.parse(esquema))
    valido = validador.validate(etree.parse(str(tmp_path / (nombre + ".xml"))))
    errores = [e.message for e in validador.error_log]
    assert valido or all("Missing child element" in e for e in errores), errores


def test_argument_expressions_are_evaluated_inside_the_guard(builders):
    obj = edificio()
    del obj.datosIniciales.listadoHuecos
    xml = ei.emisorInforme("casa.vok", obj, datos_admin(), [], configuracion())
    assert xml.logErrores == [traduce(PASOS[4][1])]
    assert "getHuecosyLucernarios" not in [n for n, _, _ in builders.llamadas]


def test_builder_replaced_on_the_module_is_called(builders, monkeypatch):
    monkeypatch.setattr(ei, "getPuentesTermicos", lambda xml, puentesTermicos: xml.Marca(x=1))
    xml = ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion())
    assert xml.llamadas == [("Marca", {"x": 1})]


def test_partial_section_stays_in_the_document():
    # two good opaque elements, then one whose type and contact are not in the table
    buenos = [SimpleNamespace(nombre="M%d" % i, tipo=u"Fachada", enContactoCon=u"aire",
                              orientacion="Sur", superficieBruta=1, U=1, modoObtencion="")
              for i in (1, 2)]
    malo = SimpleNamespace(nombre="M3", tipo=u"Cubierta", enContactoCon=u"edificio",
                           orientacion="Techo", superficieBruta=1, U=1, modoObtencion="")
    obj = edificio(listadoCerramientos=buenos + [malo])
    xml = ei.emisorInforme("casa.vok", obj, datos_admin(), [], configuracion())
    assert [kw["Nombre"] for kw in xml.de("CerramientoOpaco")] == ["M1", "M2"]
    assert traduce(PASOS[3][1]) in xml.logErrores


# -- output file name ------------------------------------------------------------

@pytest.mark.parametrize("filename,salida", [
    ("C:/obras/casa.vok", "C:/obras/casa.xml"),
    ("C:/obras/CASA.VOK", "C:/obras/CASA.xml"),
    ("C:/x.vok/casa.vok", "C:/x.vok/casa.xml"),        # only the extension
    ("C:/x.VOK/casa.vok.VOK", "C:/x.VOK/casa.vok.xml"),
    ("casa.vok", "casa.xml"),
    (".vok", ".xml"),
    ("C:/obras/casa.Vok", None),
    ("C:/obras/casa.vok.bak", None),
    ("C:/obras/casa", None),
    ("", None),
    (None, None),
])
def test_output_file_name(builders, filename, salida):
    xml = ei.emisorInforme(filename, edificio(), datos_admin(), [], configuracion())
    assert xml.grabados == [salida or ei.DirectorioDoc + "/archivoXMl.xml"]


def test_default_output_name_uses_the_documents_folder_of_the_call(builders, monkeypatch):
    monkeypatch.setattr(ei, "DirectorioDoc", "D:/Mis documentos")
    xml = ei.emisorInforme()
    assert xml.grabados == ["D:/Mis documentos/archivoXMl.xml"]


@pytest.mark.parametrize("filename", [b"casa.vok", 3, ["casa.vok"]])
def test_output_name_that_is_not_text_reaches_the_caller(builders, filename):
    with pytest.raises(TypeError):
        ei.emisorInforme(filename, edificio(), datos_admin(), [], configuracion())
    assert builders.llamadas == []


def test_failing_save_is_recorded_and_the_document_returned(builders, monkeypatch):
    class NoGraba(Documento):
        def grabaArchivo(self, filename):
            raise OSError("disco lleno")
    monkeypatch.setattr(ei, "ArchivoXML", NoGraba)
    xml = ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion())
    assert isinstance(xml, NoGraba) and xml.logErrores == [traduce(GRABAR)]


def test_saved_file_with_the_host_document(tmp_path, monkeypatch):
    from moduloXML.archivoXML import ArchivoXML
    monkeypatch.setattr(ei, "ArchivoXML", ArchivoXML)
    proyecto = tmp_path / "obra.vok"
    xml = ei.emisorInforme(str(proyecto), edificio(), datos_admin(), [], configuracion())
    assert isinstance(xml, ArchivoXML)
    texto = (tmp_path / "obra.xml").read_text(encoding="utf-8")
    assert "<Fecha>5/3/2020</Fecha>" in texto and "CerramientosOpacos" in texto


# -- selection of the improvement-measure sets -----------------------------------

def test_empty_settings_select_no_set_and_fail_the_dated_steps(builders):
    builders.falla.add("getPruebasComprobacionesInspecciones")
    xml = ei.emisorInforme("casa.vok", edificio(), datos_admin(), [conjunto("A")], [])
    porNombre = dict((n, kw) for n, _, kw in builders.llamadas)
    assert porNombre["getMedidasMejora"]["listadoConjuntosMMUsuario"] == []
    assert "getDatosDelCertificador" not in porNombre
    assert xml.logErrores == [traduce(FECHA), traduce(PASOS[0][1]), traduce(PASOS[14][1])]


def test_empty_settings_with_the_real_builders():
    xml = ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], [])
    errores = xml.logErrores
    inspecciones = traduce(PASOS[14][1])
    assert errores[:2] == [traduce(FECHA), traduce(PASOS[0][1])] and inspecciones in errores
    assert len(set(errores)) == len(errores)
    assert "DatosDelCertificador" not in xml.metodos()


@pytest.mark.parametrize("conf,conjuntos,error", [
    (["A", "B"], [], IndexError),                      # fewer than three settings
    (configuracion(), [SimpleNamespace()], AttributeError),   # a set without nombre
    (None, [], TypeError),
    (configuracion(), None, TypeError),
])
def test_selection_errors_reach_the_caller(builders, conf, conjuntos, error):
    with pytest.raises(error):
        ei.emisorInforme("casa.vok", edificio(), datos_admin(), conjuntos, conf)
    assert builders.llamadas == []


# -- certificate date ------------------------------------------------------------------

@pytest.mark.parametrize("fecha,texto", [
    (["5", "3", "2020"], u"5/3/2020"),
    ([5, 3, 2020], u"5/3/2020"),
    (["", "", "2020"], u"//2020"),
    (["", "", ""], u"09/01/2026"),            # today, from the host
    (("", "", ""), u"//"),                    # not a list of three empty texts
    (["5", "3", "2020", "x"], u"5/3/2020"),
])
def test_certificate_date(builders, fecha, texto):
    conf = configuracion()
    conf[5] = fecha
    ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], conf)
    args = [a for n, a, _ in builders.llamadas if n == "getDatosDelCertificador"][0]
    assert args[2] == texto and type(args[2]) is str


@pytest.mark.parametrize("hoy", [["09", "01"], ["09", "01", "2026", "x"], None, "912"])
def test_host_date_without_three_parts_fails_date_and_certifier(builders, monkeypatch, hoy):
    monkeypatch.setattr(ei, "getFechaActualConFormatoAdecuado", lambda: hoy)
    xml = ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion(["", "", ""]))
    assert xml.logErrores == [traduce(FECHA), traduce(PASOS[0][1])]
    assert "getDatosDelCertificador" not in [n for n, _, _ in builders.llamadas]


@pytest.mark.parametrize("fecha", [["5", "3"], None, "5/3/2020", "532"])
def test_short_or_text_date_fails_date_and_certifier(builders, fecha):
    xml = ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion(fecha))
    assert xml.logErrores == [traduce(FECHA), traduce(PASOS[0][1])]


# -- recording failures: translation, log, error list ----------------------------------

def test_messages_pass_through_the_translation_function(builders, monkeypatch):
    monkeypatch.setattr(builtins, "_", lambda s: {"x": s})
    builders.falla.add("getPuentesTermicos")
    xml = ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion())
    assert xml.logErrores == [{"x": PASOS[5][1]}]


def test_recording_failure_abandons_the_rest(builders, monkeypatch, caplog):
    def traduce_salvo_puentes(s):
        if "Puentes" in s:
            raise LookupError("sin traducción")
        return traduce(s)
    monkeypatch.setattr(builtins, "_", traduce_salvo_puentes)
    builders.falla.add("getPuentesTermicos")
    with caplog.at_level(logging.WARNING):
        xml = ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion())
    assert xml.logErrores == [traduce(GENERAL)]
    assert xml.grabados == []      # the save was abandoned too
    assert [n for n, _, _ in builders.llamadas][-1] == "getPuentesTermicos"
    registros = [r for r in caplog.records if r.getMessage() == "Exception"]
    assert len(registros) == 2
    assert registros[1].exc_info[0] is LookupError
    assert isinstance(registros[1].exc_info[1].__context__, ValueError)


def test_failing_log_call_leads_to_the_general_message(builders, monkeypatch):
    llamadas = []

    def warning(*args, **kw):
        llamadas.append(args)
        if len(llamadas) == 1:
            raise RuntimeError("log roto")
    monkeypatch.setattr(logging, "warning", warning)
    builders.falla.add("getCerramientosOpacos")
    xml = ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion())
    assert xml.logErrores == [traduce(GENERAL)]
    assert llamadas == [("Exception",), ("Exception",)]


def test_error_list_without_append_and_no_translation_reach_the_caller(builders, monkeypatch):
    class SinLista(Documento):
        def __init__(self, encoding=None):
            Documento.__init__(self, encoding)
            self.logErrores = None
    monkeypatch.setattr(ei, "ArchivoXML", SinLista)
    builders.falla.add("getPuentesTermicos")
    with pytest.raises(AttributeError):
        ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion())
    monkeypatch.setattr(ei, "ArchivoXML", Documento)
    monkeypatch.setattr(ei, "Localizacion", Localizacion)
    monkeypatch.delattr(builtins, "_")
    with pytest.raises(NameError):
        ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion())


def test_no_translation_needed_when_nothing_fails(builders, monkeypatch):
    monkeypatch.delattr(builtins, "_")
    xml = ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion())
    assert xml.logErrores == [] and xml.grabados == ["casa.xml"]


def test_document_class_failure_reaches_the_caller(monkeypatch):
    def rota(encoding):
        raise OSError("sin documento")
    monkeypatch.setattr(ei, "ArchivoXML", rota)
    with pytest.raises(OSError):
        ei.emisorInforme("casa.vok", edificio(), datos_admin(), [], configuracion())


@pytest.mark.parametrize("llamada", [
    lambda: ei.emisorInforme("a.vok", None, [], [], [], "x", 7),
    lambda: ei.emisorInforme(fichero="a.vok"),
    lambda: ei.emisorInforme("a.vok", filename="b.vok"),
])
def test_argument_errors(llamada):
    with pytest.raises(TypeError):
        llamada()


# -- module ------------------------------------------------------------------------------

def test_module_constants():
    assert ei.valorVacio == 99999999.99 and type(ei.valorVacio) is float


def test_import_binds_the_host_names(python_subprocess):
    proc = python_subprocess("""
        import directorios
        from Quirova import emisorInforme as ei
        from Calculos.listados import programaVersion, Localizacion
        from moduloXML.archivoXML import ArchivoXML
        assert ei.programaVersion is programaVersion and ei.Localizacion is Localizacion
        assert ei.ArchivoXML is ArchivoXML
        assert ei.DirectorioDoc == directorios.BuscaDirectorios().DirectorioDoc == "/docs/aqui"
        print("ok")
    """, env={"QUIROVA_DIRECTORIO_DOC": "/docs/aqui"})
    assert proc.stdout.strip() == "ok"


@pytest.mark.parametrize("modulo", ["datosEdificio", "moduloXML.funcionesXML", "Calculos.listados",
                                    "directorios"])
def test_missing_host_module_fails_the_import(python_subprocess, modulo):
    proc = python_subprocess("""
        import sys
        sys.modules[%r] = None
        try:
            import Quirova.emisorInforme
        except ImportError as e:
            print("ImportError")
    """ % modulo)
    assert proc.stdout.strip() == "ImportError"
