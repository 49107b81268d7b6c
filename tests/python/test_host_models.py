"""The stand-in model layer keeps a real SQLite file behind its classes."""
import pytest

from Quirova.librerias.miDjangoModel_v122 import models


@pytest.fixture
def clases(tmp_path):
    class GrupoPrueba(models.Model):
        objects = models.Manager()
        nombre = models.CharField(verbose_name="Nombre")

    class ElementoPrueba(models.Model):
        objects = models.Manager()
        nombre = models.CharField(verbose_name="Nombre")
        grupo = models.ForeignKey(GrupoPrueba)
        espesor = models.FloatField(verbose_name="Espesor", default=0.1, min=0.0)

    ruta = str(tmp_path / "bbdd.dat")
    GrupoPrueba.rutaBaseDatos = ElementoPrueba.rutaBaseDatos = ruta
    return GrupoPrueba, ElementoPrueba


def test_instances_register_and_round_trip_through_the_file(clases):
    Grupo, Elemento = clases
    assert not Grupo.existeTablaSqlite()
    Grupo.crearTablaSqlite()
    Elemento.crearTablaSqlite()
    assert Grupo.existeTablaSqlite()
    muros = Grupo(id=1, nombre="Muros")
    Grupo(id=2, nombre="Cubiertas")
    Elemento(id=10, nombre="Ladrillo", grupo=muros, espesor=0.24)
    Elemento(id=11, nombre="Bloque", grupo=muros)
    assert [e.nombre for e in Elemento.objects.all()] == ["Ladrillo", "Bloque"]
    assert Elemento.objects.get(nombre="Bloque").espesor == 0.1
    Grupo.rellenarTablaSqlite()
    Elemento.rellenarTablaSqlite()

    del Grupo._tabla[:], Elemento._tabla[:]
    Grupo.cargaTablaDesdeBBDD()
    Elemento.cargaTablaDesdeBBDD()
    muros = Grupo.objects.get(nombre="Muros")
    assert [e.nombre for e in Elemento.objects.filter(grupo=muros)] == ["Ladrillo", "Bloque"]

    Elemento.objects.get(nombre="Ladrillo").borrarInstanciaEnTablaSqlite()
    assert [e.nombre for e in Elemento.objects.all()] == ["Bloque"]
    Elemento.cargaTablaDesdeBBDD()
    assert [e.nombre for e in Elemento.objects.all()] == ["Bloque"]


def test_missing_instance_and_unknown_field_raise(clases):
    Grupo, _ = clases
    with pytest.raises(Grupo.DoesNotExist):
        Grupo.objects.get(nombre="No existe")
    with pytest.raises(LookupError):
        Grupo.objects.get(nombre="No existe")
    with pytest.raises(TypeError):
        Grupo(nombre="x", color="rojo")


def test_subclass_constructor_fields_survive_the_base_constructor():
    class Fila(models.Model):
        objects = models.Manager()
        zona = models.ChoiceField(verbose_name="Zona", choices=["D3"], default="A1")

        def __init__(self, campos):
            self.zona = campos[0]
            models.Model.__init__(self)

    Fila(["D3"])
    assert [f.zona for f in Fila.objects.all()] == ["D3"]
