#!/usr/bin/env bash
# The make targets, by what make would run (a dry run): "make run" configures and builds only
# the program, in sight; "make test" builds everything and also runs the unit tests of a
# ThreadSanitizer tree that holds only them, and of an AddressSanitizer tree that holds them and
# the JACK tests, whose stress tests it runs too.
set -uo pipefail
cd "$1"
failed=0
expect() { # description, pattern, text
    grep -qxF -- "$2" <<<"$3" || { echo "FAILED: $1: no line '$2' in:"; echo "$3"; failed=1; }
}
refuse() {
    ! grep -qE -- "$2" <<<"$3" || { echo "FAILED: $1: '$2' in:"; echo "$3"; failed=1; }
}

run=$(make -s -n run BUILD=out JOBS=3)
expect "run builds the program" "cmake --build out -j 3 --target te" "$run"
refuse "run builds nothing else" "cmake --build out -j 3$" "$run"
refuse "run shows its progress" "/dev/null" "$run"
refuse "packages install in sight" "/dev/null|-qq" "$(grep 'apt-get install' tools/install-deps.sh)"

test=$(make -s -n test BUILD=out TSAN_BUILD=tsan ASAN_BUILD=asan CLANG_BUILD=clang JOBS=3)
expect "test builds everything" "cmake --build out -j 3" "$test"
expect "test checks the lock contracts with Clang" \
    "cmake -S . -B clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \"-DCMAKE_CXX_FLAGS=-Wthread-safety -Werror=thread-safety\"" "$test"
expect "test analyses the program's files there" "tools/check_thread_safety.py clang 3" "$test"
expect "test configures the sanitizer tree" \
    "cmake -S . -B tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTE_SANITIZE=thread" "$test"
expect "test builds only the unit tests there" \
    "cmake --build tsan -j 3 --target te_unit_tests" "$test"
expect "test runs every test but the JACK ones" \
    "tools/with-testbench.sh ctest --test-dir out -LE jack --output-on-failure -j 3" "$test"
expect "test runs the JACK tests" \
    "tools/with-testbench.sh ctest --test-dir out -L jack --output-on-failure -j 3" "$test"
refuse "a failing test is never run again" "--repeat" "$test"
expect "test runs the unit tests under the sanitizer" \
    "tools/with-testbench.sh ctest --test-dir tsan -L unit --output-on-failure -j 3" "$test"
expect "test configures the address sanitizer tree" \
    "cmake -S . -B asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTE_SANITIZE=address" "$test"
expect "test builds the unit tests and the JACK tests there" \
    "cmake --build asan -j 3 --target te_unit_tests te_midi_tests" "$test"
expect "test runs the unit tests under the address sanitizer" \
    "tools/with-testbench.sh ctest --test-dir asan -L unit --output-on-failure -j 3" "$test"
expect "test runs the JACK stress tests under the address sanitizer" \
    "tools/with-testbench.sh ctest --test-dir asan -R '^JackBackEnd(/PortsClose\.UnderFloodsAndTheirLastMessageLeaves/.+|\.AClosingPortOutlivesTheCycleThatTookIt|\.FullQueueNeverDropsWhatEndsANote)\$' --output-on-failure" "$test"
exit $failed
