# Entry points for a newcomer: `make demo` mirrors the bundled example in a scratch copy,
# `make check` builds and runs every test (release build, then a sanitizer build, then short
# runs of the fuzz targets under the sanitizers, built with clang).
JOBS ?= $(shell nproc)
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: all release sanitize fuzz demo check check-release check-sanitize check-fuzz clean

all: release

release:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)

sanitize:
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_SANITIZE=ON
	cmake --build build/sanitize -j $(JOBS)

fuzz:
	cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVANTOR_FUZZ=ON -DVANTOR_TESTS=OFF
	cmake --build build/fuzz -j $(JOBS)

demo: release
	@scratch=$$(mktemp -d) && cp examples/vantor.par examples/*.pgm "$$scratch"/ && \
	  (cd "$$scratch" && $(CURDIR)/build/release/vantor16bit) && \
	  out=$$(sed -n '2p' examples/vantor.par | tr -d "'\" ") && \
	  echo "--- first records of the mirrored image $$scratch/$$out.pgm:" && \
	  cut -c 1-72 "$$scratch/$$out.pgm" | head -n 9

check: check-release check-sanitize check-fuzz

check-release: release
	cd build/release && ctest $(CTEST_FLAGS)

check-sanitize: sanitize
	cd build/sanitize && ctest $(CTEST_FLAGS)

check-fuzz: fuzz
	cd build/fuzz && ctest $(CTEST_FLAGS) -L fuzz

clean:
	rm -rf build
