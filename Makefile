# make run: install what the tool needs, build it, read the bundled samples.
# make test: install what the tests need, build everything, run every test.
# Each target installs only its own groups of scripts/packages/*.txt.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
DEB_BUILD ?= build-deb
JOBS ?= $(shell nproc)
SAMPLES = $(sort $(wildcard samples/*.wav samples/*.mp3 samples/*.mp2 samples/*.ogg samples/*.mpc samples/*.avi samples/*.wma))
# ccache, when it is installed, for the builds here; paths relative to the
# tree, so that the Python package's build from its unpacked sdist
# (test-python-package) reuses the objects of $(BUILD).
ifneq ($(shell command -v ccache 2>/dev/null),)
LAUNCHER = -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
endif
CONFIGURE = cmake -S . -G Ninja $(LAUNCHER)
# The compiler and linker flags of Debian's packages, every hardening feature on.
BUILDFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags

.PHONY: run-deps deps windows-deps packaging-deps tool run configure build test sanitize test-sanitize \
        deb test-deb test-install test-abi test-python-package samples clean windows test-wine

# scripts/packages/run.txt: compilers, CMake, libvorbis, CLI11, fmt, nlohmann-json.
run-deps:
	scripts/install-deps run

# Every list but windows.txt: the above, GoogleTest, Google Benchmark, clang,
# pybind11, and the encoders and peer tools the tests compare with.
deps:
	scripts/install-deps

# scripts/packages/windows.txt: mingw-w64 and Wine.
windows-deps:
	scripts/install-deps windows

# scripts/packages/packaging.txt: dpkg-shlibdeps, lintian, python3-dev for the .deb.
packaging-deps:
	scripts/install-deps run packaging

tool: run-deps
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target audioinfo_cli

run: tool
	$(BUILD)/audioinfo $(SAMPLES)

configure: deps
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DAUDIOINFO_BENCH=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# AddressSanitizer and UndefinedBehaviorSanitizer with clang; the fuzz
# targets are built with libFuzzer and replay their corpora as tests.
sanitize: deps
	CC=clang CXX=clang++ $(CONFIGURE) -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
	  -DAUDIOINFO_SANITIZE=ON -DAUDIOINFO_FUZZ=ON -DAUDIOINFO_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

test-sanitize: sanitize
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The Debian packages libaudioinfo2 (shared library), libaudioinfo-dev
# (headers, CMake and pkg-config files), audioinfo (tool, man page,
# completion) and python3-audioinformation2 (the module for Debian's python3)
# in $(DEB_BUILD); test-deb runs lintian on them, installs them, runs them and
# removes them.
deb: packaging-deps
	$(CONFIGURE) -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_PREFIX=/usr \
	  -DBUILD_TESTING=OFF -DAUDIOINFO_PYTHON=ON -DAUDIOINFO_DEBIAN=ON -DPython_EXECUTABLE=/usr/bin/python3 \
	  -DCMAKE_CXX_FLAGS="$$($(BUILDFLAGS) --get CPPFLAGS) $$($(BUILDFLAGS) --get CXXFLAGS)" \
	  -DCMAKE_C_FLAGS="$$($(BUILDFLAGS) --get CPPFLAGS) $$($(BUILDFLAGS) --get CFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(BUILDFLAGS) --get LDFLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$$($(BUILDFLAGS) --get LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$($(BUILDFLAGS) --get LDFLAGS)"
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

test-deb: deb
	scripts/check-deb $(DEB_BUILD)

# From a fresh clone: Release with GCC (shared) and clang (static), installed
# into a prefix, used by a CMake consumer and a pkg-config consumer.
test-install: packaging-deps
	scripts/check-install

# The Python source package and wheel of audioinformation2 (python3 -m build,
# offline: setup.py drives the CMake build), the wheel installed into a fresh
# virtual environment and tested there; after make test, the sdist's build
# takes $(BUILD)'s objects from ccache.
test-python-package:
	scripts/install-deps run server packaging
	AUDIOINFO_BUILD_JOBS=$(JOBS) scripts/check-python-package build-python

# The shared library's ABI against the last release's (abi/libaudioinfo.abi):
# fails on a change the baseline does not announce (scripts/check-abi --update).
test-abi: packaging-deps
	JOBS=$(JOBS) scripts/check-abi build-abi

# The Windows in-process server for x64 and x86 (mingw-w64), and its tests
# under Wine, each in a prefix of its own bitness. The tests compare the DLLs'
# version with `audioinfo --version` of the native build.
windows: run-deps windows-deps
	JOBS=$(JOBS) windows/build.sh

test-wine: windows tool
	tests/wine/run.sh --audioinfo $(BUILD)/audioinfo build-windows/x64 build-windows/x86

samples: build
	scripts/make-samples

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(DEB_BUILD) build-windows build-abi build-python
