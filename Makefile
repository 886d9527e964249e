# The two commands of the README: `make run` and `make test`.
# Both install what a fresh Debian machine lacks before building.

JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
DEBUG   := build/debug
RELEASE := build/release
BENCH   := build/bench
FUZZ    := build/fuzz

.PHONY: run test bench fuzz deps disc sounds clean

deps:
	@sh tools/setup-deps.sh

# The sample disc's packs come from data/packs/<name>; the disc index lists
# every file under data/disc/ZOVRNM.
disc: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DZOV_TESTS=OFF
	cmake --build $(RELEASE) -j$(JOBS) --target packtool discindex soundtool
	./$(RELEASE)/packtool build data/packs/base data/disc/ZOVRNM/BASE.PAK
	$(MAKE) --no-print-directory sounds
	./$(RELEASE)/discindex data/disc

# The sample sounds (see data/disc/ZOVRNM/SOUND/README.TXT), made from tones
# the sound tool generates.
SOUND := data/disc/ZOVRNM/SOUND
SOUNDTOOL := ./$(RELEASE)/soundtool
SOUNDTMP := build/sounds
sounds:
	mkdir -p $(SOUNDTMP) $(SOUND)
	$(SOUNDTOOL) tone $(SOUNDTMP)/beep.wav --freq 880 --seconds 0.3 --amplitude 12000
	$(SOUNDTOOL) encode $(SOUNDTMP)/beep.wav $(SOUND)/BEEP.VAG --name BEEP
	$(SOUNDTOOL) tone $(SOUNDTMP)/hum.wav --freq 600 --seconds 0.28 --amplitude 10000
	$(SOUNDTOOL) encode $(SOUNDTMP)/hum.wav $(SOUND)/HUM.VAG --loop --name HUM
	$(SOUNDTOOL) sweep $(SOUNDTMP)/left.wav --from 220 --to 440 --seconds 4 --amplitude 9000
	$(SOUNDTOOL) tone $(SOUNDTMP)/right.wav --freq 330 --seconds 4 --amplitude 9000
	$(SOUNDTOOL) encode $(SOUNDTMP)/left.wav $(SOUNDTMP)/left.vag --stream --name MUSICL
	$(SOUNDTOOL) encode $(SOUNDTMP)/right.wav $(SOUNDTMP)/right.vag --stream --name MUSICR
	$(SOUNDTOOL) vbx $(SOUND)/MUSIC.VBX $(SOUNDTMP)/left.vag $(SOUNDTMP)/right.vag --interleave 0x800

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
