# The two set-up commands of the README are `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup ui native build run lint lint-ts lint-cpp test test-native test-ui test-resilience test-e2e test-asan fuzz package bench clean

setup:
	@scripts/setup

ui: setup
	npx vite build --logLevel warn

native: setup
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The program embeds the built pages, so the front end is built first.
build: ui
	$(MAKE) --no-print-directory native

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display (DISPLAY is not set); start Tamarel from a graphical session."; exit 1; fi
	$(BUILD)/tamarel

# The C++ sources as the project's .clang-format lays them out.
CPP_SOURCES = $(shell find src store tests/native bench fuzz -name '*.cpp' -o -name '*.h' | sort)

lint: lint-ts lint-cpp

lint-ts: setup
	npx eslint --max-warnings 0 .

lint-cpp: setup
	@clang-format --dry-run --Werror $(CPP_SOURCES) && echo "lint: the C++ sources follow .clang-format"

test-native:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The native suites and the command runner again, built with AddressSanitizer
# and UndefinedBehaviorSanitizer in a build folder of their own.
ASAN_BUILD ?= build-asan
ASAN_TARGETS = host_tests store_tests commands_tests tamarel-cmd \
  replay_store_call replay_picture_import replay_exif
test-asan: setup
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) -DTAMAREL_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target $(ASAN_TARGETS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/native/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test-ui:
	npx vue-tsc --noEmit -p tsconfig.json
	npx vitest run --project ui

# The Debian package of the program (CPack), left in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB >/dev/null
	@ls $(BUILD)/tamarel_*.deb

# libFuzzer on the bridge's calls, the picture import and the EXIF reader,
# FUZZ_SECONDS each, from the committed corpus. An input that crashes is left
# in $(FUZZ_BUILD) as crash-TARGET-...: fix the fault, then commit the input
# under fuzz/regressions/TARGET/, which the native suite replays.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = store_call picture_import exif
fuzz: setup
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DTAMAREL_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  if ! $(FUZZ_BUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=2560 \
	      -print_final_stats=1 -artifact_prefix=$(abspath $(FUZZ_BUILD))/crash-$$t- \
	      $(abspath $(FUZZ_BUILD))/corpus/$$t $(CURDIR)/fuzz/corpus/$$t >$(FUZZ_BUILD)/fuzz-$$t.log 2>&1; then \
	    tail -n 40 $(FUZZ_BUILD)/fuzz-$$t.log; echo "fuzz: $$t FAILED"; exit 1; fi; \
	  echo "fuzz: $$t, $$(sed -n 's/^stat::number_of_executed_units: *//p' $(FUZZ_BUILD)/fuzz-$$t.log) executions in $(FUZZ_SECONDS) s, no crash"; \
	done

# The command runner under hostile calls and SIGKILLs (bounded rounds, seeded).
test-resilience:
	npx vitest run --project resilience

test-e2e:
	xvfb-run -a -s "-screen 0 1920x1200x24" npx vitest run --project e2e

# Lint first: a wrong-way import or a badly laid-out file fails before the long suites.
test: lint build
	@set -e; status=0; \
	$(MAKE) --no-print-directory test-native || status=1; \
	$(MAKE) --no-print-directory test-ui || status=1; \
	$(MAKE) --no-print-directory test-resilience || status=1; \
	$(MAKE) --no-print-directory package || status=1; \
	$(MAKE) --no-print-directory test-e2e || status=1; \
	if [ $$status -eq 0 ]; then echo "make test: all suites passed (native, ui, resilience, end-to-end)"; \
	else echo "make test: FAILED (see the suites above)"; fi; exit $$status

bench: build
	@for b in $(BUILD)/bench/*; do \
	  case "$$b" in *startup_reference|*sql_replay) continue ;; esac; \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b"; fi; \
	done
	xvfb-run -a -s "-screen 0 1920x1200x24" node bench/startup.mjs
	node bench/data_layer.mjs
	xvfb-run -a -s "-screen 0 1920x1200x24" node bench/memory.mjs
	xvfb-run -a -s "-screen 0 1920x1200x24" node bench/print.mjs

clean:
	rm -rf $(BUILD) dist
