# tarsel. The README's two commands are demo and check; the others are extras.
#   make demo    build tarsel and convert the bundled example deck with ngspice
#   make check   build with sanitizers and run every test through CTest
#   make fuzz    build the libFuzzer harnesses with clang and run each for
#                FUZZ_SECONDS in FUZZ_WORKERS processes (corpus and findings
#                kept in FUZZ_OUT)
#   make bench   figures of tarsel's own cost, of parallel runs and of Slurm
#                runs on a one-node cluster (writes bench/results.md; SHARED
#                names the folder holding circuits/)
#   make fidelity  the IBIS models of two real buffers re-simulated by KiCad's
#                IBIS model generator against their transistor circuits
#                (writes bench/fidelity.md)

BUILD       ?= build
CHECK_BUILD ?= build-check
DEMO_DIR    ?= out/demo
PREFIX      ?= /usr/local
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_BUILD  ?= build-fuzz
FUZZ_OUT    ?= $(FUZZ_BUILD)/runs
FUZZ_SECONDS ?= 300
FUZZ_WORKERS ?= 1
# the shared folder holding circuits/ (the benchmark's and the fidelity
# figures' real netlists) and tools/kibischk
SHARED      ?= ../shared

.PHONY: all deps demo check fuzz install bench fidelity clean

all: $(BUILD)/tarsel

deps:
	@sh tools/setup-deps

$(BUILD)/tarsel: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTARSEL_SANITIZE=OFF -DTARSEL_FUZZ=OFF
	cmake --build $(BUILD) -j $(JOBS) --target tarsel

demo: $(BUILD)/tarsel
	@sh tools/run-demo $(BUILD)/tarsel examples/demo.deck $(DEMO_DIR)

check: deps
	cmake -S . -B $(CHECK_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARSEL_SANITIZE=ON -DTARSEL_FUZZ=ON
	cmake --build $(CHECK_BUILD) -j $(JOBS)
	cd $(CHECK_BUILD) && ctest --output-on-failure -j $(JOBS)

fuzz: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@FUZZ_WORKERS=$(FUZZ_WORKERS) sh fuzz/run-all.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_OUT)

bench: $(BUILD)/tarsel
	cmake --build $(BUILD) -j $(JOBS) --target tarsel_bench
	bash bench/run.sh $(BUILD)/tarsel_bench $(BUILD)/tarsel . $(SHARED) out/bench bench/results.md

fidelity: $(BUILD)/tarsel
	bash bench/fidelity.sh $(BUILD)/tarsel . $(SHARED) out/fidelity bench/fidelity.md

install: $(BUILD)/tarsel
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(CHECK_BUILD) $(FUZZ_BUILD) out
