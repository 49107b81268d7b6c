#!/bin/sh
# The CPython 2.7 groundwork, run inside a Debian 11 system (`make test-py27`
# runs it there through tools/sistema_debian.sh, from a copy of the
# checkout):
#
#   1. Debian 11's packages: python2.7 and its headers, g++ 10, CMake 3.18,
#      libcurl 7.74, GoogleTest, Xvfb, nginx, tinyproxy and the GTK 3
#      development packages wxPython needs to build;
#   2. pip 20.3.4 for 2.7, fetched from PyPI with python2.7's own urllib2
#      (Debian 11 has no pip for 2.7), checked against its pinned hash, then
#      the pinned packages of tools/requisitos_py27.txt in the system's
#      site-packages (/usr/local/lib/python2.7/dist-packages);
#   3. wxPython 4.0.7.post2, built from its source distribution once: the
#      wheel is kept in /var/cache/quirova/wheels, which lives with the
#      system (the checkout's copy is made afresh every run); then installed
#      and tried under Xvfb (wx.App, a TextCtrl's value is unicode);
#   4. the part of the CMake build without Python (QUIROVA_MODULES=OFF: the
#      numeric core, the climate reader, the pure part of src/datos, src/http
#      on libcurl) built with the system's g++ and CMake, and its C++ tests
#      run.
#
#   5. the 17 modules for 2.7 with pybind11 (`make install
#      PYTHON=/usr/bin/python2.7`), and the tests of tests/py27 run on them
#      with the stand-in host (wx under Xvfb).
#
# Virtual screens
# start their search at display XVFB_FIRST (800): this machine's abstract X
# sockets are shared with the systems of other runs.
set -eu

cache=/var/cache/quirova
XVFB_FIRST=${XVFB_FIRST:-800}
# PY27_WX=no: wxPython is not built when no earlier run kept its wheel (CI).
PY27_WX=${PY27_WX:-yes}
JOBS=${JOBS:-$(nproc)}
build=build-py27
inicio=$(date +%s)
paso() { printf '\n== %s\n' "$*"; }
resumen=""
anota() { resumen="$resumen
  $*"; }

[ -f /etc/debian_version ] && case $(cat /etc/debian_version) in 11*) ;; *)
  echo "$0: runs in a Debian 11 system (make test-py27); this is Debian $(cat /etc/debian_version)" >&2
  exit 2;; esac

paso "Debian 11 packages"
# wxPython's build needs GTK 3's headers and no more (libgtk-3-dev brings
# GLib's, Pango's, Cairo's, X11's and OpenGL's): without WebKitGTK and
# GStreamer, wx.html2 and wx.media are built with no backend, which nothing
# here uses.  `locales`: the C++ tests read numbers under a
# Spanish locale too.  Django and Django OAuth Toolkit for CPython 3: the
# CAE client's account service, run beside the 2.7 tests.
paquetes="python2.7 libpython2.7-dev g++ cmake make libcurl4-openssl-dev libgtest-dev
          xvfb xauth nginx-light tinyproxy openssl ca-certificates locales libgtk-3-dev
          python3-django python3-django-oauth-toolkit"
faltan=""
for p in $paquetes; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || faltan="$faltan $p"
done
if [ -n "$faltan" ]; then
  echo "Installing:$faltan"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $faltan >/tmp/apt.log 2>&1 \
    || { tail -40 /tmp/apt.log; exit 1; }
fi
locale -a | grep -qi '^es_ES.utf-\?8$' || localedef -i es_ES -c -f UTF-8 es_ES.UTF-8
anota "Debian $(cat /etc/debian_version): $(python2.7 -V 2>&1), g++ $(g++ -dumpfullversion)," \
  "CMake $(cmake --version | sed -n '1s/.* //p'), libcurl $(curl-config --version | cut -d' ' -f2)"

paso "pip for CPython 2.7 and the pinned packages (tools/requisitos_py27.txt)"
mkdir -p "$cache/wheels"
export PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_PYTHON_VERSION_WARNING=1 PIP_NO_INPUT=1
pip_rueda=$cache/pip-20.3.4-py2.py3-none-any.whl
if ! python2.7 -m pip --version 2>/dev/null | grep -q '^pip 20\.3\.4 '; then
  if [ ! -f "$pip_rueda" ]; then
    # The file's address from PyPI's simple index (pip's own source); its
    # hash is pinned here.
    python2.7 - "$pip_rueda" <<'EOF'
