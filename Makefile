# Thin wrapper over CMake: make · make run · make test · make install
BUILD     ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
SOAK_BUILD ?= build-soak
RELEASE_BUILD ?= build-release
DEB_BUILD ?= build-deb
PREFIX    ?= /usr/local
JOBS      ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps test-deps configure build run test install uninstall deb asan-test bench fuzz soak clean

all: build

deps:
	@./scripts/deps.sh deps.txt

test-deps: deps
	@./scripts/deps.sh deps-test.txt

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS)

# Configured again once the test packages are there, so that a build made by
# `make run` (without them) gains its tests and benchmarks.
configure: test-deps $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds the program alone and runs it in run/, seeded with the files of
# data/ that it lacks.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target dietrak
	@mkdir -p run
	@for f in data/*; do [ -e "run/$$(basename $$f)" ] || cp -p "$$f" run/; done
	cd run && ../$(BUILD)/dietrak

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

asan-test: test-deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIETRAK_SANITIZE=ON -DDIETRAK_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b; done

# The fuzz targets (clang, libFuzzer) built in $(FUZZ_BUILD), each run for
# FUZZ_SECONDS (60) in a throw-away directory.
fuzz: deps
	@./scripts/deps.sh scripts/fuzz-deps.txt
	FUZZ_BUILD=$(FUZZ_BUILD) JOBS=$(JOBS) ./scripts/fuzz.sh

# 2,000 passes through the menu on the scripted terminal, then SOAK_MINUTES
# (30) of random keys on the sanitizer build in tmux.
soak: test-deps
	ASAN_BUILD=$(ASAN_BUILD) SOAK_BUILD=$(SOAK_BUILD) JOBS=$(JOBS) ./scripts/soak.sh

# A stripped release build of the program alone, installed under PREFIX;
# the list of what was installed stays in $(RELEASE_BUILD)/install_manifest.txt
# for `make uninstall`.
install: deps
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIETRAK_TESTS=OFF \
	    -DDIETRAK_BENCH=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS)
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target dietrak
	cmake --install $(RELEASE_BUILD) --strip --prefix $(PREFIX)

# Removes what the last `make install` installed, then the data directory
# if that leaves it empty. Notes directories are the user's and stay.
uninstall:
	@test -f $(RELEASE_BUILD)/install_manifest.txt || \
	    { echo "dietrak: nothing to uninstall ($(RELEASE_BUILD)/install_manifest.txt is missing)" >&2; exit 1; }
	@while IFS= read -r f || [ -n "$$f" ]; do \
	    if [ -e "$$f" ] || [ -L "$$f" ]; then echo "removing $$f"; rm -f -- "$$f"; fi; \
	done < $(RELEASE_BUILD)/install_manifest.txt
	@sed -n 's|/food.hlp$$||p' $(RELEASE_BUILD)/install_manifest.txt | while IFS= read -r d || [ -n "$$d" ]; do \
	    rmdir -- "$$d" 2>/dev/null || true; done
	@rm -f $(RELEASE_BUILD)/install_manifest.txt

# A Debian package for /usr: dietrak_VERSION_ARCH.deb in this directory.
deb: deps
	@./scripts/deps.sh scripts/deb-deps.txt
	cmake -S . -B $(DEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIETRAK_TESTS=OFF \
	    -DDIETRAK_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr $(CMAKE_ARGS)
	cmake --build $(DEB_BUILD) -j $(JOBS) --target dietrak
	cd $(DEB_BUILD) && cpack -G DEB
	cp $(DEB_BUILD)/dietrak_*.deb .

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(SOAK_BUILD)
