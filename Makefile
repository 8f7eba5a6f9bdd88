# Entry points only; CMake does the building.
JOBS   ?= $(shell nproc)
NATIVE := build/native
ASAN   := build/asan
WIN32  := build/win32
DOS    := build/dos

.PHONY: all native asan win32 dos check media demo bench clean bootstrap

all: native win32 dos

bootstrap:
	@scripts/bootstrap

native: bootstrap
	@$(call configure,$(NATIVE),-DCMAKE_BUILD_TYPE=RelWithDebInfo)
	@cmake --build $(NATIVE) -j $(JOBS)

asan: bootstrap
	@$(call configure,$(ASAN),-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
	@cmake --build $(ASAN) -j $(JOBS)

# The Windows tree needs the native packaging tool to build the setup package.
win32: native
	@$(call configure,$(WIN32),-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	    -DMKPACKAGE=$(abspath $(NATIVE))/bin/mkpackage)
	@cmake --build $(WIN32) -j $(JOBS)

# PURGIXD.EXE, real-mode DOS, with the host GCC and the runtime of our own.
dos: bootstrap
	@$(call configure,$(DOS),-DCMAKE_TOOLCHAIN_FILE=cmake/dos-real-mode.cmake)
	@cmake --build $(DOS) -j $(JOBS)

# As root each test run gets a mount namespace in which nothing but build/ and a
# private /tmp is writable (see tests/confined).
check: all asan
	@tests/confined --status
	@echo "== native tests =="; tests/confined ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)
	@echo "== sanitizer tests =="; tests/confined ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)
	@echo "== Windows tests under Wine =="; tests/confined ctest --test-dir $(WIN32) --output-on-failure -j 2
	@# One emulator at a time: side by side they were seen to lose a key press.
	@echo "== DOS tests in the emulator =="; tests/confined ctest --test-dir $(DOS) --output-on-failure -j 1

# The whole table of removable-media file systems (about 15 minutes); make check runs a short one.
media: native
	@tests/confined tests/media/media.sh $(NATIVE)/bin/purgixd all full

demo: all
	@scripts/demo

bench: native win32
	@bench/run

clean:
	rm -rf build

# Quiet builds: the directory lines of the nested makes would bury the
# compiler's warnings, which still show (and still fail the build).
MAKEFLAGS += --no-print-directory

# A tree is configured once, with the options it is made with; after that its
# build re-runs CMake by itself when a CMakeLists.txt changes. Configuring on
# every run would warn that the toolchain file, read on the first run only, is
# unused.
configure = test -f $(1)/Makefile || cmake -S . -B $(1) $(2) >/dev/null

PREFIX ?= /usr/local
DIST   ?= build/dist

.PHONY: install uninstall dist

# bin/purgixd, its manual page and the README under $(DESTDIR)$(PREFIX).
install: native
	@DESTDIR='$(DESTDIR)' cmake --install $(NATIVE) --prefix '$(PREFIX)'

uninstall: native
	@scripts/uninstall $(NATIVE) '$(DESTDIR)' '$(PREFIX)'

dist: all
	@scripts/dist $(DIST) $(NATIVE) $(WIN32) $(DOS)
