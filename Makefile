# The two commands of the README: `make run` and `make test`.
# Both install what a fresh Debian machine lacks before building.

JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
DEBUG   := build/debug
RELEASE := build/release
BENCH   := build/bench
FUZZ    := build/fuzz

.PHONY: run test bench fuzz deps disc clean

deps:
	@sh tools/setup-deps.sh

# The sample disc's packs come from data/packs/<name>; the disc index lists
# every file under data/disc/ZOVRNM.
disc: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DZOV_TESTS=OFF
	cmake --build $(RELEASE) -j$(JOBS) --target packtool discindex geomtool
	@# --- sample geometry (geomtool), generated into the base pack ---
	rm -rf data/packs/base/geometry
	sh tools/geomtool/make-sample-geometry.sh ./$(RELEASE)/geomtool data/packs/base/geometry
	@# --- end of sample geometry ---
	./$(RELEASE)/packtool build data/packs/base data/disc/ZOVRNM/BASE.PAK
	./$(RELEASE)/discindex data/disc

run: disc
	cmake --build $(RELEASE) -j$(JOBS) --target flightgame
	ZOV_DISC_ROOT=$${ZOV_DISC_ROOT:-data/disc} ./$(RELEASE)/flightgame

test: deps
	cmake -S . -B $(DEBUG) -DCMAKE_BUILD_TYPE=Debug -DZOV_SANITIZE=ON
	cmake --build $(DEBUG) -j$(JOBS)
	cd $(DEBUG) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest -j$(JOBS) --output-on-failure

bench: deps
	cmake -S . -B $(BENCH) -DCMAKE_BUILD_TYPE=Release -DZOV_TESTS=OFF -DZOV_BENCH=ON
	cmake --build $(BENCH) -j$(JOBS)
	@for b in $(BENCH)/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b" || true; done

fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOV_TESTS=OFF -DZOV_FUZZ=ON
	cmake --build $(FUZZ) -j$(JOBS)

clean:
	rm -rf build
