# Front door: `make demo` and `make test` set up a fresh Debian 12 machine
# (Debian packages, the virtual environment, the build) and then run.

SYSPY     := /usr/bin/python3
VENV      := .venv
PY        := $(VENV)/bin/python
CMAKE     := /usr/bin/cmake
BUILD     ?= build
BUILD_TYPE ?= Release
PREFIX    ?= $(CURDIR)/dist
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
SHARED    ?= $(abspath $(CURDIR)/../shared)

DEB_PACKAGES := python3 python3-dev python3-venv python3-numpy python3-wxgtk4.0 \
                python3-lxml python3-matplotlib python3-django-oauth-toolkit openssl \
                libcurl4-openssl-dev cmake make g++ clang libclang-rt-dev \
                libgtest-dev libbenchmark-dev xvfb xauth strace \
                nginx-light tinyproxy python3-requests
NANOBIND_VERSION := 3.1.0
PIP_PACKAGES := nanobind==$(NANOBIND_VERSION) pytest scikit-build-core
# The type check of the stubs and the reference manual (`make docs`).
PIP_PACKAGES += mypy==1.19.1 sphinx==7.2.6 myst-parser==3.0.1 latex2mathml==3.77.0

# Virtual screen for everything that opens wx windows.  -noreset: the server
# otherwise resets whenever its last client leaves, and a connection made
# during the reset can fail.
# The search for a free display starts at XVFB_FIRST (a system of another
# release shares this machine's abstract X sockets, not its lock files).
XVFB_FIRST ?= 99
XVFB := xvfb-run -a -n $(XVFB_FIRST) -s "-screen 0 1280x1024x24 -noreset"

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

export QUIROVA_SHARED := $(SHARED)

.PHONY: all deps venv build test test-cpp test-python test-sanitize test-fuzz fuzz fuzz-build demo install \
        wheel clean bench docs test-debian13 test-py27

all: build

# The CPython 3 build needs CPython 3.10 or later (nanobind 3): said before
# anything else is installed.
PY_MIN := 3.10
define check_python
	@[ -x $(SYSPY) ] || { echo "Installing Debian's python3"; $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq python3 >/dev/null; }
	@$(SYSPY) -c 'import sys; sys.exit(sys.version_info[:2] < tuple(map(int, "$(PY_MIN)".split("."))))' || \
	  { echo "Quirova's modules need CPython $(PY_MIN) or later (nanobind $(NANOBIND_VERSION) supports no older one);" \
	    "$(SYSPY) is CPython $$($(SYSPY) -c 'import platform; print(platform.python_version())')." >&2; exit 1; }
endef

# Debian packages: install only what is missing.
# $(call install_debian,<packages>,<apt-get install options>)
define install_debian
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $(2) $$missing; \
	fi
endef
$(VENV)/.deb-stamp: Makefile
	$(check_python)
	$(call install_debian,$(DEB_PACKAGES))
	@mkdir -p $(VENV) && touch $@

$(VENV)/.pip-stamp: $(VENV)/.deb-stamp Makefile
	@[ -x $(PY) ] || $(SYSPY) -m venv --system-site-packages $(VENV)
	$(PY) -m pip install -q $(PIP_PACKAGES)
	@touch $@

deps: $(VENV)/.pip-stamp
venv: deps

$(BUILD)/CMakeCache.txt: $(VENV)/.pip-stamp CMakeLists.txt
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DPython_EXECUTABLE=$(CURDIR)/$(PY) $(CMAKE_ARGS)

build: $(BUILD)/CMakeCache.txt
	$(CMAKE) --build $(BUILD) -j $(JOBS)

test-cpp: build
	@if [ -x $(BUILD)/quirova_cpp_tests ]; then $(BUILD)/quirova_cpp_tests --gtest_brief=1; fi

test-python: build
	QUIROVA_STAGE=$(CURDIR)/$(BUILD)/stage $(XVFB) $(PY) -m pytest -q tests/python

# The whole suite again with address and undefined-behaviour sanitizers;
# the C++ tests with LeakSanitizer too.  In the interpreter, leak detection
# is off (it keeps its own objects until exit) and an allocation too large
# to make fails as it does without the sanitizer (MemoryError), instead of
# ending the process.
SAN_BUILD := $(BUILD)-sanitize
SAN_PRELOAD = $(shell gcc -print-file-name=libasan.so) $(shell gcc -print-file-name=libubsan.so)
test-sanitize: deps
	$(MAKE) build BUILD=$(SAN_BUILD) BUILD_TYPE=RelWithDebInfo CMAKE_ARGS=-DQUIROVA_SANITIZE=ON
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=exitcode=23 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(SAN_BUILD)/quirova_cpp_tests --gtest_brief=1
	LD_PRELOAD="$(SAN_PRELOAD)" ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  QUIROVA_STAGE=$(CURDIR)/$(SAN_BUILD)/stage $(XVFB) $(PY) -m pytest -q -p no:cacheprovider tests/python

