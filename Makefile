# The three commands of the README: `make play`, `make run` and `make test`.
# Each installs what a fresh Debian machine lacks before building.

JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
DEBUG   := build/debug
RELEASE := build/release
BENCH   := build/bench
FUZZ    := build/fuzz

# No "Entering/Leaving directory" lines from the build's own make.
MAKEFLAGS += --no-print-directory

.PHONY: help run play test bench fuzz fuzz-seeds deps disc configure-debug configure-release sounds clean pilot-scripts

# Plain `make` builds nothing: it names the three commands.
help:
	@echo "make run    builds the Release tree, remakes the sample disc, plays the mission"
	@echo "            headless to a win from a pad script (no window, even on a desktop)"
	@echo "make play   the same, played live: a window, the sound device, your pad or keyboard"
	@echo "make test   remakes the sample disc, then runs every test on the Debug tree"
	@echo "            (with sanitizers) and on the Release tree"
	@echo "Each first installs what is missing (make deps). See README.md for the rest."

deps:
	@sh tools/setup-deps.sh

# Each tree is configured once; afterwards the build itself notices changed
# CMake files and new sources.
configure-release: deps
	@grep -qs '^ZOV_TESTS:BOOL=ON' $(RELEASE)/CMakeCache.txt || \
	  cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DZOV_TESTS=ON -DZOV_SANITIZE=OFF

configure-debug: deps
	@grep -qs '^ZOV_SANITIZE:BOOL=ON' $(DEBUG)/CMakeCache.txt || \
	  cmake -S . -B $(DEBUG) -DCMAKE_BUILD_TYPE=Debug -DZOV_SANITIZE=ON

# The sample disc's generated files, made again from their sources when one
# of them, a tool that makes them or this file has changed since the last
# make (build/disc.stamp), or when one of them is missing:
# the sample geometry into build/sample-geometry (with the end banners'
# lettered textures, which the font tool draws), the default font into
# data/packs/base/fonts, data/disc/ZOVRNM/BASE.PAK
# from data/packs/base with the sample geometry beside its files at the
# pack's root (gathered in build/packs/base), the block-aligned stream pack
# data/disc/ZOVRNM/STREAMS.PAK of the sample music (from data/packs/streams,
# made here), the class library
# data/disc/ZOVRNM/CLASSES/COMMON.PAK from data/packs/common.classes, the
# sample sounds, then the disc index (data/disc/ZOVRNM/ZUDADUVE.CD) of every
# file under data/disc/ZOVRNM.
GEOMETRY := build/sample-geometry
BASEPACK := build/packs/base
# The stream pack: the sample music, each item on a whole disc sector.
STREAMPACK := data/packs/streams
# The base pack's font, the one the start-up registers by default ("Arial"
# at 40 lines), made by the font tool from the engine's glyph set.
PACKFONTS := data/packs/base/fonts
# The sample movies the video manager plays from its "movies" directory:
# the intro the game flow plays at every boot (two seconds with a tone) and
# the one played in place of a movie that is missing.
MOVIES := data/disc/ZOVRNM/MOVIES
# The pad scripts the closed-loop pilot plays (tests/e2e/m01_informant-pilot-*.pad
# and data/pad/m01_informant-success.pad), made again on a fresh disc: after a
# change to what the fight depends on, the kept scripts no longer play the
# same fight.
pilot-scripts: disc
	@cmake --build $(RELEASE) -j$(JOBS) --target pilot flightgame
	@sh tools/pilot/make-pilot-scripts.sh $(CURDIR)/$(RELEASE)/pilot $(CURDIR)/$(RELEASE)/flightgame

# The tools of the disc. CMake's target disc_tools builds them all at one
# look; a tree configured before it existed builds them one by one (which
# configures the tree again) and says why a tool would not build.
DISCTOOLS := packtool discindex soundtool geomtool classtool fonttool psstool
DISCSTAMP := build/disc.stamp
# What the disc is made from: every file and directory (a file taken away
# changes its directory) of the packs' sources and of data/disc, less what
# the recipe itself writes there; the tools and their script; this file.
DISCMADE := data/packs/base/sound data/packs/base/fonts data/packs/streams data/disc/ZOVRNM/CLASSES \
  data/disc/ZOVRNM/MOVIES data/disc/ZOVRNM/BASE.PAK data/disc/ZOVRNM/STREAMS.PAK data/disc/ZOVRNM/ZUDADUVE.CD
