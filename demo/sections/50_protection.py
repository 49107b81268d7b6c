"""Solar protection: glazing with a protection device (EN 13363-1) and with blinds"""
from Quirova.librerias.interfazVok_v23447.EN13363 import pantallasSolares as ps
from Quirova.librerias.interfazVok_v23447 import transmisionPersianas as tp


def run(workdir):
    Ug, g, T_eB, R_eB = 3.0, 0.75, 0.2, 0.4
    print("Glazing Ug = %.1f W/(m2.K), g = %.2f; device T_eB = %.1f, R_eB = %.1f" % (Ug, g, T_eB, R_eB))
    for nombre, f in [("outside", ps.dispositivoProteccionSolarExterior),
                      ("inside", ps.dispositivoProteccionSolarInterior),
                      ("inside, slats at 45 deg", ps.dispositivoProteccionSolarInteriorLamas45)]:
        print("  g_t with the device %-24s %.6f" % (nombre + ":", f(Ug, g, T_eB, R_eB)))
    try:
        ps.dispositivoProteccionSolarExterior(g=0.75)
    except ZeroDivisionError as e:
        print("  without Ug: ZeroDivisionError(%r)" % str(e))

    f = tp.transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas
    print("\nTransmittance with the blind lowered (U in W/(m2.K)):")
    print("  %6s  %s" % ("U", "  ".join("%7s" % c for c in ("blanco", "pastel", "oscuro", "negro"))))
    for U in (5.7, 5.0, 2.5, 1.8, 1.1):
        print("  %6.1f  %s" % (U, "  ".join("%7.2f" % f(U, c) for c in ("blanco", "pastel", "oscuro", "negro"))))
    try:
        f(2.0, "Negro")
    except KeyError as e:
        print("  colour 'Negro': KeyError(%s)" % e)

    tabla = tp.diccionarioIrradiacionJulio
    print("\nJuly irradiation, kWh/m2 (%d climate zones):" % len(tabla))
    print("  %-7s %s" % ("", " ".join("%6s" % o for o in tabla["C3"])))
    for zona in ("A3c", "C3", "E1", "alpha2"):
        print("  %-7s %s" % (zona, " ".join("%6.2f" % v for v in tabla[zona].values())))
