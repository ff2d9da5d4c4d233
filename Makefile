# Thin wrapper over CMake presets. `make play` and `make test` do all set-up
# on a fresh Debian 12 machine (they install the packages first).
PRESET ?= dev
WERROR ?= OFF
BUILD := build/$(PRESET)

.PHONY: deps configure build play server admin test test-asan bench loadtest fuzz clean

# The development score server's database: the one `make play`, `make server`
# and `make admin` all use (scripts/play-with-server names the same file).
PLAY_DB := $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/Lunadrift/server/scores.db
SERVER_CONF := $(BUILD)/server/lunadrift-server.conf

deps:
	@bash scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) -DLUNADRIFT_WARNINGS_AS_ERRORS=$(WERROR) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

# The game with a score server beside it for its lifetime (or the one that
# already runs on the development address). Builds only those two (the game
# brings its assets; the configure step writes the development config, key
# and secrets), not the tests and benchmarks.
play: configure
	@cmake --build --preset $(PRESET) --target lunadrift lunadrift-server
	@bash scripts/play-with-server $(BUILD)

# The score server in the foreground on the development config (Ctrl-C stops it).
server: configure
	@cmake --build --preset $(PRESET) --target lunadrift-server
	@mkdir -p "$(dir $(PLAY_DB))"
	@$(BUILD)/server/lunadrift-server --config $(SERVER_CONF) --database "$(PLAY_DB)"

# An admin command on that database: make admin ARGS='treat-code create --amount 250'
admin: configure
	@cmake --build --preset $(PRESET) --target lunadrift-server
	@$(BUILD)/server/lunadrift-server --config $(SERVER_CONF) --database "$(PLAY_DB)" admin $(ARGS)

# Every test: the dev build, then the whole suite again under ASan + UBSan,
# then under ThreadSanitizer (the helper threads: picture decoding, resized
# copies, the store's writer).
test:
	@$(MAKE) --no-print-directory build PRESET=dev
	@ctest --preset dev
	@$(MAKE) --no-print-directory build PRESET=asan
	@ctest --preset asan
	@$(MAKE) --no-print-directory build PRESET=tsan
	@ctest --preset tsan

# The timedemo (one JSON line of frame costs, memory and startup against
# their goals), then the Google Benchmark micro-benchmarks, the score
# server's rank index among them, its start on a board of 10^6 kept scores
# against reading and sorting them, a short load run of the server (its
# endpoints and public pages, 3 s each: scripts/server-load), a new
# connection's round trip against nginx and a Beast hello server, and
# updateScore's group commit against SQLite's own floor.
bench: build
	@$(BUILD)/lunadrift --bench
	@$(BUILD)/bench/lunadrift-bench
	@$(BUILD)/bench/server/lunadrift-server-bench
	@$(BUILD)/bench/server/lunadrift-server-verify-bench
	@$(BUILD)/bench/server/lunadrift-server-startup-bench --scores 1000000 --rounds 3
	@bash scripts/server-load $(BUILD) 3 0
	@bash bench/connect-latency $(BUILD)
	@bash bench/group-commit $(BUILD)

# The score server's load and fault tests in their long form (60 s of load
# each, PostgreSQL with fsync, 1,000 rounds of each race), one at a time, on
# loopback; their figures are collected in build/dev/load-figures.txt.
loadtest:
	@$(MAKE) --no-print-directory build PRESET=dev
	@rm -f $(CURDIR)/build/dev/load-figures.txt
	@LUNADRIFT_LOAD=1 LUNADRIFT_LOAD_FIGURES=$(CURDIR)/build/dev/load-figures.txt \
	  ctest --preset dev -L load -j1 --output-on-failure
	@cat $(CURDIR)/build/dev/load-figures.txt

# The replay reader under libFuzzer (clang) for two million inputs; a crash
# leaves its input in build/dev/fuzz.
fuzz:
	@$(MAKE) --no-print-directory build PRESET=dev
	@cd build/dev/fuzz && ./replay-fuzz -runs=2000000 -seed=1 -max_len=8192 -use_value_profile=1

clean:
	rm -rf build
