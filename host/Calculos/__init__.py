"""Stand-in for the host's calculation package: option lists
(``listadosWeb``), reference lists (``listados``), dates
(``coeficientesZona``) and conversion factors (``funcionesCalculo``)."""
from . import listadosWeb  # noqa: F401  (read as Calculos.listadosWeb)