import hashlib, os, re, ssl, sys, urllib2
HASH = "217ae5161a0e08c0fb873858806e3478c9775caffce5168b50ec885e358c199d"
ctx = ssl.create_default_context(cafile=os.environ.get("SSL_CERT_FILE"))
index = urllib2.urlopen("https://pypi.org/simple/pip/", context=ctx).read()
name = re.escape(os.path.basename(sys.argv[1]))
url = re.search(r'href="([^"#]*/%s)(#[^"]*)?"' % name, index).group(1)
data = urllib2.urlopen(url, context=ctx).read()
if hashlib.sha256(data).hexdigest() != HASH:
    sys.exit("pip 20.3.4's wheel from %s does not have the pinned hash" % url)
with open(sys.argv[1] + ".part", "wb") as f:
    f.write(data)
os.rename(sys.argv[1] + ".part", sys.argv[1])
EOF
  fi
  python2.7 "$pip_rueda/pip" install -q pip==20.3.4 setuptools==44.1.1 wheel==0.37.1
fi
pip27="python2.7 -m pip"
# Wheels only for the compiled packages; scandir (pytest's, source only) is
# compiled by pip with the setuptools above.
$pip27 install -q --no-build-isolation --only-binary=numpy,lxml,Pillow -r tools/requisitos_py27.txt
consistente() { salida=$($pip27 check) || { echo "$salida"; exit 1; }; }
consistente
anota "pip 20.3.4 on 2.7, pinned: $(grep -v '^#' tools/requisitos_py27.txt | grep -c .) packages ($pip27 check: consistent)"

paso "wxPython 4.0.7.post2 for 2.7"
rueda_wx=$(ls "$cache"/wheels/wxPython-4.0.7.post2-cp27-*.whl 2>/dev/null | head -1 || true)
if [ -z "$rueda_wx" ] && [ "$PY27_WX" = no ]; then
  # About 90 minutes of processor time: more than a CI run on 2 cores has.
  echo "Not built (PY27_WX=no): the text control's tests on 2.7 are left out of this run"
  anota "wxPython 4.0.7.post2 NOT built (PY27_WX=no, no wheel kept): the text control's 2.7 tests left out"
elif [ -z "$rueda_wx" ]; then
  echo "Building it from its source distribution (once; the wheel stays in $cache/wheels)"
  rm -rf "$cache/wx-construccion"
  t=$(date +%s)
  $pip27 wheel --no-deps --no-build-isolation -w "$cache/wx-construccion" wxPython==4.0.7.post2 \
    >"$cache/wx-construccion.log" 2>&1 || { tail -60 "$cache/wx-construccion.log"; exit 1; }
  segundos=$(($(date +%s) - t))
  echo "$segundos s on $(nproc) cores" >"$cache/wheels/wxPython-4.0.7.post2.tiempo"
  mv "$cache"/wx-construccion/wxPython-4.0.7.post2-cp27-*.whl "$cache/wheels/"
  rm -rf "$cache/wx-construccion"
  rueda_wx=$(ls "$cache"/wheels/wxPython-4.0.7.post2-cp27-*.whl | head -1)
  anota "wxPython 4.0.7.post2 built from source: $segundos s on $(nproc) cores, wheel kept in $cache/wheels"
else
  anota "wxPython 4.0.7.post2: the wheel built by an earlier run ($(cat "$cache/wheels/wxPython-4.0.7.post2.tiempo" 2>/dev/null || echo 'time not recorded'))"
fi
if [ -n "$rueda_wx" ]; then
  $pip27 install -q --no-build-isolation -c tools/requisitos_py27.txt "$rueda_wx"
  consistente
  xvfb-run -a -n "$XVFB_FIRST" -s "-screen 0 1280x1024x24 -noreset" python2.7 - <<'EOF'
