# Entry points for a newcomer: `make demo` mirrors the bundled example in a scratch copy,
# `make check` builds and runs every test (release build, then a sanitizer build).
JOBS ?= $(shell nproc)
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: all release sanitize demo check check-release check-sanitize clean

all: release

release:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)

sanitize:
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_SANITIZE=ON
	cmake --build build/sanitize -j $(JOBS)

demo: release
	@scratch=$$(mktemp -d) && cp examples/vantor.par examples/*.pgm "$$scratch"/ && \
	  (cd "$$scratch" && $(CURDIR)/build/release/vantor16bit) && \
	  out=$$(sed -n '2p' examples/vantor.par | tr -d "'\" ") && \
	  echo "--- first records of the mirrored image $$scratch/$$out.pgm:" && \
	  cut -c 1-72 "$$scratch/$$out.pgm" | head -n 9

check: check-release check-sanitize

check-release: release
	cd build/release && ctest $(CTEST_FLAGS)

check-sanitize: sanitize
	cd build/sanitize && ctest $(CTEST_FLAGS)

clean:
	rm -rf build
