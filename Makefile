# The two commands: `make run` and `make test`.
BUILD   ?= build
JOBS    ?= $(shell nproc)
WORK    ?= $(BUILD)/work

# `make asan`: a separate build with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan, running the table engine (with the fuzz test and the hostile expressions),
# expression and base tests there; with ASAN_TESTS=<regular expression> given, it builds
# everything and runs the tests the expression names. `make asan-all` builds everything there
# and runs the whole suite, leak detection on; every program, the ones the tests start included,
# writes its sanitizer reports into build-asan/sanitizer-logs. Whether the tests pass or fail,
# the run then lists the reports (`make sanitizer-reports`: those in the tests' output and the
# files of sanitizer-logs, each named and its start shown); it fails when a test or a report
# does. `make leaks` runs the end-to-end tests there with LeakSanitizer.
# Leaks of the system libraries are dropped by tools/lsan.supp. The tests of several
# workstations load the network-share model with LD_PRELOAD, ahead of the ASan runtime; the
# model only passes each call on to the next definition, so the runtime's check that it comes
# first is off.
ASAN_BUILD ?= build-asan
ASAN_TESTS ?= ^test_(base|rt|macro|rdd|rdd_fuzz|rdd_hostile)$$
ASAN_DEFAULT_TARGETS := test_base test_rt test_macro test_rdd test_rdd_fuzz test_rdd_hostile
SANITIZE   := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
SANITIZER_ENV = QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0

# `make tsan`: a separate build with ThreadSanitizer in build-tsan, running the tests of the
# parts that use threads: the table engine (index builds on helper threads, syncs and closes
# in the background) and the event queue. Every report is printed and fails its test; the
# reports made inside Qt (not built with the sanitizer) are dropped by tools/tsan.supp.
TSAN_BUILD ?= build-tsan
TSAN_TESTS ?= ^test_(rdd|xbp)$$
TSAN_TARGETS ?= test_rdd test_xbp
TSANITIZE  := -fsanitize=thread -fno-omit-frame-pointer

.PHONY: deps configure build program test run clean asan asan-all asan-build sanitizer-reports leaks tsan

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program (with its variant links) and the support tool, with a progress line.
program: configure
	@tools/build-quiet.sh $(BUILD) $(JOBS) zev_rodod zevtool

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: program
	@tools/run.sh $(BUILD) $(WORK)

asan-build: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE)" >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) $(if $(ASAN_TARGETS),--target $(ASAN_TARGETS))

# Only the default tests' targets unless ASAN_TESTS names others: then everything.
asan: ASAN_TARGETS ?= $(if $(filter file,$(origin ASAN_TESTS)),$(ASAN_DEFAULT_TARGETS))
asan: asan-build
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 \
	  ctest --output-on-failure -j $(JOBS) -R '$(ASAN_TESTS)'

SANITIZER_LOGS = $(abspath $(ASAN_BUILD))/sanitizer-logs

asan-all: ASAN_TARGETS :=
asan-all: asan-build
	@rm -rf $(SANITIZER_LOGS) && mkdir -p $(SANITIZER_LOGS)
	@tests=0; (cd $(ASAN_BUILD) && $(SANITIZER_ENV) \
	  UBSAN_OPTIONS=print_stacktrace=1:log_path=$(SANITIZER_LOGS)/ubsan \
	  ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0:log_path=$(SANITIZER_LOGS)/asan \
	  ctest --output-on-failure -j $(JOBS)) || tests=1; \
	reports=0; tools/sanitizer-reports.sh $(ASAN_BUILD) $(SANITIZER_LOGS) || reports=1; \
	if [ $$tests = 1 ]; then echo "Tests failed (the ctest summary above the reports)." >&2; fi; \
	exit $$((tests | reports))

# The sanitizer reports of the last `make asan-all`; fails when there is one.
sanitizer-reports:
	@tools/sanitizer-reports.sh $(ASAN_BUILD) $(SANITIZER_LOGS)

leaks: ASAN_TARGETS ?= test_e2e
leaks: asan-build
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ASAN_OPTIONS=detect_leaks=1 \
	  ctest --output-on-failure -j $(JOBS) -R '^test_e2e$$'

tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS="$(TSANITIZE)" -DCMAKE_EXE_LINKER_FLAGS="$(TSANITIZE)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(TSANITIZE)" >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS)
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$(CURDIR)/tools/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
