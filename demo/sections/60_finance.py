"""Financial indicators: net present value and internal rate of return

Profitability of a few improvement-measure sets as the host asks for it:
the net present value at a 5 % discount rate and the internal rate of
return (None when the set never pays back)."""
from Quirova.librerias.interfazVok_v23447 import rentabilidad

SETS = [
    # name, investments, yearly savings, price escalation, maintenance, lives
    ("LED lighting", [1500], 450, 0.0, [0], [10]),
    ("Facade insulation", [12000], 900, 0.02, [0], [30]),
    ("Boiler and windows", [4000, 8000], 1300, 0.03, [80, 0], [15, 30]),
    ("Oversized system", [50000], 400, 0.02, [150], [20]),
]


def run(workdir):
    print("%-20s %12s %10s" % ("Set", "NPV @5% (EUR)", "IRR"))
    for name, inversiones, ahorro, incremento, costes, vidas in SETS:
        vida = max(vidas)
        inversion = sum(i * vida / v for i, v in zip(inversiones, vidas))
        van = rentabilidad.formulaVan(
            inversionInicial=inversion, ahorroEconomicoAnual=ahorro,
            tasaIncrementoPrecioEnergia=incremento,
            costesMantenimientoAnual=sum(costes), tasaRetornoInversion=0.05,
            vidaUtil=vida)
        tir = rentabilidad.tir(inversiones, ahorro, incremento, costes, vidas)
        print("%-20s %12.2f %10s" % (name, van, "-" if tir is None else "%.2f %%" % (100 * tir)))
    try:
        rentabilidad.tir([1000], 200, 0.0, [0], [0])
    except ZeroDivisionError as exc:
        print("A life of 0 is refused: ZeroDivisionError:", exc)