# libFuzzer targets (clang) for the C++ that reads outside data: climate
# files, the head of HTTP replies, the pickle reader (line ends of old data
# files, sizes out of proportion).
# `make fuzz` is the long campaign (FUZZ_TIME seconds per target; extra
# libFuzzer flags in FUZZ_FLAGS, e.g. -fork=2); `make test` runs each
# target FUZZ_SHORT seconds.  The corpus grows in $(FUZZ_BUILD)/corpus,
# inputs that fail land in $(FUZZ_BUILD)/artefactos.
FUZZ_BUILD   := $(BUILD)-fuzz
FUZZ_TARGETS := fuzz_archivo_met fuzz_reply_head fuzz_url_http fuzz_pickle_reader
FUZZ_TIME    ?= 3600
FUZZ_SHORT   ?= 10
FUZZ_FLAGS   ?=
CLANGXX      := /usr/bin/clang++

fuzz-build: $(VENV)/.deb-stamp
	$(CMAKE) -S tests/fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(CLANGXX) >/dev/null
	$(CMAKE) --build $(FUZZ_BUILD) -j $(JOBS)
	$(SYSPY) tests/fuzz/semillas.py $(FUZZ_BUILD)/semillas $(SHARED)

define run_fuzz
	@mkdir -p $(FUZZ_BUILD)/artefactos
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; dict=tests/fuzz/$${t#fuzz_}.dict; \
	  $(FUZZ_BUILD)/$$t -max_total_time=$(1) -timeout=30 -print_final_stats=1 $(FUZZ_FLAGS) \
	    $$([ -f $$dict ] && echo -dict=$$dict) -artifact_prefix=$(FUZZ_BUILD)/artefactos/$$t- \
	    $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/semillas/$$t >$(FUZZ_BUILD)/$$t.log 2>&1 \
	  || { tail -60 $(FUZZ_BUILD)/$$t.log; echo "$$t: FAULT (input in $(FUZZ_BUILD)/artefactos)"; exit 1; }; \
	  echo "$$t: $$(grep -m1 -o 'number_of_executed_units: [0-9]*' $(FUZZ_BUILD)/$$t.log | \
	    sed 's/.*: //') inputs in $(1) s, no fault"; \
	done
endef

fuzz: fuzz-build
	$(call run_fuzz,$(FUZZ_TIME))

test-fuzz: fuzz-build
	$(call run_fuzz,$(FUZZ_SHORT))

test: test-cpp docs test-python test-fuzz test-sanitize

# `make test` from a copy of this checkout inside a Debian 13 system
# (CPython 3.13, numpy 2, wxPython 4.2.3, libcurl 8, g++ 14, clang 19),
# made by debootstrap in $(SYSTEMS)/debian13 and reused on the next run
# (tools/sistema_debian.sh: own mount namespace, this machine's CA bundle
# trusted, no service started by an install).
SYSTEMS := $(BUILD)/sistemas
test-debian13:
	$(SUDO) tools/sistema_debian.sh trixie $(SYSTEMS)/debian13 $(SHARED) make test XVFB_FIRST=300

# The CPython 2.7 groundwork inside a Debian 11 system, made in
# $(SYSTEMS)/debian11 and reused likewise (tools/prueba_py27.sh: Debian 11's
# packages, pip and the pinned packages for 2.7, wxPython 4.0.7 built once
# and kept in the system, the C++ core and its tests with g++ 10 and
# CMake 3.18).
# PY27_WX=no leaves wxPython out when the system has no wheel of it kept
# (its build is about 90 minutes of processor time), and with it the text
# control's tests on 2.7.
PY27_WX ?= yes
test-py27:
	$(SUDO) tools/sistema_debian.sh bullseye $(SYSTEMS)/debian11 $(SHARED) XVFB_FIRST=800 PY27_WX=$(PY27_WX) tools/prueba_py27.sh

# The C++ core that needs neither Python nor libcurl (the numeric core, the
# climate reader, the data-file scanners, the HTTP text) and its C++ tests,
# built for 64-bit Windows with MinGW-w64 (tools/mingw-w64-x86_64.cmake,
# GoogleTest from Debian's sources) and run on Windows' C runtime under
# Wine, headless (no X display), in a Wine prefix of its own.  Everything
# stays in $(WIN_BUILD).  Its Debian packages are installed when missing.
WIN_BUILD := $(BUILD)/windows
WIN_DEB_PACKAGES := cmake make g++-mingw-w64-x86-64-posix googletest wine64
WIN_ENV = WINEPREFIX=$(CURDIR)/$(WIN_BUILD)/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
.PHONY: test-windows-core windows-deps
windows-deps:
	$(call install_debian,$(WIN_DEB_PACKAGES),--no-install-recommends)

$(WIN_BUILD)/cmake/CMakeCache.txt: CMakeLists.txt tools/mingw-w64-x86_64.cmake | windows-deps
	$(CMAKE) -S . -B $(WIN_BUILD)/cmake -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/tools/mingw-w64-x86_64.cmake \
	  -DQUIROVA_MODULES=OFF -DQUIROVA_LIBCURL=OFF -DQUIROVA_GTEST_SOURCES=/usr/src/googletest

# Then the table generator, run there on the reference climate files,
# must write data/fraccionCierre.txt byte for byte.
WIN_RUN = env -u DISPLAY $(WIN_ENV) $$(command -v wine64 || echo /usr/lib/wine/wine64)
test-windows-core: windows-deps $(WIN_BUILD)/cmake/CMakeCache.txt
	$(CMAKE) --build $(WIN_BUILD)/cmake -j $(JOBS)
	$(WIN_RUN) $(WIN_BUILD)/cmake/quirova_cpp_tests.exe --gtest_brief=1
	@if [ -d $(SHARED)/climate/cte2019 ]; then \
	  $(WIN_RUN) $(WIN_BUILD)/cmake/genera_fraccion_cierre.exe $(SHARED)/climate/cte2019 \
	    $(WIN_BUILD)/fraccionCierre.txt && cmp $(WIN_BUILD)/fraccionCierre.txt data/fraccionCierre.txt && \
	  echo "genera_fraccion_cierre.exe: data/fraccionCierre.txt, byte for byte"; \
	else echo "no climate files in $(SHARED)/climate/cte2019: the table generator is not run"; fi

# The certificates and rating labels of the demo stay in $(BUILD)/demo.
demo: build
	QUIROVA_STAGE=$(CURDIR)/$(BUILD)/stage QUIROVA_DEMO_SALIDA=$(CURDIR)/$(BUILD)/demo \
	  $(XVFB) $(PY) demo/demo.py

# The reference manual (Sphinx): a page per subsystem documenting the
# modules of $(BUILD)/stage, the guides of docs/guias, the dated results of
# docs/resultados and the demo's pictures;
# warnings are errors.  Start at $(BUILD)/docs/html/index.html.  Always
# read afresh (-E): the pages come from the modules and docs/_ext.
SPHINXOPTS ?= -W --keep-going
docs: demo
	QUIROVA_STAGE=$(CURDIR)/$(BUILD)/stage QUIROVA_DEMO_SALIDA=$(CURDIR)/$(BUILD)/demo \
	  $(PY) -m sphinx -E -b html -q $(SPHINXOPTS) -d $(BUILD)/docs/doctrees docs $(BUILD)/docs/html

# One table: every bench/bench_*.py against its plain-Python baseline, the
# import time of every built module, the numeric core's Google Benchmarks.
bench: build
	QUIROVA_STAGE=$(CURDIR)/$(BUILD)/stage QUIROVA_BUILD=$(CURDIR)/$(BUILD) $(PY) bench/run.py $(BENCH_ARGS)

# The same table on CPython 2.7 (the scripts written for it), in the Debian
# 11 system of test-py27, whose packages it uses.
.PHONY: bench-py27
bench-py27:
	$(SUDO) tools/sistema_debian.sh bullseye $(SYSTEMS)/debian11 $(SHARED) XVFB_FIRST=$(or $(XVFB27_FIRST),800) tools/bench_py27.sh $(BENCH_ARGS)

# `make install PYTHON=/usr/bin/python2.7 PREFIX=<dir>`: the modules of
# another interpreter, built in $(BUILD)-<its name> with what that
# interpreter has installed: pybind11 2.9.2 for CPython 2.7 (an
# __init__.py in every package folder), nanobind for CPython 3.  No
# environment is made and nothing is installed for it.
PYTHON ?=
ifeq ($(strip $(PYTHON)),)
install: build
	$(CMAKE) --install $(BUILD) --prefix $(PREFIX)
else
OTHER_BUILD := $(BUILD)-$(notdir $(PYTHON))
install:
	@$(PYTHON) -c 'import sys' 2>/dev/null || { echo "PYTHON=$(PYTHON) is no Python interpreter" >&2; exit 1; }
	$(CMAKE) -S . -B $(OTHER_BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPython_EXECUTABLE=$(PYTHON) \
	  -DQUIROVA_TESTS=OFF -DQUIROVA_BINDING=$$($(PYTHON) -c 'import sys; print("pybind11" if sys.version_info[0] < 3 else "nanobind")') \
	  $(CMAKE_ARGS)
	$(CMAKE) --build $(OTHER_BUILD) -j $(JOBS)
	$(CMAKE) --install $(OTHER_BUILD) --prefix $(PREFIX)
endif

# Built in the project's environment, not an isolated one: the stubs are
# made by importing the built modules, which import numpy and wxPython.
wheel: deps
	$(PY) -m pip wheel --no-deps --no-build-isolation -w dist-wheel .

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-fuzz dist dist-wheel
