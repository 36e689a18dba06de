# The two commands: `make run` and `make test`. Everything else is a step of those.
JOBS      ?= $(shell nproc)
CCACHE    := $(shell command -v ccache 2>/dev/null)
LAUNCHER  := $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache,)
HEADLESS  := SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy STARGLADE_BOXES=log
# The leak checker's list of what outside libraries keep (docs/conventions.md); an absolute
# path, since tests run the game from other folders and it inherits the options.
LSAN_SUPP := $(CURDIR)/tools/lsan.supp

.PHONY: run test deps build-release build-asan clean

deps:
	@tools/install-deps

# Phony targets take no pattern rules, so each preset has its own rule.
build-release build-asan: build-%: deps
	@cmake --preset $* $(LAUNCHER) >/dev/null
	@cmake --build --preset $* -j $(JOBS)

# The demo DATA folder and InitApp.ini, written into the run folder by the build.
RUNDIR := build/release/run

run: build-release
	@if [ ! -x build/release/bin/Starglade ]; then \
	  echo "The game program is not built yet: the platform and libraries are, nothing to start."; \
	else \
	  cd $(RUNDIR) && ../bin/Starglade; \
	fi

# Under the sanitizers a test that fails is run once more: the leak checker's own pass that
# stops the threads at exit crashes, rarely, on its own (docs/conventions.md); a leak or an
# error of ours fails both runs.
test: build-release build-asan
	@cd build/release && $(HEADLESS) ctest --output-on-failure -j $(JOBS) --timeout 300
	@cd build/asan && $(HEADLESS) ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(LSAN_SUPP):print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600 --repeat until-pass:2

clean:
	rm -rf build
