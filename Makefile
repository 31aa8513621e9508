# The two set-up commands: `make run` and `make test`.
JOBS ?= $(shell nproc)
# Ninja when it is there; a build folder keeps the generator it was made with.
GEN = $$( [ -f $(1)/CMakeCache.txt ] || ! command -v ninja >/dev/null 2>&1 || echo "-G Ninja" )

.PHONY: run test bench deps build

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B build $(call GEN,build) -DCMAKE_BUILD_TYPE=Release -DFX_BUILD_TESTS=OFF
	cmake --build build -j $(JOBS)

# Builds, stages the installation tree under build/root and starts the terminal
# with build/run as its working folder (its logs go to build/run/temp). Without
# a display (a server, CI) it runs on Qt's offscreen platform.
HEADLESS := $(if $(DISPLAY)$(WAYLAND_DISPLAY),,QT_QPA_PLATFORM=offscreen)

run: build
	mkdir -p build/run/temp build/run/Temp
	cd build/run && $(HEADLESS) ../root/bin/tradeterm

test: deps
	cmake -S . -B build-test $(call GEN,build-test) -DCMAKE_BUILD_TYPE=Debug -DFX_SANITIZE=ON \
	      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DFX_BUILD_TESTS=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	      ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench $(call GEN,build-bench) -DCMAKE_BUILD_TYPE=Release -DFX_BUILD_TESTS=OFF -DFX_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	cd build-bench && for b in bench/*; do if [ -x "$$b" ]; then "$$b" || exit 1; fi; done
