"""Stand-in for the host's directory finder.

A fresh ``BuscaDirectorios`` tells the host's documents folder
(``DirectorioDoc``) and its base folder (``Directorio``).  Both default to
folders under the user's home; the environment variables
``QUIROVA_DIRECTORIO_DOC`` and ``QUIROVA_DIRECTORIO`` override them.
"""
import os


class BuscaDirectorios(object):
    """Finds the host's folders; read ``DirectorioDoc`` and ``Directorio``."""

    def __init__(self):
        home = os.path.expanduser("~")
        self.DirectorioDoc = os.environ.get(
            "QUIROVA_DIRECTORIO_DOC", os.path.join(home, "Documents", "Vok"))
        self.Directorio = os.environ.get(
            "QUIROVA_DIRECTORIO", os.path.join(home, "Vok"))
