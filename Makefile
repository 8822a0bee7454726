# Two everyday commands: `make run` builds and starts the program in this
# folder (where Databaze_rytmus/ lies), `make test` builds and runs all tests.
# Both install missing Debian packages first (as root; otherwise they print
# the command to run).
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build configure clean install package build-program

configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

run:
	tools/ensure-packages run
	$(MAKE) configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target wav2midi make_demo_songs
	./$(BUILD_DIR)/make_demo_songs Databaze_rytmus
	./$(BUILD_DIR)/wav2midi

build:
	tools/ensure-packages test
	$(MAKE) configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)

# Installing as users of a command-line tool expect: the program in
# PREFIX/bin, its manual page, message catalogues and built-in songs under
# PREFIX/share. `make package` makes a Debian package (build/wav2midi_*.deb)
# that `apt install ./build/wav2midi_*.deb` installs.
PREFIX ?= /usr/local

install: build-program
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: build-program
	cd $(BUILD_DIR) && cpack -G DEB

build-program:
	tools/ensure-packages run
	$(MAKE) configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target wav2midi catalogues installed_songs manual