DISCSOURCES = $(shell find data/packs data/disc $(foreach made,$(DISCMADE),-path $(made) -prune -o) \
  ! -name '*.VAG' ! -name '*.VBX' -print) \
  $(addprefix $(RELEASE)/,$(DISCTOOLS)) tools/geomtool/make-sample-geometry.sh Makefile
# The files the game cannot boot without: one missing makes the disc again.
DISCOUTPUTS := data/disc/ZOVRNM/BASE.PAK data/disc/ZOVRNM/STREAMS.PAK data/disc/ZOVRNM/CLASSES/COMMON.PAK \
  data/disc/ZOVRNM/ZUDADUVE.CD $(MOVIES)/ZOVIntro.pss $(MOVIES)/DEFAULT.PSS data/disc/ZOVRNM/SOUND/MUSIC.VBX
DISCMISSING = $(filter-out $(wildcard $(DISCOUTPUTS)),$(DISCOUTPUTS))
disc: configure-release
	@cmake --build $(RELEASE) -j$(JOBS) --target disc_tools 2>/dev/null || \
	  cmake --build $(RELEASE) -j$(JOBS) --target $(DISCTOOLS)
	@$(MAKE) -s $(DISCSTAMP)

.PHONY: disc-output-missing
disc-output-missing:
$(DISCSTAMP): $(DISCSOURCES) $(if $(DISCMISSING),disc-output-missing)
	@rm -f $(DISCSTAMP)
	@rm -rf $(GEOMETRY) $(BASEPACK)
	@sh tools/geomtool/make-sample-geometry.sh ./$(RELEASE)/geomtool $(GEOMETRY)
	@./$(RELEASE)/fonttool --banner $(GEOMETRY)/missionsuccess.tex "MISSION COMPLETE"
	@./$(RELEASE)/fonttool --banner $(GEOMETRY)/missionfailed.tex "MISSION FAILED"
	@$(MAKE) sounds
	@mkdir -p $(PACKFONTS)
	@./$(RELEASE)/fonttool $(PACKFONTS)/arial-11.font $(PACKFONTS)/arial-11.tex --height 11
	@mkdir -p $(BASEPACK)
	@cp -R data/packs/base/. $(GEOMETRY)/. $(BASEPACK)
	@./$(RELEASE)/packtool build $(BASEPACK) data/disc/ZOVRNM/BASE.PAK
	@rm -rf $(STREAMPACK) && mkdir -p $(STREAMPACK)
	@printf 'name=streams\ndescription=Sample disc streams\n' > $(STREAMPACK)/Package.info
	@cp $(SOUND)/MUSIC.VBX $(STREAMPACK)/music.vbx
	@cp $(SOUNDTMP)/line.vbx $(STREAMPACK)/line.vbx
	@cp $(SOUNDTMP)/m01_briefing.vbx $(STREAMPACK)/m01_briefing.vbx
	@cp $(SOUNDTMP)/m01_music.vbx $(STREAMPACK)/m01_music.vbx
	@./$(RELEASE)/packtool build $(STREAMPACK) data/disc/ZOVRNM/STREAMS.PAK --block 2048
	@mkdir -p data/disc/ZOVRNM/CLASSES
	@./$(RELEASE)/classtool library data/packs/common.classes data/disc/ZOVRNM/CLASSES/COMMON.PAK
	@mkdir -p $(MOVIES)
	@./$(RELEASE)/psstool make $(MOVIES)/ZOVIntro.pss --width 640 --height 448 --frames 60 --gop 15 --seconds 2 --tone 440
	@./$(RELEASE)/psstool make $(MOVIES)/DEFAULT.PSS --width 640 --height 448 --frames 15 --gop 15 --seconds 0.5 --tone 660
	@./$(RELEASE)/discindex data/disc
	@touch $(DISCSTAMP)

