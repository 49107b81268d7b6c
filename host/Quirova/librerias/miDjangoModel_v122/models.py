"""Stand-in for the host's table-backed model layer.

A model class declares its fields as class attributes and gets a manager
``objects``.  Every instance created is kept, in creation order, in the
class's in-memory table; the class can load that table from, and write it
to, a table of the same name in an SQLite database file
(``rutaBaseDatos``).

    class Material(Model):
        objects = Manager()
        nombre = CharField(verbose_name="Nombre")
        conductividad = FloatField(verbose_name="Conductividad", min=0.0)

    Material(nombre="Ladrillo", conductividad=0.85)
    Material.objects.get(nombre="Ladrillo")

Field values are stored as given; the layer converts nothing.  Missing
instances raise ``<Clase>.DoesNotExist`` (a ``LookupError``).
"""
import sqlite3
import sys

__all__ = [
    "Model", "Manager", "Field", "ChoiceField", "FloatField", "CharField",
    "IntegerField", "ForeignKey", "ObjectDoesNotExist", "MultipleObjectsReturned",
]


class ObjectDoesNotExist(LookupError):
    """No instance matches a ``get`` query."""


class MultipleObjectsReturned(LookupError):
    """More than one instance matches a ``get`` query."""


class Field(object):
    """A declared field.  Keywords are kept as given (``verbose_name``,
    ``default``, ``choices``, ``min``, ``max`` and any other)."""

    _contador = 0

    def __init__(self, verbose_name=None, default=None, choices=None, **opciones):
        self.verbose_name = verbose_name
        self.default = default
        self.choices = list(choices) if choices is not None else None
        self.opciones = opciones
        self.nombre = None
        Field._contador += 1
        self._orden = Field._contador

    def __set_name__(self, owner, name):
        self.nombre = name

    def aColumna(self, valor):
        """Value as stored in the database file."""
        return valor

    def deColumna(self, valor):
        """Value as read back from the database file."""
        return valor

    def __repr__(self):
        return "<%s %s>" % (type(self).__name__, self.nombre)


class ChoiceField(Field):
    """A field whose value is meant to be one of ``choices``."""


class FloatField(Field):
    """A numeric field; ``min`` and ``max`` are declared bounds."""

    def __init__(self, verbose_name=None, default=None, min=None, max=None, **opciones):
        Field.__init__(self, verbose_name=verbose_name, default=default, **opciones)
        self.min = min
        self.max = max


class CharField(Field):
    """A text field."""


class IntegerField(Field):
    """An integer field."""


class ForeignKey(Field):
    """A reference to an instance of another model class (``to``).  The
    database keeps the referenced instance's ``id``."""

    def __init__(self, to, verbose_name=None, default=None, **opciones):
        Field.__init__(self, verbose_name=verbose_name, default=default, **opciones)
        self.to = to

    def aColumna(self, valor):
        if isinstance(valor, Model):
            return valor.id
        return valor

    def deColumna(self, valor):
        if valor is None:
            return None
        for inst in self.to._tabla:
            if inst.id == valor:
                return inst
        return valor


class Manager(object):
    """Queries on a model class's in-memory table."""

    def __init__(self):
        self.model = None

    def __set_name__(self, owner, name):
        self.model = owner

    def __get__(self, instance, owner):
        if instance is not None:
            raise AttributeError("Manager isn't accessible via %s instances" % owner.__name__)
        if self.model is not owner:
            # A subclass gets a manager of its own table.
            m = Manager()
            m.model = owner
            return m
        return self

    def all(self):
        """Every instance, in creation order (a new list)."""
        return list(self.model._tabla)

    def filter(self, **condiciones):
        """Instances whose fields equal every given value, in creation order."""
        return [i for i in self.model._tabla if _coincide(i, condiciones)]

    def get(self, **condiciones):
        """The one instance whose fields equal every given value.

        Raises ``DoesNotExist`` when there is none and
        ``MultipleObjectsReturned`` when there are several."""
        encontrados = self.filter(**condiciones)
        if not encontrados:
            raise self.model.DoesNotExist(
                "%s matching query does not exist: %r" % (self.model.__name__, condiciones))
        if len(encontrados) > 1:
            raise self.model.MultipleObjectsReturned(
                "get() returned %d %s instances for %r"
                % (len(encontrados), self.model.__name__, condiciones))
        return encontrados[0]

    def count(self):
        return len(self.model._tabla)


def _coincide(instancia, condiciones):
    for campo, valor in condiciones.items():
        if not hasattr(instancia, campo) or getattr(instancia, campo) != valor:
            return False
    return True


class ModelBase(type):
    """Collects the declared fields and gives each class its own table."""

    def __new__(mcs, name, bases, attrs):
        cls = type.__new__(mcs, name, bases, attrs)
        if sys.version_info < (3, 6):
            # CPython 3.6's type.__new__ tells each declared attribute its
            # name (__set_name__); older interpreters do not.
            for nombre, valor in list(attrs.items()):
                avisa = getattr(type(valor), "__set_name__", None)
                if avisa is not None:
                    avisa(valor, cls, nombre)
        campos = {}
        for base in reversed(cls.__mro__[1:]):
            campos.update(getattr(base, "_campos", {}))
        propios = sorted(((k, v) for k, v in attrs.items() if isinstance(v, Field)),
                         key=lambda kv: kv[1]._orden)
        for k, v in propios:
            campos[k] = v
        cls._campos = campos
        cls._tabla = []
        cls.DoesNotExist = type("DoesNotExist", (ObjectDoesNotExist,), {"__module__": cls.__module__})
        cls.MultipleObjectsReturned = type(
            "MultipleObjectsReturned", (MultipleObjectsReturned,), {"__module__": cls.__module__})
        if "objects" not in attrs and not any("objects" in b.__dict__ for b in cls.__mro__[1:]):
            m = Manager()
            m.model = cls
            cls.objects = m
        return cls


