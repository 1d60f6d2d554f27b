# Entry points for a newcomer: `make demo` builds the tool alone and mirrors the bundled example
# in a scratch copy under build/demo; `make test` builds the release build and runs the tests
# that take seconds (a few minutes in all); `make check` builds and runs every test (release
# build, then a sanitizer build, then short runs of the fuzz targets under the sanitizers, built
# with clang) and ends on one line that sums up all three; `make deb` builds the Debian package.
JOBS ?= $(shell nproc)
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: all release tool sanitize fuzz demo deb test check check-release check-sanitize check-fuzz clean

all: release

# Tests are built here when GoogleTest is found; the check targets ask for them.
release:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)

tool:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target vantor16bit

sanitize:
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_SANITIZE=ON \
	  -DVANTOR_TESTS=ON
	cmake --build build/sanitize -j $(JOBS)

fuzz:
	cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVANTOR_FUZZ=ON -DVANTOR_TESTS=OFF
	cmake --build build/fuzz -j $(JOBS)

demo: tool
	rm -rf build/demo
	mkdir -p build/demo
	cp examples/vantor.par examples/*.pgm build/demo/
	cd build/demo && ../release/vantor16bit
	@out=$$(sed -n '2p' examples/vantor.par | tr -d "'\" ") && \
	  echo "--- first records of the mirrored image build/demo/$$out.pgm:" && \
	  cut -c 1-72 "build/demo/$$out.pgm" | head -n 9

# The package holds what the install rules install, with the documentation laid out as Debian
# asks; its build leaves the tests out. DEB_DIR moves the build (the package test builds in a
# scratch directory).
DEB_DIR ?= build/deb
deb:
	cmake -S . -B $(DEB_DIR) -DCMAKE_BUILD_TYPE=Release -DVANTOR_TESTS=OFF -DVANTOR_DEBIAN_LAYOUT=ON
	cmake --build $(DEB_DIR) -j $(JOBS)
	cd $(DEB_DIR) && cpack

# Test labels that `make test` leaves to `make check`: the long sweeps and batch runs, and the
# install recipe and the package, which build the tool again each.
SLOW_LABELS = long|install|package

test:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVANTOR_TESTS=ON
	cmake --build build/release -j $(JOBS)
	cd build/release && ctest $(CTEST_FLAGS) -LE '$(SLOW_LABELS)'

check: check-release check-sanitize check-fuzz
	@bash tools/check_summary.sh release=build/release sanitizer=build/sanitize fuzz=build/fuzz

check-release:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVANTOR_TESTS=ON
	cmake --build build/release -j $(JOBS)
	cd build/release && ctest $(CTEST_FLAGS)

# The install recipe and the package build without the sanitizers: the release run has them.
check-sanitize: sanitize
	cd build/sanitize && ctest $(CTEST_FLAGS) -LE 'install|package'

check-fuzz: fuzz
	cd build/fuzz && ctest $(CTEST_FLAGS) -L fuzz

clean:
	rm -rf build