# -*- coding: utf-8 -*-
import wx
app = wx.App(False)
marco = wx.Frame(None)
texto = wx.TextCtrl(marco, value=u"ca\xf1\xf3n")
valor = texto.GetValue()
assert type(valor) is unicode and valor == u"ca\xf1\xf3n", repr(valor)
texto.SetValue("plain")
assert type(texto.GetValue()) is unicode, repr(texto.GetValue())
marco.Destroy()
print(wx.version())
EOF
  anota "wx.App under Xvfb, a TextCtrl's value is unicode: $(python2.7 -c 'import wx; print(wx.version())')"
  QUIROVA_PY27_WX=yes
else
  QUIROVA_PY27_WX=no
fi
export QUIROVA_PY27_WX
python2.7 - <<'EOF'
import lxml.etree, numpy, pybind11, pytest, requests, six
assert numpy.__version__ == "1.16.6" and pybind11.__version__ == "2.9.2", (numpy.__version__, pybind11.__version__)
print("numpy %s, lxml %s, requests %s, pytest %s, pybind11 %s (%s)" % (
    numpy.__version__, lxml.etree.__version__, requests.__version__, pytest.__version__,
    pybind11.__version__, pybind11.get_include()))
EOF

paso "The C++ core and its tests (CMake, QUIROVA_MODULES=OFF)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUIROVA_MODULES=OFF >"$build.configura.log" 2>&1 \
  || { cat "$build.configura.log"; exit 1; }
cmake --build "$build" -j "$JOBS" >"$build.compila.log" 2>&1 || { grep -B2 -A12 -m5 'error' "$build.compila.log"; exit 1; }
grep -i 'warning' "$build.compila.log" || true
QUIROVA_SHARED=/quirova/shared "$build/quirova_cpp_tests" --gtest_brief=1 >"$build.pruebas.log" 2>&1 \
  || { cat "$build.pruebas.log"; exit 1; }
cat "$build.pruebas.log"
anota "C++ core and tests built with g++ $(g++ -dumpfullversion) and CMake $(cmake --version | sed -n '1s/.* //p'):" \
  "$(grep -E '^\[(==========|  PASSED  |  SKIPPED |  FAILED  )\] [0-9]+ test' "$build.pruebas.log" \
      | sed 's/^\[ *\([A-Z]*\) *\] \([0-9]*\).*/\2 \1/; s/^\[=*\] \([0-9]*\) tests from \([0-9]*\).*/\1 tests in \2 suites,/' \
      | tr '\n' ' ' | tr A-Z a-z)"
"$build/quirova_cpp_tests" --gtest_list_tests | grep -q NumbersReadAsFromCharsReadsThem \
  || anota "(the comparison of the climate reader's numbers with std::from_chars needs a library that has it: not this one)"

paso "The modules for CPython 2.7 (make install PYTHON=/usr/bin/python2.7, pybind11 $(python2.7 -c 'import pybind11; print(pybind11.__version__)'))"
# The build folder lives with the system, so a later run rebuilds only
# what changed (the checkout is copied afresh, to the same place).
modulos=/var/tmp/quirova-py27
rm -rf "$modulos"
make install PYTHON=/usr/bin/python2.7 PREFIX="$modulos" BUILD="$cache/build" JOBS="$JOBS" \
  >"$build.modulos.log" 2>&1 || { grep -B2 -A12 -m5 -E 'error|Error' "$build.modulos.log" || tail -40 "$build.modulos.log"; exit 1; }
grep -i 'warning' "$build.modulos.log" || true
anota "$(find "$modulos/Quirova" -name '*.so' | wc -l) modules built for $(python2.7 -V 2>&1) and installed in $modulos"

paso "The tests on CPython 2.7 (tests/py27, pytest $(python2.7 -c 'import pytest; print(pytest.__version__)'))"
resultado=0
QUIROVA_STAGE="$modulos" QUIROVA_SHARED=/quirova/shared \
  xvfb-run -a -n "$XVFB_FIRST" -s "-screen 0 1280x1024x24 -noreset" \
  python2.7 -m pytest -q -p no:cacheprovider tests/py27 >"$build.py27.log" 2>&1 || resultado=$?
cat "$build.py27.log"
[ "$resultado" = 0 ] || { echo "the CPython 2.7 tests failed"; exit 1; }
anota "CPython 2.7 tests: $(tail -1 "$build.py27.log" | sed 's/=//g; s/^ *//; s/ *$//')"

printf '\n== test-py27: checked in %s s%s\n' "$(($(date +%s) - inicio))" "$resumen"
