"""Stand-in for the host's XML package: the certificate document
(``archivoXML``) and the calculation functions it needs (``funcionesXML``).

Importing the package also installs the host's translation function ``_``
as a built-in name (see ``traduccion``), as the host does at start-up
before any add-on module is loaded.
"""
from traduccion import instalaTraduccion

instalaTraduccion()
