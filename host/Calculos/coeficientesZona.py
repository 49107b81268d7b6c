"""Date helper of the host."""
import datetime
import os


def getFechaActualConFormatoAdecuado():
    """Today's date as a list of three texts: day and month with two
    digits, year with four (["05", "03", "2020"]), ready to be joined with
    "/" into the certificate's dd/mm/aaaa.

    The environment variable QUIROVA_FECHA_ACTUAL ("dd/mm/aaaa") fixes the
    date, for reproducible certificates; a value that is not a valid date
    raises ``ValueError``."""
    fija = os.environ.get("QUIROVA_FECHA_ACTUAL")
    if fija:
        hoy = datetime.datetime.strptime(fija, "%d/%m/%Y").date()
    else:
        hoy = datetime.date.today()
    return ["%02d" % hoy.day, "%02d" % hoy.month, "%04d" % hoy.year]
