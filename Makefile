# The two commands: `make run` and `make test`.
BUILD   ?= build
JOBS    ?= $(shell nproc)
WORK    ?= $(BUILD)/work

.PHONY: deps configure build program test run clean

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

clean:
	rm -rf $(BUILD)
