"""Glazing and solar geometry (vidrioSimplificado): equivalent layer and monthly solar factor"""
import datetime
import math

from Quirova.librerias.interfazVok_v23447.ISO52016 import vidrioSimplificado as vs

MESES = "ene feb mar abr may jun jul ago sep oct nov dic".split()


def run(workdir):
    hoy = datetime.date(2024, 6, 21)
    dia = vs.diaDelAnno(hoy)
    dec = vs.anguloDeclinacion(dia)
    lat = math.radians(40.41)
    print(f"{hoy}: day {dia}, declination {math.degrees(dec):.3f} deg, "
          f"day length at Madrid {vs.duracionDia(lat, dec):.2f} h")

    for U, g, nombre in [(5.7, 0.82, "single glazing"), (1.4, 0.6, "low-e double glazing")]:
        print(f"\n{nombre}: U {U} W/(m2 K), g {g}")
        print(f"  layer: thickness {vs.determineLayerThickness(U) * 1000:.2f} mm, "
              f"conductivity {vs.determineLayerThermalConductivity(U):.4f} W/(m K)")
        print(f"  T_sol {vs.determineLayerSolarTransmittance(U, g):.4f}, "
              f"R_sol {vs.solarReflectances(U, g):.4f}, "
              f"inward fraction {vs.inwardFlowingFraction(U, g):.4f}")

    print("\nMonthly solar factor, U 3.0, g 0.5, latitude 40.41 deg:")
    print("  " + " ".join(f"{m:>6s}" for m in MESES))
    for nombre, gamma, beta in [("south wall", 0.0, math.pi / 2), ("east wall", -math.pi / 2,
                                math.pi / 2), ("roof", 0.0, 0.0), ("north wall", math.pi,
                                                                    math.pi / 2)]:
        valores = vs.factorSolarCalculado(3.0, 0.5, gamma, beta)
        print(f"  {' '.join(f'{v:6.3f}' for v in valores)}  {nombre}")

    try:
        vs.rLw(0)
    except ZeroDivisionError as e:
        print(f"\nrLw(0) raises ZeroDivisionError: {e}")
