# Thin wrapper over the CMake presets of CMakePresets.json:
#   make · make run · make test · make install
# Each tree has its preset: build (default), build-asan, build-release,
# build-deb, build-fuzz, build-soak. CMAKE_ARGS reaches every configure
# step (CI gives -DCMAKE_COMPILE_WARNING_AS_ERROR=ON).
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
TREES      := build build-asan build-release build-deb build-fuzz build-soak

.PHONY: all deps test-deps build run test unit-test asan-test release install uninstall deb bench fuzz soak clean

all: build

deps:
	@./scripts/deps.sh deps.txt

test-deps: deps
	@./scripts/deps.sh deps-test.txt

# Configured each time, so that a tree made by `make run` (before the test
# packages were there) gains its tests and benchmarks.
build: test-deps
	cmake --preset default $(CMAKE_ARGS)
	cmake --build --preset default -j $(JOBS)

# Builds the program alone and runs it in run/, seeded with the files of
# data/ that it lacks.
run: deps
	cmake --preset default $(CMAKE_ARGS) >/dev/null
	cmake --build --preset default -j $(JOBS) --target dietrak
	@mkdir -p run
	@for f in data/*; do [ -e "run/$$(basename $$f)" ] || cp -p "$$f" run/; done
	cd run && ../build/dietrak

test: build
	ctest --preset default -j $(JOBS)

# The quick tests alone (no tmux, no X, no packaging): before a commit.
unit-test: build
	ctest --preset unit -j $(JOBS)

asan-test: test-deps
	cmake --preset asan $(CMAKE_ARGS)
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: build
	@for b in build/*_bench; do echo "== $$b"; $$b; done

# The libFuzzer targets built in build-fuzz, each run for FUZZ_SECONDS (60)
# in a throw-away directory.
fuzz: deps
	@./scripts/deps.sh scripts/fuzz-deps.txt
	JOBS=$(JOBS) ./scripts/fuzz.sh

# 2,000 passes through the menu on the scripted terminal, then SOAK_MINUTES
# (30) of random keys on the sanitizer build in tmux.
soak: test-deps
	JOBS=$(JOBS) ./scripts/soak.sh

# The optimised program alone, in build-release.
release: deps
	cmake --preset release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS)
	cmake --build --preset release -j $(JOBS)

# A stripped release build installed under PREFIX; the list of what was
# installed stays in build-release/install_manifest.txt for `make uninstall`.
install: release
	cmake --install build-release --strip --prefix $(PREFIX)

# Removes what the last `make install` installed, then the data directory
# if that leaves it empty. Notes directories are the user's and stay.
uninstall:
	@test -f build-release/install_manifest.txt || \
	    { echo "dietrak: nothing to uninstall (build-release/install_manifest.txt is missing)" >&2; exit 1; }
	@while IFS= read -r f || [ -n "$$f" ]; do \
	    if [ -e "$$f" ] || [ -L "$$f" ]; then echo "removing $$f"; rm -f -- "$$f"; fi; \
	done < build-release/install_manifest.txt
	@sed -n 's|/food.hlp$$||p' build-release/install_manifest.txt | while IFS= read -r d || [ -n "$$d" ]; do \
	    rmdir -- "$$d" 2>/dev/null || true; done
	@rm -f build-release/install_manifest.txt

# A Debian package for /usr: dietrak_VERSION_ARCH.deb in this directory.
deb: deps
	@./scripts/deps.sh scripts/deb-deps.txt
	cmake --preset deb $(CMAKE_ARGS)
	cmake --build --preset deb -j $(JOBS)
	cd build-deb && cpack -G DEB
	cp build-deb/dietrak_*.deb .

clean:
	rm -rf $(TREES)
