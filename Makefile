# The two set-up commands: `make run` and `make test`.
JOBS ?= $(shell nproc)
# Ninja when it is there; a build folder keeps the generator it was made with.
GEN = $$( [ -f $(1)/CMakeCache.txt ] || ! command -v ninja >/dev/null 2>&1 || echo "-G Ninja" )
# ccache hits in a clone at another path (as CI builds): paths under the
# source folder are hashed relative to it, and the working folder is left out.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: run test bench fuzz tsan deps build

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B build $(call GEN,build) -DCMAKE_BUILD_TYPE=Release -DFX_BUILD_TESTS=OFF
	cmake --build build -j $(JOBS)

# Builds, stages the installation tree under build/root and starts the terminal
# with build/run as its working folder (its logs go to build/run/temp). Without
# a display (a server, CI) it runs on Qt's offscreen platform.
HEADLESS := $(if $(DISPLAY)$(WAYLAND_DISPLAY),,QT_QPA_PLATFORM=offscreen)

# No broker's dealing server is reachable from here: a stand-in of it
# (tools/brokerstandin) runs beside the terminal and answers a login with the
# closed market, whose message offers game mode. It stops with the terminal.
# The terminal's default dealing ports (1001 to 1004) are below 1024, where
# only root may listen: for any other user the stand-in takes STANDIN_PORTS
# (real data, real dealer, demo data, demo dealer) instead, and the staged
# "transport.cfg" names them as the dealing servers, once, when it names none.
STANDIN_PORTS ?= 11003,11004,11001,11002
STAGED_TRANSPORT = build/root/share/apps/quarneforex/etc/transport.cfg
run: build
	mkdir -p build/run/temp build/run/Temp
	@ports=; if [ "$$(id -u)" -ne 0 ]; then \
	  ports="--ports $(STANDIN_PORTS)"; \
	  if ! grep -qs '^\[QFReal\]' $(STAGED_TRANSPORT); then \
	    set -- $$(echo "$(STANDIN_PORTS)" | tr ',' ' '); \
	    printf '\r\n[QFReal]\r\nIP=127.0.0.1\r\nSecondary IP=127.0.0.1\r\nPortData=%s\r\nSecondary PortData=%s\r\nPortDealer=%s\r\nSecondary PortDealer=%s\r\n' $$1 $$1 $$2 $$2 >>$(STAGED_TRANSPORT); \
	    printf '\r\n[QFVirtual]\r\nIP=127.0.0.1\r\nSecondary IP=127.0.0.1\r\nPortData=%s\r\nSecondary PortData=%s\r\nPortDealer=%s\r\nSecondary PortDealer=%s\r\n' $$3 $$3 $$4 $$4 >>$(STAGED_TRANSPORT); \
	  fi; \
	fi; \
	build/tools/brokerstandin/brokerstandin $$ports & standin=$$!; \
	trap 'kill $$standin 2>/dev/null' EXIT; trap 'exit 130' INT TERM HUP; \
	echo "To practise: log in with an account number such as DB123456 and any password, then take game mode when the market is reported closed."; \
	cd build/run && $(HEADLESS) ../root/bin/tradeterm

test: deps
	cmake -S . -B build-test $(call GEN,build-test) -DCMAKE_BUILD_TYPE=Debug -DFX_SANITIZE=ON \
	      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DFX_BUILD_TESTS=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	      ctest --output-on-failure -j $(JOBS)

