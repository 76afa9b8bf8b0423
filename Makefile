BUILD ?= build
TSAN_BUILD ?= build-tsan
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
JOBS ?= $(shell nproc)
# The JACK tests run under AddressSanitizer too: ports closed under floods (both deliveries) and
# while a cycle holds them, and a full output queue that keeps what ends a note.
ASAN_JACK_TESTS = '^JackBackEnd(/PortsClose\.UnderFloodsAndTheirLastMessageLeaves/.+|\.AClosingPortOutlivesTheCycleThatTookIt|\.FullQueueNeverDropsWhatEndsANote)$$'

.PHONY: deps configure build run tsan asan clang-check test clean

deps:
	tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Everything: the program, its tests and the benchmarks.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds only the program and starts it on the bundled picture, from the data folder that
# holds its config.ini.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target te
	cd data && $(abspath $(BUILD))/te

# The unit tests once more, built with ThreadSanitizer in a tree of their own.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTE_SANITIZE=thread
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target te_unit_tests

# The unit tests and the JACK tests once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a tree of their own.
asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTE_SANITIZE=address
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target te_unit_tests te_midi_tests

# The program's files analysed by Clang as a tree of their own would compile them, whose
# thread-safety analysis checks the lock contracts written in the headers (GUARDED_BY,
# REQUIRES, ...); a breach fails the check. Only the analysis counts, so no code is made.
clang-check: deps
	cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_CXX_FLAGS=-Wthread-safety -Werror=thread-safety"
	tools/check_thread_safety.py $(CLANG_BUILD) $(JOBS)

# The lock contracts checked by Clang, every test, then the unit tests again under
# ThreadSanitizer and under AddressSanitizer with UndefinedBehaviorSanitizer, and there also the
# JACK ports closed under floods and while a cycle holds them (a port freed too early is used
# after it is freed), and an output's queue filled while a cycle holds it.
test: clang-check build tsan asan
	tools/with-testbench.sh ctest --test-dir $(BUILD) -LE jack --output-on-failure -j $(JOBS)
	tools/with-testbench.sh ctest --test-dir $(BUILD) -L jack --output-on-failure -j $(JOBS)
	tools/with-testbench.sh ctest --test-dir $(TSAN_BUILD) -L unit --output-on-failure -j $(JOBS)
	tools/with-testbench.sh ctest --test-dir $(ASAN_BUILD) -L unit --output-on-failure -j $(JOBS)
	tools/with-testbench.sh ctest --test-dir $(ASAN_BUILD) -R $(ASAN_JACK_TESTS) --output-on-failure

clean:
	rm -rf $(BUILD) $(TSAN_BUILD) $(ASAN_BUILD) $(CLANG_BUILD)
