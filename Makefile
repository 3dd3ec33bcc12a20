# `make run` builds and starts Zeku; `make test` runs every test suite. Both install what is missing.
SHELL := /bin/bash
.DEFAULT_GOAL := run

# Tests and test support do not go into the build, so changing them rebuilds nothing.
UI_SOURCES := $(shell find app core protocol -type f -not -name '*.test.ts' -not -name '*.test.tsx' -not -path '*/testing/*' -not -path '*/fixtures/*' 2>/dev/null) index.html vite.config.ts tsconfig.json package.json
SHELL_BIN := build/shell/zeku

.PHONY: run test setup build ui shell shell-e2e server serve-sync bench kill-campaign sync-fault-run screenshot fuzz-render clean

setup:
	@scripts/setup.sh

# Vite clears dist/ on every build. The shell's build follows the files themselves (the embedder
# lists what it read); the stamp only marks a finished interface build.
dist/.stamp: $(UI_SOURCES) package-lock.json | setup
	node node_modules/vite/bin/vite.js build --logLevel warn
	touch $@

ui: setup dist/.stamp

build/shell/CMakeCache.txt: | setup
	cmake -S shell -B build/shell -DCMAKE_BUILD_TYPE=Release -DZEKU_DIST_DIR=$(CURDIR)/dist >/dev/null

# CMake decides what is out of date, so an unchanged tree builds nothing.
shell: ui build/shell/CMakeCache.txt
	cmake --build build/shell -j2

build: shell

# The shell with the test build of the interface embedded (it carries the test hook into the real
# store), for end-to-end runs against the shipped engine. Its own folders: the browser tests rebuild
# build/dist-e2e on every run, which would rebuild this shell each time.
E2E_SHELL_DIST := build/shell-e2e-dist
TEST_SOURCES := $(shell find app/testing core/testing -type f 2>/dev/null)

$(E2E_SHELL_DIST)/.stamp: $(UI_SOURCES) $(TEST_SOURCES) package-lock.json | setup
	node node_modules/vite/bin/vite.js build --mode e2e --outDir $(E2E_SHELL_DIST) --emptyOutDir --logLevel warn
	touch $@

# Its path dialogs are answered by the file the tests name (ZEKU_SCRIPTED_DIALOGS); the shipped
# build above never has that. Set on every run, so a test build folder made before it gets it too.
build/shell-e2e/CMakeCache.txt: | setup
	cmake -S shell -B build/shell-e2e -DCMAKE_BUILD_TYPE=Release -DZEKU_DIST_DIR=$(CURDIR)/$(E2E_SHELL_DIST) -DZEKU_SCRIPTED_DIALOGS=ON >/dev/null

shell-e2e: $(E2E_SHELL_DIST)/.stamp build/shell-e2e/CMakeCache.txt
	@grep -q '^ZEKU_SCRIPTED_DIALOGS:BOOL=ON$$' build/shell-e2e/CMakeCache.txt || cmake build/shell-e2e -DZEKU_SCRIPTED_DIALOGS=ON >/dev/null
	cmake --build build/shell-e2e -j2 --target zeku

# The sync server (C++20, beside the shell): build/server/zeku-sync-server, with its unit tests.
build/server/CMakeCache.txt: | setup
	cmake -S server -B build/server -DCMAKE_BUILD_TYPE=Release >/dev/null

server: build/server/CMakeCache.txt
	cmake --build build/server -j2

# Starts the sync server on 127.0.0.1:8787 with its data and a token file under ~/.local/share.
SYNC_DATA ?= $(HOME)/.local/share/zeku-sync-server
serve-sync: server
	@mkdir -p $(SYNC_DATA) && chmod 700 $(SYNC_DATA)
	@[ -s $(SYNC_DATA)/tokens ] || (head -c 24 /dev/urandom | base64 | tr -d '/+=' > $(SYNC_DATA)/tokens && chmod 600 $(SYNC_DATA)/tokens && echo "A new token is in $(SYNC_DATA)/tokens")
	build/server/zeku-sync-server --listen 127.0.0.1:8787 --data $(SYNC_DATA) --token-file $(SYNC_DATA)/tokens

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "Zeku needs a graphical display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty)."; \
	  echo "Start it from a desktop session, or under a virtual display:"; \
	  echo "  xvfb-run -a $(CURDIR)/$(SHELL_BIN)"; \
	  exit 1; \
	fi
	$(SHELL_BIN)

test: build shell-e2e server
	node tests/run-all.mjs

# Three simulated devices through the real sync server under seeded faults, RUNS schedules one after
# another; SEED replays the schedule a failed run printed.
sync-fault-run: server
	SYNC_FAULT_RUNS=$(or $(RUNS),50) SYNC_FAULT_SEED=$(SEED) node node_modules/vitest/vitest.mjs run app/sync/faultRun.test.ts

# Kills the browser and the shell with SIGKILL while they write, RUNS times, and checks every
# acknowledged edit after each restart. MINUTES, when given, is a time budget for the runs.
kill-campaign: build shell-e2e
	KILL_RUNS=$(or $(RUNS),1000) KILL_MINUTES=$(MINUTES) node node_modules/vitest/vitest.mjs run --config vitest.e2e.config.ts tests/e2e/killCampaign.e2e.ts

bench: build server
	node tests/run-bench.mjs $(BENCH)

# The README's picture: the real shell on a virtual display, with a few notes written into it.
screenshot: build
	node node_modules/tsx/dist/cli.mjs scripts/screenshot.ts

# The renderer's hostile-note fuzz at any size: `make fuzz-render RUNS=100000 SEED=7`; without a
# seed, one is drawn and printed so that a failure can be replayed.
fuzz-render: setup
	FUZZ_RUNS=$(or $(RUNS),10000) FUZZ_SEED=$(or $(SEED),$(shell echo $$RANDOM$$RANDOM)) \
	  node node_modules/vitest/vitest.mjs run core/markdown.fuzz.test.ts

clean:
	rm -rf build dist
