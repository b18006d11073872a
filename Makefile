# The two commands of the README: `make run` and `make test`. Both install what is missing first.
.PHONY: run test deps linux asan windows arm64 fuzz-build test-linux test-asan test-windows
.PHONY: test-arm64 test-fuzz
.PHONY: fuzz bench preview disc clean

deps:
	scripts/install-deps.sh all

linux:
	cmake --preset linux >/dev/null
	cmake --build --preset linux

asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan

windows:
	scripts/install-deps.sh windows
	cmake --preset windows >/dev/null
	cmake --build --preset windows

# The Linux launcher for 64-bit ARM, cross-compiled: build/arm64/veltrix.
arm64:
	scripts/install-deps.sh arm64
	cmake --preset arm64 >/dev/null
	cmake --build --preset arm64

# The fuzz targets (clang, libFuzzer, ASan and UBSan): build/fuzz/fuzz/<name>_fuzz.
fuzz-build:
	scripts/install-deps.sh fuzz
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

run:
	scripts/install-deps.sh linux
	$(MAKE) linux
	scripts/run.sh

test: deps
	$(MAKE) test-linux test-asan test-windows test-arm64 test-fuzz

test-linux: linux
	ctest --preset linux

test-asan: asan
	ctest --preset asan

# Each Wine test has its own prefix copy, X server and wineserver, so they run side by side.
test-windows: windows
	ctest --preset windows --parallel 4

# The arm64 launcher's libraries, and its run under qemu-user beside the build machine's.
test-arm64: arm64
	ctest --preset arm64

# Replays each target's seeds, then fuzzes each for a few seconds.
test-fuzz: fuzz-build
	ctest --preset fuzz

# Fuzzes each target for FUZZ_SECONDS, one after the other, from its seeds in fuzz/corpus/.
# What it adds to the corpus goes to build/fuzz/found/<name>/, a crashing input to
# build/fuzz/<name>-crash-*; put one worth keeping into fuzz/corpus/<name>/ with the fix.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = layout bmp icon cmdline bus pack
# As fuzz/CMakeLists.txt says: the largest form a layout may ask for is slow, not a fault.
FUZZ_LIMITS = -timeout=30 -rss_limit_mb=4096
fuzz: fuzz-build
	@for name in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz/found/$$name; \
	  dict=; [ -f fuzz/$$name.dict ] && dict=-dict=fuzz/$$name.dict; \
	  echo "== $$name: $(FUZZ_SECONDS) s, log in build/fuzz/$$name.log"; \
	  build/fuzz/fuzz/$${name}_fuzz -max_total_time=$(FUZZ_SECONDS) $(FUZZ_LIMITS) $$dict \
	    -artifact_prefix=build/fuzz/$$name- build/fuzz/found/$$name fuzz/corpus/$$name \
	    >build/fuzz/$$name.log 2>&1; status=$$?; \
	  grep -E 'INITED|DONE' build/fuzz/$$name.log; \
	  [ $$status -eq 0 ] || { tail -30 build/fuzz/$$name.log; exit 1; }; \
	done

bench: linux
	build/linux/veltrix-bench

preview: linux
	build/linux/veltrix-preview build/preview.bmp

# The disc image, from the launchers and a payload: the sample installers unless PAYLOAD names
# the author's folder. ISO_LEVEL3=1 lets files of 4 GiB and more onto it (ISO 9660 level 3,
# which not every reader takes). SIGN_CERT=FILE.pfx signs Veltrix.exe with the certificate in it
# (its password in the environment, SIGN_PASSWORD), SIGN_TIMESTAMP=URL has the signature
# timestamped (docs/signing.md).
# LAYOUT names an author's folder (its Main.dfm and pictures), shown instead of the launchers'
# own: once the launchers are built, that compiles nothing (docs/authoring.md).
PAYLOAD ?= build/windows/disc/sample-payload
LAYOUT ?= resources/Main.dfm
disc:
ifeq ($(origin SIGN_PASSWORD),command line)
	$(error SIGN_PASSWORD goes in the environment (export SIGN_PASSWORD, or read -s): on make's command line every user of the machine can read it)
endif
	scripts/install-deps.sh disc
	$(MAKE) linux windows arm64
	disc/make-disc.sh --check build/linux/disc-check --layout "$(LAYOUT)" \
	  --windows build/windows/Veltrix.exe --linux build/linux/veltrix \
	  --linux-arm64 build/arm64/veltrix --payload "$(PAYLOAD)" --out build/disc/veltrix.iso \
	  $(if $(ISO_LEVEL3),--iso-level3) $(if $(SIGN_CERT),--sign-cert "$(SIGN_CERT)") \
	  $(if $(SIGN_TIMESTAMP),--timestamp "$(SIGN_TIMESTAMP)")

clean:
	rm -rf build
