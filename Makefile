# make run: build and read the bundled samples. make test: build and run every test.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
SAMPLES = $(sort $(wildcard samples/*.wav samples/*.mp3 samples/*.mp2 samples/*.ogg samples/*.mpc samples/*.avi samples/*.wma))

.PHONY: deps windows-deps configure build run test sanitize test-sanitize samples clean windows test-wine

deps:
	scripts/install-deps

windows-deps:
	scripts/install-deps windows

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/audioinfo $(SAMPLES)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# AddressSanitizer and UndefinedBehaviorSanitizer with clang; the fuzz
# targets are built with libFuzzer and replay their corpora as tests.
sanitize: deps
	CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DAUDIOINFO_SANITIZE=ON -DAUDIOINFO_FUZZ=ON -DAUDIOINFO_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

test-sanitize: sanitize
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The Windows in-process server for x64 and x86 (mingw-w64), and its tests
# under Wine, each in a prefix of its own bitness. The tests compare the DLLs'
# version with `audioinfo --version` of the native build.
windows: deps windows-deps
	JOBS=$(JOBS) windows/build.sh

test-wine: windows build
	tests/wine/run.sh --audioinfo $(BUILD)/audioinfo build-windows/x64 build-windows/x86

samples: build
	scripts/make-samples

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-windows
