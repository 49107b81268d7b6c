"""Stand-in for the host module that names the folder of the climate and
calendar data files ("clima.dump", "calendarios.dump").

``rutaActual`` defaults to the folder "datos" beside this file; the
environment variable ``QUIROVA_RUTA_ACTUAL`` overrides it.
"""
import os

rutaActual = os.environ.get(
    "QUIROVA_RUTA_ACTUAL",
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "datos"))