# The sample sounds (see data/disc/ZOVRNM/SOUND/README.TXT), made from tones
# the sound tool generates.
SOUND := data/disc/ZOVRNM/SOUND
SOUNDTOOL := ./$(RELEASE)/soundtool
SOUNDTMP := build/sounds
# The base pack's sample sounds ("<title>.vbx" whatever their container):
# the one-shot beep, the looping hum, a two-channel chord, the user
# interface's tones that OSText.catalog names, and the laser's shot, the
# fighter's explosion, the missile's launch, the pilot's cry as the player's
# craft is lost and the cues of a mission won and lost that sample.catalog
# names. The sample catalog's streamed line ("line.vbx", one track), the
# first mission's briefing ("m01_briefing.vbx", a second of 1900 Hz) and its
# soundtrack ("m01_music.vbx": 262 Hz on the left, 392 Hz on the right, that
# the game flow loops from the start of play to the mission's end, below the
# other sounds) join the music in the stream pack.
# The soundtrack loops without a gap: a repeat ends 192 bytes before a
# track's data ends and rejoins 112 bytes after its loop start, so each pass
# must hold sound alone. Its tracks carry no stream pad, and their length
# (12028 blocks of 28 samples with the track's header and end block, 2048
# bytes x 94) leaves the interleave nothing to pad; the loop start (208)
# rejoins at block 17, and the pass from there to the repeat's end is 12000
# blocks, 7 s: whole periods of both tones.
M01MUSIC_SECONDS := 7.0163333333
PACKSOUND := data/packs/base/sound
sounds:
	@mkdir -p $(SOUNDTMP) $(SOUND)
	@$(SOUNDTOOL) tone $(SOUNDTMP)/beep.wav --freq 880 --seconds 0.3 --amplitude 12000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/beep.wav $(SOUND)/BEEP.VAG --name BEEP
	@$(SOUNDTOOL) tone $(SOUNDTMP)/hum.wav --freq 600 --seconds 0.28 --amplitude 10000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/hum.wav $(SOUND)/HUM.VAG --loop --name HUM
	@$(SOUNDTOOL) sweep $(SOUNDTMP)/left.wav --from 220 --to 440 --seconds 4 --amplitude 9000
	@$(SOUNDTOOL) tone $(SOUNDTMP)/right.wav --freq 330 --seconds 4 --amplitude 9000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/left.wav $(SOUNDTMP)/left.vag --stream --name MUSICL
	@$(SOUNDTOOL) encode $(SOUNDTMP)/right.wav $(SOUNDTMP)/right.vag --stream --name MUSICR
	@$(SOUNDTOOL) vbx $(SOUND)/MUSIC.VBX $(SOUNDTMP)/left.vag $(SOUNDTMP)/right.vag --interleave 0x800
	@mkdir -p $(PACKSOUND)
	@cp $(SOUND)/BEEP.VAG $(PACKSOUND)/beep.vbx
	@cp $(SOUND)/HUM.VAG $(PACKSOUND)/hum.vbx
	@$(SOUNDTOOL) tone $(SOUNDTMP)/chordlow.wav --freq 440 --seconds 0.5 --amplitude 8000
	@$(SOUNDTOOL) tone $(SOUNDTMP)/chordhigh.wav --freq 660 --seconds 0.5 --amplitude 8000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/chordlow.wav $(SOUNDTMP)/chordlow.vag --name CHORDL
	@$(SOUNDTOOL) encode $(SOUNDTMP)/chordhigh.wav $(SOUNDTMP)/chordhigh.vag --name CHORDH
	@$(SOUNDTOOL) vbx $(PACKSOUND)/chord.vbx $(SOUNDTMP)/chordlow.vag $(SOUNDTMP)/chordhigh.vag --interleave 0x800
	@$(SOUNDTOOL) tone $(SOUNDTMP)/ui_move_button.wav --freq 1100 --seconds 0.1 --amplitude 8000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/ui_move_button.wav $(PACKSOUND)/ui_move_button.vbx --name UIMOVE
	@$(SOUNDTOOL) tone $(SOUNDTMP)/ui_select_button.wav --freq 1320 --seconds 0.15 --amplitude 10000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/ui_select_button.wav $(PACKSOUND)/ui_select_button.vbx --name UISELECT
	@$(SOUNDTOOL) sweep $(SOUNDTMP)/laser.wav --from 1600 --to 500 --seconds 0.12 --amplitude 8000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/laser.wav $(PACKSOUND)/laser.vbx --name LASER
	@$(SOUNDTOOL) sweep $(SOUNDTMP)/explode.wav --from 180 --to 50 --seconds 0.6 --amplitude 12000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/explode.wav $(PACKSOUND)/explode.vbx --name EXPLODE
	@$(SOUNDTOOL) sweep $(SOUNDTMP)/missile.wav --from 300 --to 1200 --seconds 0.4 --amplitude 10000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/missile.wav $(PACKSOUND)/missile.vbx --name MISSILE
	@$(SOUNDTOOL) tone $(SOUNDTMP)/line.wav --freq 550 --seconds 0.2 --amplitude 9000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/line.wav $(SOUNDTMP)/line.vbx --stream --name LINE
	@$(SOUNDTOOL) tone $(SOUNDTMP)/m01_briefing.wav --freq 1900 --seconds 1 --amplitude 9000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/m01_briefing.wav $(SOUNDTMP)/m01_briefing.vbx --stream --name M01BRIEF
	@$(SOUNDTOOL) tone $(SOUNDTMP)/m01_musicleft.wav --freq 262 --seconds $(M01MUSIC_SECONDS) --amplitude 3000
	@$(SOUNDTOOL) tone $(SOUNDTMP)/m01_musicright.wav --freq 392 --seconds $(M01MUSIC_SECONDS) --amplitude 3000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/m01_musicleft.wav $(SOUNDTMP)/m01_musicleft.vag --name M01MUSICL
	@$(SOUNDTOOL) encode $(SOUNDTMP)/m01_musicright.wav $(SOUNDTMP)/m01_musicright.vag --name M01MUSICR
	@$(SOUNDTOOL) vbx $(SOUNDTMP)/m01_music.vbx $(SOUNDTMP)/m01_musicleft.vag $(SOUNDTMP)/m01_musicright.vag \
	  --interleave 0x800 --loop-start 208
	@$(SOUNDTOOL) sweep $(SOUNDTMP)/pilot_cry.wav --from 900 --to 300 --seconds 0.8 --amplitude 10000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/pilot_cry.wav $(PACKSOUND)/pilot_cry.vbx --name PILOTCRY
	@$(SOUNDTOOL) sweep $(SOUNDTMP)/mission_won.wav --from 523 --to 1047 --seconds 1 --amplitude 9000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/mission_won.wav $(PACKSOUND)/mission_won.vbx --name MISSIONWON
	@$(SOUNDTOOL) sweep $(SOUNDTMP)/mission_lost.wav --from 523 --to 262 --seconds 1 --amplitude 9000
	@$(SOUNDTOOL) encode $(SOUNDTMP)/mission_lost.wav $(PACKSOUND)/mission_lost.vbx --name MISSIONLOST

