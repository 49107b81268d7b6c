#!/bin/sh
# The benchmark table on CPython 2.7, run inside the Debian 11 system
# (`make bench-py27` runs it there through tools/sistema_debian.sh, from a
# copy of the checkout):
#
#   1. the 17 modules built for 2.7 with pybind11 and installed in
#      /var/tmp/quirova-py27, as tools/prueba_py27.sh builds them (`make
#      install PYTHON=/usr/bin/python2.7`, the build folder kept with the
#      system, so a later run rebuilds only what changed);
#   2. bench/run.py under python2.7 on a virtual screen, with the installed
#      modules as its stage; arguments go to bench/run.py (--only TEXT, ...).
#
# The packages (python2.7, pybind11, numpy, wxPython, Xvfb, ...) are those
# tools/prueba_py27.sh installs: `make test-py27` once makes them.  The
# scripts of the element database and the network client are left out:
# they are not written for CPython 2 yet.
set -eu

cache=/var/cache/quirova
modulos=/var/tmp/quirova-py27
XVFB_FIRST=${XVFB_FIRST:-800}
JOBS=${JOBS:-$(nproc)}

python2.7 -c 'import numpy, pybind11, wx' 2>/dev/null || {
  echo "$0: this system lacks CPython 2.7's packages: run make test-py27 once first" >&2
  exit 2
}

echo "== The modules for CPython 2.7 (make install PYTHON=/usr/bin/python2.7)" >&2
rm -rf "$modulos"
make install PYTHON=/usr/bin/python2.7 PREFIX="$modulos" BUILD="$cache/build" JOBS="$JOBS" \
  >/tmp/bench-py27.modulos.log 2>&1 || {
  grep -B2 -A12 -m5 -E 'error|Error' /tmp/bench-py27.modulos.log || tail -40 /tmp/bench-py27.modulos.log
  exit 1
}

echo "== bench/run.py on $(python2.7 -V 2>&1), pybind11 $(python2.7 -c 'import pybind11; print(pybind11.__version__)'), $(nproc) cores" >&2
QUIROVA_STAGE="$modulos" QUIROVA_SHARED=/quirova/shared \
  xvfb-run -a -n "$XVFB_FIRST" -s "-screen 0 1280x1024x24 -noreset" \
  python2.7 bench/run.py --skip almacen --skip caes "$@"