def _con_metaclase(meta, *bases):
    """A base whose subclass ``meta`` makes, on both interpreters (the class
    statement's ``metaclass=`` is CPython 3's, ``__metaclass__`` CPython 2's)."""
    class Provisional(type):
        def __new__(cls, name, _bases, attrs):
            return meta(name, bases, attrs)
    return type.__new__(Provisional, "Provisional", (), {})


class Model(_con_metaclase(ModelBase, object)):  # type: ignore[misc]
    """Base of the host's model classes.

    ``Model(**campos)`` sets the given fields (an unknown name raises
    TypeError), gives the others their default unless the subclass's own
    constructor already set them, and adds the instance to the class's
    in-memory table."""

    rutaBaseDatos = None

    def __init__(self, **campos):
        cls = type(self)
        for nombre in campos:
            if nombre != "id" and nombre not in cls._campos:
                raise TypeError("%s() got an unexpected keyword argument %r" % (cls.__name__, nombre))
        for nombre, campo in cls._campos.items():
            if nombre in campos:
                setattr(self, nombre, campos[nombre])
            elif nombre not in self.__dict__:
                setattr(self, nombre, campo.default)
        if "id" in campos:
            self.id = campos["id"]
        elif "id" not in self.__dict__:
            self.id = None
        cls._tabla.append(self)

    # Instances of the same class with the same id are the same row.
    def __eq__(self, otro):
        if self is otro:
            return True
        if type(self) is not type(otro) or self.id is None:
            return False
        return self.id == otro.id

    def __hash__(self):
        return hash((type(self).__name__, self.id)) if self.id is not None else id(self)

    def __repr__(self):
        return "<%s id=%r>" % (type(self).__name__, self.id)

    # -- database file ---------------------------------------------------
    @classmethod
    def _conexion(cls):
        if not cls.rutaBaseDatos:
            raise ValueError("%s.rutaBaseDatos is not set" % cls.__name__)
        return sqlite3.connect(cls.rutaBaseDatos)

    @classmethod
    def _nombreTabla(cls):
        return _ident(cls.__name__)

    @classmethod
    def _columnas(cls):
        return ["id"] + [n for n in cls._campos if n != "id"]

    @classmethod
    def existeTablaSqlite(cls):
        """True when the class's table exists in the database file."""
        con = cls._conexion()
        try:
            fila = con.execute("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?",
                               (cls.__name__,)).fetchone()
            return fila is not None
        finally:
            con.close()

    @classmethod
    def crearTablaSqlite(cls):
        """Creates the class's table in the database file (id plus one
        column per field)."""
        columnas = ", ".join(["id INTEGER PRIMARY KEY"] + [_ident(c) for c in cls._columnas()[1:]])
        con = cls._conexion()
        try:
            with con:
                con.execute("CREATE TABLE IF NOT EXISTS %s (%s)" % (cls._nombreTabla(), columnas))
        finally:
            con.close()

    @classmethod
    def rellenarTablaSqlite(cls):
        """Writes every in-memory instance into the table (instances
        without an id get the next free one)."""
        columnas = cls._columnas()
        con = cls._conexion()
        try:
            with con:
                for inst in cls._tabla:
                    if inst.id is None:
                        fila = con.execute("SELECT COALESCE(MAX(id), 0) + 1 FROM %s"
                                           % cls._nombreTabla()).fetchone()
                        inst.id = fila[0]
                    valores = [inst.id] + [cls._campos[c].aColumna(getattr(inst, c))
                                           for c in columnas[1:]]
                    con.execute("INSERT OR REPLACE INTO %s (%s) VALUES (%s)" % (
                        cls._nombreTabla(), ", ".join(_ident(c) for c in columnas),
                        ", ".join("?" * len(columnas))), valores)
        finally:
            con.close()

    @classmethod
    def cargaTablaDesdeBBDD(cls):
        """Replaces the in-memory table by the rows of the database file."""
        columnas = cls._columnas()
        con = cls._conexion()
        try:
            filas = con.execute("SELECT %s FROM %s ORDER BY id" % (
                ", ".join(_ident(c) for c in columnas), cls._nombreTabla())).fetchall()
        finally:
            con.close()
        del cls._tabla[:]
        for fila in filas:
            campos = {c: cls._campos[c].deColumna(v) if c in cls._campos else v
                      for c, v in zip(columnas, fila)}
            cls(**campos) if _constructorDeCampos(cls) else _crearSinConstructor(cls, campos)

    def borrarInstanciaEnTablaSqlite(self):
        """Deletes this instance's row from the table and drops it from the
        in-memory table."""
        cls = type(self)
        con = cls._conexion()
        try:
            with con:
                con.execute("DELETE FROM %s WHERE id = ?" % cls._nombreTabla(), (self.id,))
        finally:
            con.close()
        cls._tabla[:] = [i for i in cls._tabla if i is not self]


def _constructorDeCampos(cls):
    return "__init__" not in cls.__dict__ or cls.__init__ is Model.__init__


def _crearSinConstructor(cls, campos):
    # Classes with a constructor of their own get their fields directly.
    inst = cls.__new__(cls)
    for k, v in campos.items():
        setattr(inst, k, v)
    cls._tabla.append(inst)
    return inst


def _ident(nombre):
    return '"%s"' % str(nombre).replace('"', '""')
