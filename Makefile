# The two set-up commands of the README are `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup ui native build run lint lint-ts lint-cpp test test-native test-ui test-e2e bench clean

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
CPP_SOURCES = $(shell find src store tests/native bench -name '*.cpp' -o -name '*.h' | sort)

lint: lint-ts lint-cpp

lint-ts: setup
	npx eslint --max-warnings 0 .

lint-cpp: setup
	@clang-format --dry-run --Werror $(CPP_SOURCES) && echo "lint: the C++ sources follow .clang-format"

test-native:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-ui:
	npx vue-tsc --noEmit -p tsconfig.json
	npx vitest run --project ui

test-e2e:
	xvfb-run -a -s "-screen 0 1280x1024x24" npx vitest run --project e2e

# Lint first: a wrong-way import or a badly laid-out file fails before the long suites.
test: lint build
	@set -e; status=0; \
	$(MAKE) --no-print-directory test-native || status=1; \
	$(MAKE) --no-print-directory test-ui || status=1; \
	$(MAKE) --no-print-directory test-e2e || status=1; \
	if [ $$status -eq 0 ]; then echo "make test: all suites passed (native, ui, end-to-end)"; \
	else echo "make test: FAILED (see the suites above)"; fi; exit $$status

bench: build
	@for b in $(BUILD)/bench/*; do \
	  case "$$b" in *startup_reference|*sql_replay) continue ;; esac; \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b"; fi; \
	done
	xvfb-run -a -s "-screen 0 1280x1024x24" node bench/startup.mjs
	node bench/data_layer.mjs
	xvfb-run -a -s "-screen 0 1280x1024x24" node bench/memory.mjs

clean:
	rm -rf $(BUILD) dist
