"""Certificate XML: the sample buildings' certificates through the host document.

For each sample project of the stand-in host, the writer fills the host's
XML document and saves it beside the project file in the work folder.  The
run prints the file written, a few of the document calls and the messages
of the sections that failed (those of sections the writer does not fill
yet)."""
import builtins
import logging
import os


def run(workdir):
    import ejemplos
    from ejemplos import cargaEdificio
    from Quirova import emisorInforme as ei

    if not hasattr(builtins, "_"):
        builtins._ = lambda texto: texto      # the host's translation function
    # the writer logs each failed section with its traceback; keep the demo short
    logging.disable(logging.WARNING)
    try:
        carpeta = os.path.join(workdir, "proyectos")
        os.makedirs(carpeta, exist_ok=True)
        for nombre in ejemplos.EJEMPLOS:
            if not os.path.exists(os.path.join(ejemplos.DIRECTORIO_EJEMPLOS, nombre + ".json")):
                print("%s: no sample file" % nombre)
                continue
            muestra = cargaEdificio(nombre)
            proyecto = os.path.join(carpeta, nombre + ".VOK")
            xml = ei.emisorInforme(proyecto, muestra.edificio, muestra.datosAdmin,
                                   muestra.conjuntosMedidas, muestra.configuracionInforme,
                                   "CertificacionNuevo")
            salida = proyecto[:-4] + ".xml"
            print("%s -> %s (%d bytes)" % (os.path.basename(proyecto), os.path.relpath(salida, workdir),
                                           os.path.getsize(salida) if os.path.exists(salida) else 0))
            metodos = [m for m, _ in xml.llamadas]
            print("  calls: " + ", ".join("%s x%d" % (m, metodos.count(m))
                                          for m in dict.fromkeys(metodos)))
            for metodo in ("IdentificacionEdificio", "DatosGeneralesyGeometria",
                           "PorcentajeSuperficieAcristalada"):
                campos = [kw for m, kw in xml.llamadas if m == metodo]
                if campos:
                    texto = ", ".join("%s=%r" % kv for kv in list(campos[0].items())[:8]
                                      if not str(kv[1]).startswith("data:"))
                    print("  %s: %s" % (metodo, texto))
            for m, kw in xml.llamadas:
                if m == "CerramientoOpaco":
                    print("  CerramientoOpaco: %(Nombre)s, %(Tipo)s, %(Orientacion)s, "
                          "%(Superficie)s m2, U %(Transmitancia)s" % kw)
                    break
            # installations and renewables: the first element of each
            for metodo, campos in (("GeneradorDeCalefaccion", ("Nombre", "PotenciaNominal",
                                                                "RendimientoEstacional",
                                                                "VectorEnergetico")),
                                   ("EnergiaRenovable", ("ReduccionGlobalEnergiaPrimariaNoRenovable",
                                                         "ReduccionGlobalEmisionesCO2"))):
                kw = next((kw for m, kw in xml.llamadas if m == metodo), None)
                if kw is not None:
                    print("  %s: %s" % (metodo, ", ".join("%s=%s" % (c, kw[c]) for c in campos)))
            print("  logErrores:")
            for mensaje in xml.logErrores:
                print("    - " + mensaje)
    finally:
        logging.disable(logging.NOTSET)
