"""The house docstring shape as reStructuredText.

Function docstrings (docs/guias/modulos.md) are plain text: a summary,
equations and tables indented under the sentence that introduces them,
then the blocks

    Arguments:          one entry per argument, "name  description"
    Returns: ...
    Raises: ...
    Reference: ...
    Document calls: ... (the certificate writer's builders)

`funcion(lineas)` gives the reST of such a docstring: prose as paragraphs
(everything that reST would read as markup escaped), indented equations as
math (ecuaciones.py) and other indented blocks as they are written, the
blocks as the fields of a field list, the arguments as a list.

Module docstrings name the module's values, functions and classes, as
"name: description" lines, as "name" lines with an indented description,
or as an indented table of "name  description" rows.  `modulo(lineas,
clase_de)` splits such a docstring into prose and those entries.
"""
import re

from ecuaciones import latex

ARGUMENTOS = re.compile(r"^Arguments\b\s*(.*?):\s*$")
CAMPO = re.compile(r"^(Returns|Raises|Reference|Document calls):(?:\s+(.*))?$")
IDENTIFICADOR = r"[A-Za-z_]\w*"


def _sangria(linea):
    return len(linea) - len(linea.lstrip())


def escapa(texto):
    """Plain text as reST that shows it unchanged: `code` spans become
    inline literals, every other markup character is escaped."""
    partes = re.split(r"(`[^`]+`)", texto)
    salida = []
    for i, parte in enumerate(partes):
        if i % 2:
            salida.append("``%s``" % parte[1:-1])
            continue
        parte = parte.replace("\\", "\\\\")
        parte = re.sub(r"([*|_`])", r"\\\1", parte)
        parte = parte.replace("://", r"\://")        # no link of its own
        parte = parte.replace("::", r":\:")
        salida.append(parte)
    return "".join(salida)


INICIO_MARCADO = re.compile(r"^([-+*>#:.]|\d+[.)]|[A-Za-z][.)]\s|\(\w+\)\s)")


def parrafo(lineas):
    """A paragraph of prose lines."""
    salida = escapa("\n".join(l.strip() for l in lineas)).split("\n")
    if INICIO_MARCADO.match(lineas[0].strip()):
        salida[0] = "\\" + salida[0]                  # not a list, option or comment
    return salida


def bloque(lineas):
    """An indented block: display math when every line of it (with its
    deeper continuation lines) is an equation, else a literal block."""
    base = min(_sangria(l) for l in lineas if l.strip())
    formulas = [latex(l) for l in ecuaciones_del_bloque(lineas)]
    if all(formulas):
        salida = []
        for f in formulas:
            salida += [".. math::", "", "   " + f, ""]
        return salida
    return ["::", ""] + ["   " + l[base:] for l in lineas] + [""]


SUMA = re.compile(r"^([+-]?)\s*sum over (?:[a-z]+ )*(\w+) = (\w+)\.\.(\w+) of$")


def ecuaciones_del_bloque(lineas):
    """The equations of an indented block, each on one line: a deeper line
    continues the line above it, and so does a line that starts with "+ "
    or "- "; "sum over years i = 1..N of" followed by deeper lines is the
    sum of what those lines say."""
    base = min(_sangria(l) for l in lineas if l.strip())
    logicas, i = [], 0
    while i < len(lineas):
        linea, sangria = lineas[i].strip(), _sangria(lineas[i])
        i += 1
        suma = SUMA.match(linea)
        if suma:
            sumando = []
            while i < len(lineas) and _sangria(lineas[i]) > sangria:
                sumando.append(lineas[i].strip())
                i += 1
            signo, variable, desde, hasta = suma.groups()
            linea = "%s SUMA_(%s, %s, %s, (%s))" % (signo, variable, desde, hasta,
                                                   " ".join(sumando))
        if logicas and (sangria > base or re.match(r"[-+] ", linea)):
            logicas[-1] += " " + linea
        else:
            logicas.append(linea)
    return logicas


def texto(lineas):
    """Paragraphs and indented blocks, as a docstring writes them."""
    salida, prosa, sangrado = [], [], []

    def vacia():
        if prosa:
            salida.extend(parrafo(prosa) + [""])
            del prosa[:]
        if sangrado:
            salida.extend(bloque(sangrado))
            del sangrado[:]

    for linea in lineas:
        if not linea.strip():
            vacia()
        elif _sangria(linea) == 0:
            if sangrado:
                vacia()
            prosa.append(linea)
        else:
            if prosa:
                vacia()
            sangrado.append(linea.rstrip())
    vacia()
    return salida


