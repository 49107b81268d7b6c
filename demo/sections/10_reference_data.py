"""Reference data: folders, global slots, fuel names, zone coefficients, climate and calendar tables"""
import os
import pickle


def run(workdir):
    # Sample data files of the host, written as its older interpreter would
    # (protocol 0, Windows text-mode line ends) for the climate file.
    datos = os.environ["QUIROVA_RUTA_ACTUAL"]
    clima = pickle.dumps({"D3": {"latitud": 40.41, "altitud": 667.0},
                          "A3c": {"latitud": 28.12, "altitud": 10.0}}, protocol=0)
    mensual = pickle.dumps({"D3": [6.2, 7.9, 11.2, 13.1, 17.2, 22.7,
                                   26.3, 25.7, 21.0, 15.3, 9.7, 6.8]}, protocol=0)
    with open(os.path.join(datos, "clima.dump"), "wb") as f:
        f.write((clima + mensual).replace(b"\n", b"\r\n"))
    with open(os.path.join(datos, "calendarios.dump"), "wb") as f:
        pickle.dump({"Residencial": ["laborable", "festivo"]}, f, protocol=2)
        pickle.dump({"invierno": (1, 5), "verano": (6, 9)}, f, protocol=2)
        pickle.dump({"noche": list(range(0, 8))}, f, protocol=2)

    import Quirova.rutasFijas as rutas
    import Quirova.estadoComun as estado
    from Quirova.librerias.interfazVok_v23447 import listasCombustible
    from Quirova.librerias.interfazVok_v23447.caes import coeficientesZona
    from Quirova.librerias.interfazVok_v23447.ISO52016 import climasCargados, horariosCargados

    print("modoDesarrollador   :", rutas.modoDesarrollador)
    print("nombreCarpetaPlugins:", rutas.nombreCarpetaPlugins)
    print("Directorio          :", rutas.Directorio)
    print("DirectorioImagenes  :", rutas.DirectorioImagenes)
    print("estadoComun         :", estado.proyecto, estado.esVersionActualComplemento)
    print("Combustibles:")
    for clave, nombre in listasCombustible.diccCombustibles.items():
        print("   %-18s -> %s" % (clave, nombre))
    print("Coeficientes de zona (CAE):")
    for letra in "ABCDE":
        print("   " + "  ".join("%s%d=%2d" % (letra, n, coeficientesZona.coeficienteGgradosHora("%s%d" % (letra, n)))
                                for n in range(1, 5)))
    print("climas           :", climasCargados.climas)
    print("valoresMensuales :", climasCargados.valoresMensuales)
    print("calendarios      :", horariosCargados.calendarios)
    print("periodosAnuales  :", horariosCargados.periodosAnuales)
    print("periodosDiarios  :", horariosCargados.periodosDiarios)
