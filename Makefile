# The two commands a newcomer types: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# Where `make install` puts the game; DESTDIR, when given, is put in front of it.
PREFIX ?= /usr/local
DEB_BUILD ?= build-deb

.PHONY: run test build deps configure bench clean install deb deb-build

# Everything: the game, its tests and benchmarks, with the packages they need.
deps:
	@./scripts/install-deps.sh test

# Our own builds treat warnings as errors.
configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKERBLAM_TESTS=ON -DKERBLAM_BENCH=ON -DKERBLAM_WERROR=ON \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what the game needs. A fresh build directory is configured without the tests and
# benchmarks; one that already has them keeps them.
RUN_FLAGS = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DKERBLAM_TESTS=OFF -DKERBLAM_BENCH=OFF)

# The game starts in its own directory, where bomb.wav lies beside it.
run:
	@./scripts/install-deps.sh run
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKERBLAM_WERROR=ON -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  $(RUN_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD)/bin && ./kerblam $(ARGS)

test: build
	@./scripts/run-tests.sh $(BUILD) $(JOBS)

bench: build
	@./scripts/run-benchmarks.sh $(BUILD)

# Installing needs what `make run` needs and builds the game alone, never a test: a fresh
# build directory is configured without them, and only the installed targets are built.
INSTALL_TARGETS = kerblam kerblam_assets kerblam_man kerblam_docs kerblam_catalogues

install:
	@./scripts/install-deps.sh run
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKERBLAM_WERROR=ON -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  $(RUN_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target $(INSTALL_TARGETS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# The release build the package holds, for /usr in $(DEB_BUILD); `make test` builds it
# too, so that what the package needs keeps building with warnings as errors.
deb-build:
	@cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DKERBLAM_WERROR=ON -DKERBLAM_TESTS=OFF -DKERBLAM_BENCH=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(DEB_BUILD) -j $(JOBS) --target $(INSTALL_TARGETS)

# That build packed as a .deb in $(DEB_BUILD).
deb:
	@./scripts/install-deps.sh deb
	@$(MAKE) --no-print-directory deb-build
	@cd $(DEB_BUILD) && cpack -G DEB
	@ls $(DEB_BUILD)/*.deb

clean:
	rm -rf $(BUILD) build-*
