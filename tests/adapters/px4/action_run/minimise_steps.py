#!/usr/bin/env python3
"""Shrinks a failing user-action run to the fewest steps that still fail the same way.

    minimise_steps.py PROGRAM --seed N [--steps M] [--only I,J,...]

PROGRAM is quorvel-px4-action-run; run it under an X server (xvfb-run). A run fails when a
sanitizer reports; the report's SUMMARY line must stay the same while steps are dropped.
Steps before the program last started again are dropped first (they cannot matter), then
chunks of steps while the run still fails. Prints the steps left and what each did.
"""
import argparse
import re
import subprocess
import sys


def run(program, seed, steps, timeout=600):
    cmd = [program, "--seed", str(seed), "--only", ",".join(map(str, steps))]
    try:
        done = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
        return done.stdout + done.stderr
    except subprocess.TimeoutExpired as e:
        return (e.stdout or b"").decode(errors="replace") + "\nTIMEOUT\n"


def summary(output):
    m = re.search(r"^SUMMARY: (\w+Sanitizer: .*)$", output, re.M)
    if m:
        return m.group(1)
    m = re.search(r"^(.*runtime error: .*)$", output, re.M)
    return m.group(1) if m else None


def last_step(output):
    steps = re.findall(r"^step (\d+): ", output, re.M)
    return int(steps[-1]) if steps else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--steps", type=int, default=2000)
    parser.add_argument("--only", default="")
    args = parser.parse_args()

    steps = [int(s) for s in args.only.split(",")] if args.only else list(range(args.steps))
    output = run(args.program, args.seed, steps)
    target = summary(output)
    if target is None:
        print("the run does not fail")
        return 1
    print("fails with:", target, flush=True)
    crash = last_step(output)
    steps = [s for s in steps if s <= crash]
    restarts = [int(s) for s in re.findall(r"^step (\d+): \(program started again\)", output, re.M)]
    restarts = [s for s in restarts if s <= crash]
    if restarts:
        steps = [s for s in steps if s >= restarts[-1]]

    def fails(candidate):
        out = run(args.program, args.seed, candidate)
        return summary(out) == target

    chunks = 2
    while len(steps) > 1:
        size = max(1, len(steps) // chunks)
        reduced = False
        for start in range(0, len(steps), size):
            candidate = steps[:start] + steps[start + size:]
            if candidate and fails(candidate):
                steps = candidate
                chunks = max(chunks - 1, 2)
                reduced = True
                print("down to", len(steps), "steps:", ",".join(map(str, steps)), flush=True)
                break
        if not reduced:
            if size == 1:
                break
            chunks = min(chunks * 2, len(steps))

    final = run(args.program, args.seed, steps)
    print("\nminimal steps:", ",".join(map(str, steps)))
    for line in final.splitlines():
        if line.startswith("step ") or line.startswith("  ("):
            print(line)
    report = re.findall(r"^    #\d+ .*$", final, re.M)
    print("\n".join(report[:8]))
    print(summary(final))
    return 0


if __name__ == "__main__":
    sys.exit(main())