# Runs every benchmark program, even after one fails, and names the failed
# ones at the end, then the goals missed by programs that ran through (a
# program that misses a goal beside its baseline says so and ends well: on a
# shared machine the load moves such a ratio). Each program's output is also
# kept in build-bench/bench-results/<name>.out. Only files are run: a
# program may leave a folder beside them (its Temp).
bench: deps
	cmake -S . -B build-bench $(call GEN,build-bench) -DCMAKE_BUILD_TYPE=Release -DFX_BUILD_TESTS=OFF -DFX_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@cd build-bench && rm -rf bench-results && mkdir bench-results && failed=; \
	for b in bench/*; do if [ -f "$$b" ] && [ -x "$$b" ]; then n=$$(basename $$b); echo "== $$b"; \
	  { "$$b" 2>&1; echo $$? >bench-results/$$n.rc; } | tee bench-results/$$n.out; \
	  [ "$$(cat bench-results/$$n.rc)" = 0 ] || failed="$$failed $$n"; fi; done; \
	if grep -q MISSED bench-results/*.out; then echo "make bench: goals missed:"; \
	  grep MISSED bench-results/*.out | sed 's|^bench-results/\(.*\)\.out:|  \1: |'; fi; \
	if [ -n "$$failed" ]; then echo "make bench: these programs failed:$$failed"; exit 1; fi

# Builds the fuzz targets with clang in build-fuzz (the libraries they link
# too) and runs each for FUZZ_SECONDS from its seed corpus. New inputs go to
# build-fuzz/corpus/<target>, findings to build-fuzz/findings/<target>; a
# dictionary fuzz/dict/<target>.dict is used when there is one. FUZZ_RUNS,
# when set, also ends each target after that many inputs (a long run:
# FUZZ_SECONDS=3600 FUZZ_RUNS=10000000).
# The stored seeds, fuzz/corpus/<target>, are what `make test` replays: they
# hold what fuzzing reached, so that the replays reach the code the targets
# cover. What a run reached is added to them, the fewest inputs that keep
# every feature, by the target itself, from build-fuzz:
#   ./fuzzers/<target> -set_cover_merge=1 ../fuzz/corpus/<target> corpus/<target>
# Leaks are not looked for, as in `make test`: libFuzzer's own leak check goes
# off with the sanitizer's, since its malloc and free hooks only count for it
# and cost about a tenth of a run in the targets that allocate most. Those
# hooks also stopped a single allocation beyond 2 GB (a length taken from the
# input unchecked); the sanitizer's allocation cap does that now. libFuzzer's
# default (entropic) scheduling stays: it costs most while a stored corpus is
# read back, and it is what steers the inputs towards rarely reached code.
# FUZZ_LEAKS=1 looks for leaks after all, input by input and at the exit
# (`make fuzz FUZZ_LEAKS=1`); the suppressions of scripts/lsan.supp apply
# then, so that the font cache kept by the targets that build windows is not
# taken for a leak of ours.
FUZZ_SECONDS ?= 20
FUZZ_RUNS ?=
FUZZ_LEAKS ?= 0
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(call GEN,build-fuzz) -DCMAKE_BUILD_TYPE=Debug \
	      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	      -DFX_BUILD_TESTS=OFF -DFX_BUILD_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	cd build-fuzz && for f in fuzzers/fuzz_*; do t=$$(basename $$f); \
	      mkdir -p corpus/$$t findings/$$t && \
	      echo "== $$t" && \
	      dict=$$( [ -f ../fuzz/dict/$$t.dict ] && echo -dict=../fuzz/dict/$$t.dict ); \
	      QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=$(FUZZ_LEAKS):max_allocation_size_mb=2048 \
	        LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	        ./$$f -max_total_time=$(FUZZ_SECONDS) $(if $(FUZZ_RUNS),-runs=$(FUZZ_RUNS)) $$dict -detect_leaks=$(FUZZ_LEAKS) \
	        -print_final_stats=1 -artifact_prefix=findings/$$t/ corpus/$$t ../fuzz/corpus/$$t || exit 1; \
	done

# The tests whose code runs threads (the network library, the quote
# transport, the game-mode dealer and replay server, the history store's
# request thread, the server text's layout worker), built with the thread
# sanitizer in build-tsan. Qt itself is not instrumented: scripts/tsan.supp
# names what of it is left out, and why.
TSAN_TESTS = tst_net_server tst_net_sockets tst_net_worker tst_net_session tst_net_lineclient \
	tst_session tst_realtimeclient tst_historyclient tst_transportobject tst_quotepeers \
	tst_dealerserver tst_dealerstress tst_dealermodule tst_dealerinterop \
	tst_gmservers tst_gmreplay tst_gmendtoend tst_replaymodule \
	tst_historyqueue tst_historystoremodule tst_brokerstandin \
	tst_newsclient tst_newshistory tst_newsmodule tst_newspanel tst_servertextprobe
tsan: deps
	cmake -S . -B build-tsan $(call GEN,build-tsan) -DCMAKE_BUILD_TYPE=Debug -DFX_TSAN=ON \
	      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DFX_BUILD_TESTS=ON
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TESTS)
	cd build-tsan && QT_QPA_PLATFORM=offscreen \
	      TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
	      ctest --output-on-failure -j $(JOBS) -R "^($$(echo $(TSAN_TESTS) | tr ' ' '|'))$$"
