# Two everyday commands: `make run` builds and starts the program in this
# folder (where Databaze_rytmus/ lies), `make test` builds and runs all tests.
# Both install missing Debian packages first (as root; otherwise they print
# the command to run).
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build configure clean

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
