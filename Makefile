# make run: install what the tool needs, build it, read the bundled samples.
# make test: install what the tests need, build everything, run every test.
# Each target installs only its own groups of scripts/packages/*.txt.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
DEB_BUILD ?= build-deb
JOBS ?= $(shell nproc)
SAMPLES = $(sort $(wildcard samples/*.wav samples/*.mp3 samples/*.mp2 samples/*.ogg samples/*.mpc samples/*.avi samples/*.wma))
CONFIGURE = cmake -S . -G Ninja

.PHONY: run-deps deps windows-deps packaging-deps tool run configure build test sanitize test-sanitize \
        deb test-deb test-install test-abi samples clean windows test-wine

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

# scripts/packages/packaging.txt: dpkg-shlibdeps for the .deb.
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
# (headers, CMake and pkg-config files) and audioinfo (tool, man page,
# completion) in $(DEB_BUILD); test-deb runs lintian on them, installs them,
# runs them and removes them.
deb: packaging-deps
	$(CONFIGURE) -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_PREFIX=/usr \
	  -DBUILD_TESTING=OFF -DAUDIOINFO_PYTHON=OFF -DAUDIOINFO_DEBIAN=ON \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

test-deb: deb
	scripts/check-deb $(DEB_BUILD)

# From a fresh clone: Release with GCC (shared) and clang (static), installed
# into a prefix, used by a CMake consumer and a pkg-config consumer.
test-install: packaging-deps
	scripts/check-install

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
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(DEB_BUILD) build-windows build-abi