# The sample mission played from the boot to the player's quit: pad 1 fed by
# the mission's success script, each frame 16 ms of game and sound time. The
# screen shot lands in host/screen.tga, the sound in host/m01_informant.wav,
# the save on the card under memcard/, unless the user set ZOV_HOST_ROOT,
# ZOV_SOUND_WAV or ZOV_CARD_ROOT (non-empty). Headless whatever the
# desktop: ZOV_VIDEO=none, so a display opens no window and the frames are
# not paced to it. The log's output stream
# reaches the terminal and build/run.log, and tools/run-summary.sh then says
# how the run ended and where its outputs are. The game flow's own ends are
# normal ends: 2 after 30 s without a button, 5 a quit by the player.
RUNPAD := data/pad/m01_informant-success.pad
RUNLOG := build/run.log
RUNSTATUS := build/run.status
RUNSTART := build/run.start
RUNWAV := host/m01_informant.wav
run: disc
	@cmake --build $(RELEASE) -j$(JOBS) --target flightgame
	@mkdir -p host
	@rm -f $(RUNSTATUS) && touch $(RUNSTART)
	{ ZOV_VIDEO=none ZOV_FRAME_STEP_MS=16 ZOV_PAD_SCRIPT=$(RUNPAD) ZOV_SOUND_WAV="$${ZOV_SOUND_WAV:-$(RUNWAV)}" \
	  ./$(RELEASE)/flightgame; echo $$? > $(RUNSTATUS); } | tee $(RUNLOG)
	@sh tools/run-summary.sh "$$(cat $(RUNSTATUS) 2>/dev/null)" $(RUNLOG) $(RUNSTART) \
	  "$${ZOV_HOST_ROOT:-host}/screen.tga" "$${ZOV_SOUND_WAV:-$(RUNWAV)}" "$${ZOV_CARD_ROOT:-memcard}"

