# make run: build and read the bundled samples. make test: build and run every test.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
SAMPLES = $(sort $(wildcard samples/*.wav samples/*.mp3 samples/*.mp2 samples/*.ogg samples/*.mpc samples/*.avi samples/*.wma))

.PHONY: deps configure build run test sanitize test-sanitize samples clean windows test-wine

deps:
	scripts/install-deps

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

# The Windows in-process server (mingw-w64), and its tests under Wine.
windows: deps
	JOBS=$(JOBS) windows/build.sh

test-wine: windows
	tests/wine/run.sh build-windows/AudioInformation2.dll samples

samples: build
	scripts/make-samples

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-windows
