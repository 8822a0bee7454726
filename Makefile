# Two everyday commands: `make run` builds and starts the program in this
# folder (where Databaze_rytmus/ lies), `make test` builds and runs all tests.
BUILD_DIR ?= build
JOBS ?= 2

.PHONY: run test build clean

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/make_demo_songs Databaze_rytmus
	./$(BUILD_DIR)/transcribe

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
