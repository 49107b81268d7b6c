# -*- coding: utf-8 -*-
"""Option lists of the host's input forms.

Each entry is a sequence whose item 0 is the text shown to the user and
written into the certificate, item 1 a short internal code.  A project
stores the index of the chosen entry.
"""

listadoOpcionesTorreDeRefrigeracion = [
    [u"Torre de refrigeración de circuito abierto", "abierto"],
    [u"Torre de refrigeración de circuito cerrado", "cerrado"],
    [u"Condensador evaporativo", "evaporativo"],
]

listadoOpcionesVentiladores = [
    [u"Ventilador de caudal constante", "caudalConstante"],
    [u"Ventilador de caudal variable", "caudalVariable"],
    [u"Ventilador de extracción", "extraccion"],
]

listadoOpcionesServicioVentiladores = [
    [u"Calefacción", "calefaccion"],
    [u"Refrigeración", "refrigeracion"],
    [u"Calefacción y refrigeración", "climatizacion"],
    [u"Ventilación", "ventilacion"],
]

listadoOpcionesBombas = [
    [u"Bomba de caudal constante", "caudalConstante"],
    [u"Bomba de caudal variable", "caudalVariable"],
]

listadoOpcionesServicioBombas = [
    [u"Calefacción", "calefaccion"],
    [u"Refrigeración", "refrigeracion"],
    [u"ACS", "acs"],
    [u"Calefacción y refrigeración", "climatizacion"],
]
