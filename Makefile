# Entry points only; CMake does the building.
JOBS   ?= $(shell nproc)
NATIVE := build/native
ASAN   := build/asan
WIN32  := build/win32

.PHONY: all native asan win32 check demo bench clean bootstrap

all: native win32

bootstrap:
	@scripts/bootstrap

native: bootstrap
	@cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(NATIVE) -j $(JOBS)

asan: bootstrap
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

# The Windows tree needs the native packaging tool to build the setup package.
win32: native
	@cmake -S . -B $(WIN32) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	    -DMKPACKAGE=$(abspath $(NATIVE))/bin/mkpackage >/dev/null
	@cmake --build $(WIN32) -j $(JOBS)

check: all asan
	@echo "== native tests =="; ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)
	@echo "== sanitizer tests =="; ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)
	@echo "== Windows tests under Wine =="; ctest --test-dir $(WIN32) --output-on-failure -j 2

demo: all
	@scripts/demo

bench: native
	@bench/run

clean:
	rm -rf build
