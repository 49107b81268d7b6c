# -*- coding: utf-8 -*-
"""Reference lists of the host: the program's version text and the
Spanish provinces with their autonomous communities."""
import unicodedata

# Name and version of the program, as the host keeps it: Windows-1252 bytes.
programaVersion = (u"VOKA 2.3 \u2013 Procedimiento general de certificación "
                   u"energética de edificios (CTE DB-HE)").encode("cp1252")

# The 52 provinces (official names) and their autonomous community.
_CCAA_POR_PROVINCIA = {
    u"Almería": u"Andalucía", u"Cádiz": u"Andalucía", u"Córdoba": u"Andalucía",
    u"Granada": u"Andalucía", u"Huelva": u"Andalucía", u"Jaén": u"Andalucía",
    u"Málaga": u"Andalucía", u"Sevilla": u"Andalucía",
    u"Huesca": u"Aragón", u"Teruel": u"Aragón", u"Zaragoza": u"Aragón",
    u"Asturias": u"Principado de Asturias",
    u"Illes Balears": u"Illes Balears",
    u"Las Palmas": u"Canarias", u"Santa Cruz de Tenerife": u"Canarias",
    u"Cantabria": u"Cantabria",
    u"Ávila": u"Castilla y León", u"Burgos": u"Castilla y León",
    u"León": u"Castilla y León", u"Palencia": u"Castilla y León",
    u"Salamanca": u"Castilla y León", u"Segovia": u"Castilla y León",
    u"Soria": u"Castilla y León", u"Valladolid": u"Castilla y León",
    u"Zamora": u"Castilla y León",
    u"Albacete": u"Castilla-La Mancha", u"Ciudad Real": u"Castilla-La Mancha",
    u"Cuenca": u"Castilla-La Mancha", u"Guadalajara": u"Castilla-La Mancha",
    u"Toledo": u"Castilla-La Mancha",
    u"Barcelona": u"Cataluña", u"Girona": u"Cataluña", u"Lleida": u"Cataluña",
    u"Tarragona": u"Cataluña",
    u"Alicante/Alacant": u"Comunitat Valenciana",
    u"Castellón/Castelló": u"Comunitat Valenciana",
    u"Valencia/València": u"Comunitat Valenciana",
    u"Badajoz": u"Extremadura", u"Cáceres": u"Extremadura",
    u"A Coruña": u"Galicia", u"Lugo": u"Galicia", u"Ourense": u"Galicia",
    u"Pontevedra": u"Galicia",
    u"Madrid": u"Comunidad de Madrid",
    u"Murcia": u"Región de Murcia",
    u"Navarra": u"Comunidad Foral de Navarra",
    u"Araba/Álava": u"País Vasco", u"Bizkaia": u"País Vasco",
    u"Gipuzkoa": u"País Vasco",
    u"La Rioja": u"La Rioja",
    u"Ceuta": u"Ceuta",
    u"Melilla": u"Melilla",
}

listadoProvincias = sorted(_CCAA_POR_PROVINCIA)

# Other names in use for some provinces (Spanish or co-official forms).
_OTROS_NOMBRES = {
    u"Alicante": u"Alicante/Alacant", u"Alacant": u"Alicante/Alacant",
    u"Castellón": u"Castellón/Castelló", u"Castelló": u"Castellón/Castelló",
    u"Valencia": u"Valencia/València", u"València": u"Valencia/València",
    u"Álava": u"Araba/Álava", u"Araba": u"Araba/Álava",
    u"Vizcaya": u"Bizkaia", u"Guipúzcoa": u"Gipuzkoa",
    u"La Coruña": u"A Coruña", u"Coruña": u"A Coruña", u"Orense": u"Ourense",
    u"Gerona": u"Girona", u"Lérida": u"Lleida",
    u"Baleares": u"Illes Balears", u"Islas Baleares": u"Illes Balears",
    u"Balears": u"Illes Balears",
    u"Navarra/Nafarroa": u"Navarra", u"Principado de Asturias": u"Asturias",
    u"Tenerife": u"Santa Cruz de Tenerife",
}


# Longer than any name above: not a province.  Such a text is not
# normalised (normalising a megabyte of text is quadratic under the
# sanitizers' allocator, where realloc always copies).
_LARGO_MAXIMO = 64


def _clave(nombre):
    texto = nombre.decode("cp1252") if isinstance(nombre, bytes) else nombre
    texto = texto.strip().lower()
    if len(texto) > _LARGO_MAXIMO:
        return texto
    texto = unicodedata.normalize("NFKD", texto)
    return u"".join(c for c in texto if not unicodedata.combining(c))


_INDICE = {}
for _nombre, _ccaa in _CCAA_POR_PROVINCIA.items():
    _INDICE[_clave(_nombre)] = _ccaa
for _nombre, _oficial in _OTROS_NOMBRES.items():
    _INDICE[_clave(_nombre)] = _CCAA_POR_PROVINCIA[_oficial]
del _nombre, _ccaa, _oficial


class Localizacion(object):
    """Location services of the host."""

    def getCCAA(self, provincia):
        """Autonomous community (text) of the province ``provincia``.

        Official names, the usual Spanish and co-official alternatives
        (Alicante, Alacant, Vizcaya, La Coruña ...) are accepted, without
        regard to letter case or accents.  An unknown province raises
        ``KeyError``."""
        try:
            return _INDICE[_clave(provincia)]
        except (KeyError, AttributeError):
            raise KeyError(u"provincia desconocida: %r" % (provincia,))