def argumentos(lineas):
    """The entries of an Arguments block as a list, or None when the block
    is not a list of "name  description" entries."""
    llenas = [l for l in lineas if l.strip()]
    if not llenas:
        return None
    base = min(_sangria(l) for l in llenas)
    entradas = []
    for linea in llenas:
        m = re.match(r"(\*{0,2}%s)\s+(\S.*)$" % IDENTIFICADOR, linea.strip())
        if _sangria(linea) == base and m:
            entradas.append([m.group(1), [m.group(2)]])
        elif entradas and _sangria(linea) > base:
            entradas[-1][1].append(linea.strip())
        else:
            return None
    return ["* **%s** \u2013 %s" % (escapa(nombre), escapa(" ".join(descripcion)))
            for nombre, descripcion in entradas] + [""]


def _indenta(lineas, n=3):
    return [(" " * n + l) if l else "" for l in lineas]


def funcion(lineas):
    """reST of a function, method or class docstring in the house shape."""
    partes = [[None, None, []]]
    for linea in lineas:
        m_args, m_campo = ARGUMENTOS.match(linea), CAMPO.match(linea)
        if m_args:
            partes.append(["Arguments", m_args.group(1), []])
        elif m_campo:
            partes.append([m_campo.group(1), None, [m_campo.group(2) or ""]])
        else:
            partes[-1][2].append(linea)
    salida = texto(partes[0][2])
    for nombre, nota, cuerpo in partes[1:]:
        contenido = []
        if nombre == "Arguments":
            if nota:
                contenido += parrafo([nota.strip()]) + [""]
            lista = argumentos(cuerpo)
            contenido += lista if lista is not None else texto(cuerpo)
        else:
            contenido = texto(cuerpo)
        salida += [":%s:" % nombre] + _indenta(contenido)
    return salida


# ---- module docstrings ------------------------------------------------------

ENTRADA_DOS_PUNTOS = re.compile(r"^(%s(?:, %s)*): (\S.*)$" % (IDENTIFICADOR, IDENTIFICADOR))
ENTRADA_SOLA = re.compile(r"^(%s(?:, %s)*)(\([^)]*\))?$" % (IDENTIFICADOR, IDENTIFICADOR))
FILA = re.compile(r"^(%s)(\([^)]*\))?\s+(\S.*)$" % IDENTIFICADOR)


def modulo(lineas, clase_de):
    """A module docstring as [("texto", lines)] and [("entrada", names,
    arguments, description lines)] in order.  `clase_de(name)` tells what a
    name of the module is ("dato", "funcion", "clase", "anfitrion") or None
    for a word that is not one; an entry names only the module's names."""
    def nombres(texto):
        lista = texto.split(", ")
        return lista if all(clase_de(n) for n in lista) else None

    def entrada_con_dos_puntos(i):
        m = ENTRADA_DOS_PUNTOS.match(lineas[i])
        return m if m and nombres(m.group(1)) else None

    def entrada_sola(i):
        m = ENTRADA_SOLA.match(lineas[i])
        siguiente = lineas[i + 1] if i + 1 < len(lineas) else ""
        return m if m and nombres(m.group(1)) and siguiente.strip() and _sangria(siguiente) \
            else None

    elementos, i = [], 0
    while i < len(lineas):
        linea = lineas[i]
        m_dos, m_sola = entrada_con_dos_puntos(i), entrada_sola(i)
        if m_dos:
            descripcion, i = [m_dos.group(2)], i + 1
            while i < len(lineas) and lineas[i].strip() and _sangria(lineas[i]) == 0 \
                    and not entrada_con_dos_puntos(i) and not entrada_sola(i):
                descripcion.append(lineas[i])
                i += 1
            elementos.append(("entrada", nombres(m_dos.group(1)), "", descripcion))
        elif m_sola:
            descripcion, i = [], i + 1
            while i < len(lineas) and lineas[i].strip() and _sangria(lineas[i]):
                descripcion.append(lineas[i].strip())
                i += 1
            elementos.append(("entrada", nombres(m_sola.group(1)), m_sola.group(2) or "",
                              descripcion))
        elif linea.strip() and _sangria(linea):
            tabla = []
            while i < len(lineas) and lineas[i].strip() and _sangria(lineas[i]):
                tabla.append(lineas[i])
                i += 1
            filas = _filas(tabla, nombres)
            if filas is None:
                elementos.append(("texto", tabla))
            else:
                elementos.extend(filas)
        else:
            elementos.append(("texto", [linea]))
            i += 1
    return elementos


def _filas(tabla, nombres):
    """An indented table of "name  description" rows naming the module's
    names, as entries; None for any other block."""
    base = min(_sangria(l) for l in tabla)
    filas = []
    for linea in tabla:
        m = FILA.match(linea.strip())
        if _sangria(linea) == base and m and nombres(m.group(1)):
            filas.append(("entrada", [m.group(1)], m.group(2) or "", [m.group(3)]))
        elif filas and _sangria(linea) > base:
            filas[-1][3].append(linea.strip())
        else:
            return None
    return filas
