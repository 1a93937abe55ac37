# Short commands over the CMake build in build/:
#   make run    build the editor and open a fresh copy of the sample table
#   make test   install the missing Debian packages (as root; otherwise stop
#               with the command that installs them), configure, build
#               everything and run every test
#   make install  the program and its manual page under PREFIX (/usr/local),
#               inside DESTDIR when given
#   make deb    a Debian package of the program, in DEB_DIR (build/)
#   make bench  build and run the benchmarks
#   make fuzz   clang build of the fuzz targets, in build-fuzz/
#   make fuzz-long  run each fuzz target for 10 minutes
#   make format apply the code style (.clang-format) to every C++ file
#   make format-check  fail when a C++ file does not keep the code style
#   make clean  remove every build folder

BUILD_DIR := build
FUZZ_BUILD_DIR := build-fuzz
# Extra CMake cache settings, e.g. CMAKE_FLAGS=-DDORVEX_WERROR=ON (CI).
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
PREFIX ?= /usr/local
DESTDIR ?=
DEB_DIR ?= $(BUILD_DIR)
# Each recipe hands its parallelism to CMake; the make that CMake starts must
# not inherit this make's flags (and, with -j, its job server).
CMAKE := env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake

.NOTPARALLEL:
.PHONY: all packages configure build run test install deb bench fuzz fuzz-long format format-check clean

all: build

configure:
	$(CMAKE) -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)

# The sample is copied each time, so edits never reach sample/SAMPLE.DBF.
run: configure
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target dorvex
	cp sample/SAMPLE.DBF $(BUILD_DIR)/SAMPLE.DBF
	chmod u+w $(BUILD_DIR)/SAMPLE.DBF
	./$(BUILD_DIR)/dorvex $(BUILD_DIR)/SAMPLE.DBF

# The packages of .ci/packages.txt, the list CI installs too.
packages:
	.ci/install-packages

test: packages build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

install: configure
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target dorvex
	env DESTDIR="$(DESTDIR)" $(CMAKE) --install $(BUILD_DIR) --prefix "$(PREFIX)"

# CPack's Debian generator: the dependencies from the binary
# (dpkg-shlibdeps), the version from the build.
deb: configure
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target dorvex
	cd $(BUILD_DIR) && cpack -G DEB -B "$(abspath $(DEB_DIR))"

bench: configure
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target bench

# Only the fuzz targets are built: they carry their own instrumented
# copy of the program's code.
FUZZ_TARGETS := fuzz_open_and_draw fuzz_key_session fuzz_table_check fuzz_text_layer fuzz_command_line fuzz_index_read fuzz_index_expression fuzz_journal fuzz_index_update
FUZZ_LONG_SECONDS ?= 600

fuzz:
	$(CMAKE) -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DDORVEX_FUZZ=ON -DDORVEX_TESTS=OFF -DDORVEX_BENCHMARKS=OFF $(CMAKE_FLAGS)
	$(CMAKE) --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)

# Each target for FUZZ_LONG_SECONDS (10 minutes unless given); fails when
# one finds a fault, keeping the input in build-fuzz/fuzz-artifacts/.
fuzz-long: fuzz
	fuzz/run_fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_LONG_SECONDS)

CXX_SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)

format:
	@clang-format -i $(CXX_SOURCES)

format-check:
	@clang-format --dry-run --Werror $(CXX_SOURCES)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_BUILD_DIR) build-sanitize
