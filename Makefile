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

# A stripped release build installed in the places of GNUInstallDirs under
# PREFIX (under DESTDIR, when given, for staging). What was installed stays
# listed in build-release/install_manifest.txt, the directories the install
# created in install_dirs.txt and the DESTDIR in install_destdir.txt, for
# `make uninstall`.
install: release
	DIETRAK_DIRS_RECORD=$(CURDIR)/build-release/install_dirs.txt \
	    cmake --install build-release --strip --prefix $(PREFIX)
	@printf '%s\n' "$(DESTDIR)" > build-release/install_destdir.txt

# Removes what the last `make install` installed (under its DESTDIR), then
# each directory an install created that this leaves empty. Notes
# directories are the user's and stay.
uninstall:
	@test -f build-release/install_manifest.txt || \
	    { echo "dietrak: nothing to uninstall (build-release/install_manifest.txt is missing)" >&2; exit 1; }
	@destdir=$$(cat build-release/install_destdir.txt 2>/dev/null); \
	while IFS= read -r f || [ -n "$$f" ]; do \
	    f="$$destdir$$f"; \
	    if [ -e "$$f" ] || [ -L "$$f" ]; then echo "removing $$f"; rm -f -- "$$f"; fi; \
	done < build-release/install_manifest.txt
	@if [ -f build-release/install_dirs.txt ]; then \
	    LC_ALL=C sort -r build-release/install_dirs.txt | while IFS= read -r d; do \
	        if [ -n "$$d" ] && rmdir -- "$$d" 2>/dev/null; then echo "removing $$d/"; fi; \
	    done; \
	fi
	@rm -f build-release/install_manifest.txt build-release/install_dirs.txt build-release/install_destdir.txt

# A Debian package for /usr: dietrak_VERSION_ARCH.deb in this directory.
deb: deps
	@./scripts/deps.sh scripts/deb-deps.txt
	cmake --preset deb $(CMAKE_ARGS)
	cmake --build --preset deb -j $(JOBS)
	cd build-deb && cpack -G DEB
	cp build-deb/dietrak_*.deb .

clean:
	rm -rf $(TREES)