# The sample disc played live, in real time: a window and its sound on the
# sound device (ZOV_VIDEO's and ZOV_AUDIO's automatic choices), pad 1 the
# player's own controller or keyboard, no pad script. Without a display it
# says so in one line and plays headless, silent as the automatic choice of
# sound is without a window. With a window to play in, the disc launcher's vector gives
# the player the longest idle and total-play time-outs it holds (65535 s)
# in place of the demo's 30 s and 10 minutes; headless, where nobody can
# press a button, the demo's own time-outs end it in 30 s. The log goes to
# build/play.log; the terminal keeps the error stream and the summary's
# lines: how the run ended and where the log is. The game's own ends (0 to
# 5, 5 for a closed window) are no failure of make's.
PLAYLOG := build/play.log
PLAYSTATUS := build/play.status
PLAYSTART := build/play.start
PLAYVECTOR := -- 0 0 0 65535 65535 0 0 0
play: disc
	@cmake --build $(RELEASE) -j$(JOBS) --target flightgame
	@mkdir -p host
	@rm -f $(PLAYSTATUS) && touch $(PLAYSTART)
	@vector=""; \
	  if [ -n "$${DISPLAY}$${WAYLAND_DISPLAY}" ] && [ "$${ZOV_VIDEO}" != none ]; then vector="$(PLAYVECTOR)"; fi; \
	  echo "make play: the log goes to $(PLAYLOG)"; \
	  { env -u ZOV_PAD_SCRIPT -u ZOV_FRAME_STEP_MS ./$(RELEASE)/flightgame $$vector; \
	    echo $$? > $(PLAYSTATUS); } > $(PLAYLOG)
	@sh tools/run-summary.sh --play "$$(cat $(PLAYSTATUS) 2>/dev/null)" $(PLAYLOG) $(PLAYSTART) \
	  "$${ZOV_CARD_ROOT:-memcard}"

# The whole suite twice: on the Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer, then on the optimised build that `make run`
# uses, without sanitizers (they hide faults such as freed addresses reused).
# CTest counts a skipped test as passed: each tree's skips are listed in
# its skipped-tests.txt (ZOV_SKIP_LIST) and printed after both runs, a line
# a test. Under ZOV_CI=1 (.ci/run) a test whose needs the run meets fails
# where it would skip (tests/support/SkipPolicy.h); the skips by design stay.
SKIPS := skipped-tests.txt
test: disc configure-debug
	@sh tools/setup-deps.sh test
	@cmake --build $(DEBUG) -j$(JOBS)
	@cmake --build $(RELEASE) -j$(JOBS)
	@rm -f $(DEBUG)/$(SKIPS) $(RELEASE)/$(SKIPS)
	cd $(DEBUG) && ZOV_SKIP_LIST=$(CURDIR)/$(DEBUG)/$(SKIPS) ASAN_OPTIONS=detect_leaks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest -j$(JOBS) --output-on-failure
	cd $(RELEASE) && ZOV_SKIP_LIST=$(CURDIR)/$(RELEASE)/$(SKIPS) ctest -j$(JOBS) --output-on-failure
	@for tree in $(DEBUG) $(RELEASE); do \
	  count=$$(cat $$tree/$(SKIPS) 2>/dev/null | wc -l); \
	  echo "Skipped in $$tree (passed in CTest's count without running): $$count"; \
	  [ "$$count" -eq 0 ] || sort $$tree/$(SKIPS) | sed 's/^/  /'; \
	done

bench:
	@sh tools/setup-deps.sh bench
	@grep -qs '^ZOV_BENCH:BOOL=ON' $(BENCH)/CMakeCache.txt || \
	  cmake -S . -B $(BENCH) -DCMAKE_BUILD_TYPE=Release -DZOV_TESTS=OFF -DZOV_BENCH=ON
	@cmake --build $(BENCH) -j$(JOBS)
	@failed=""; for b in $(BENCH)/bench_*; do [ -x "$$b" ] || continue; echo "== $$b"; \
	  start=$$(date +%s); "$$b" || failed="$$failed $${b##*/}"; \
	  echo "== $${b##*/}: $$(( $$(date +%s) - start )) s, load $$(cut -d' ' -f1-3 /proc/loadavg)"; done; \
	  if [ -n "$$failed" ]; then echo "make bench: these benchmarks failed:$$failed" >&2; exit 1; fi

# libFuzzer needs clang (tools/setup-deps.sh installs it).
fuzz: deps
	@grep -qs '^ZOV_FUZZ:BOOL=ON' $(FUZZ)/CMakeCache.txt || \
	  CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOV_TESTS=OFF -DZOV_FUZZ=ON
	@cmake --build $(FUZZ) -j$(JOBS)

# Every libFuzzer target runs its seeds once, without fuzzing
# (fuzz/run-seeds.sh). `make test` runs the same seeds through its own
# builds of the targets; these need clang: without it this says so and is
# skipped.
fuzz-seeds:
	@if command -v clang++ >/dev/null 2>&1; then \
	  $(MAKE) fuzz && sh fuzz/run-seeds.sh $(FUZZ)/seeds $(FUZZ); \
	else \
	  echo "fuzz seeds: skipped, clang++ is not installed (the fuzz targets need it)"; \
	fi

clean:
	rm -rf build
