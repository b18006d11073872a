# The two commands of the README: `make run` and `make test`. Both install what is missing first.
.PHONY: run test deps linux asan windows test-linux test-asan test-windows bench preview disc clean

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

run:
	scripts/install-deps.sh linux
	$(MAKE) linux
	scripts/run.sh

test: deps
	$(MAKE) test-linux test-asan test-windows

test-linux: linux
	ctest --preset linux

test-asan: asan
	ctest --preset asan

# Each Wine test has its own prefix copy, X server and wineserver, so they run side by side.
test-windows: windows
	ctest --preset windows --parallel 4

bench: linux
	build/linux/veltrix-bench

preview: linux
	build/linux/veltrix-preview build/preview.bmp

# The disc image, from both launchers and a payload: the sample installers unless PAYLOAD names
# the author's folder.
PAYLOAD ?= build/windows/disc/sample-payload
disc:
	scripts/install-deps.sh disc
	$(MAKE) linux windows
	disc/make-disc.sh --check build/linux/disc-check --layout resources/Main.dfm \
	  --windows build/windows/Veltrix.exe --linux build/linux/veltrix \
	  --payload "$(PAYLOAD)" --out build/disc/veltrix.iso

clean:
	rm -rf build
