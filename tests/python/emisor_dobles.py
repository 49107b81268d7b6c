"""Small doubles for the certificate writer's tests: a recording XML
document, a building made of namespaces and the administrative list."""
import copy
from types import SimpleNamespace


class Documento(object):
    """Records every section call as (method, keywords) in call order, the
    files it was asked to save and the messages appended to logErrores."""

    def __init__(self, encoding=None):
        self.encoding = encoding
        self.logErrores = []
        self.llamadas = []
        self.grabados = []

    def grabaArchivo(self, filename):
        self.grabados.append(filename)

    def __getattr__(self, nombre):
        if nombre.startswith("_"):
            raise AttributeError(nombre)

        def metodo(*args, **kw):
            assert not args, "section methods take keywords only"
            self.llamadas.append((nombre, kw))
        return metodo

    def de(self, metodo):
        """Keyword dictionaries of the calls of one method."""
        return [kw for nombre, kw in self.llamadas if nombre == metodo]

    def metodos(self):
        return [nombre for nombre, _ in self.llamadas]


class DocumentoQueFalla(Documento):
    """Fails on the n-th call of `metodo` (1-based)."""

    def __init__(self, metodo, n=1):
        Documento.__init__(self)
        self._metodo, self._n = metodo, n

    def __getattr__(self, nombre):
        real = Documento.__getattr__(self, nombre)
        if nombre != self._metodo:
            return real

        def metodo(**kw):
            if len(self.de(nombre)) + 1 == self._n:
                raise RuntimeError("document failure")
            real(**kw)
        return metodo


class Localizacion(object):
    """Answers getCCAA with a text naming the province."""

    def getCCAA(self, provincia):
        return "CCAA de %s" % provincia


def datos_admin(n=26):
    """An administrative list whose item i is the text 'dA<i>'."""
    return ["dA%d" % i for i in range(n)]


def edificio(programa="Residencial", **iniciales):
    """A building with the fields the general-data, identification and
    envelope sections read; keyword arguments override datosIniciales."""
    datos = dict(
        area=100, altura=2.7, calefaccion=["cal"], refrigeracion=["ref"],
        listadoCerramientos=[], listadoHuecos=[], puentesTermicos=[],
        imagen="img.png", plano="plano.png", cargasInternas=4.5,
        tasaVentilacion=0.63, Q_ACS=112, zonaHE1="C3", annoConstruccion=2019,
        normativaVigente="CTE 2019", tipoEdificio=u"Unifamiliar",
        tipoUsoTerciario=u"Edificio completo", sistemasTorresRefrigeracion=[],
        sistemasVentiladores=[], sistemasBombas=[], contribuciones=[])
    datos.update(iniciales)
    return SimpleNamespace(
        programa=programa,
        datosIniciales=SimpleNamespace(**datos),
        datosGlobales=SimpleNamespace(renh=0.63))


def sin(obj, *nombres):
    """A copy of a namespace without the named attributes."""
    c = copy.copy(obj)
    for n in nombres:
        delattr(c, n)
    return c
