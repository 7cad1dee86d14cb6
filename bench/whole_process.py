#!/usr/bin/env python3
"""Times whole processes from outside, start-up and exit included, for the bench/*.sh comparisons.

    whole_process.py [-n RUNS] [--warmup N] [--pin CPUS] [--out FILE] -- COMMAND_A [COMMAND_B]

Each command is one string split as a shell splits words (write sh -c '...' for pipes or
redirections). With two commands they run in turn, A B A B ..., after the warm-up runs of each,
so that a drift in the machine's speed hits both; the ratio A/B is also taken pair by pair.
Wall time is a monotonic clock around start and reaping; user, system and peak memory are the
kernel's accounting of the reaped child (the peak is the largest process it waited for). Every
figure is printed as min, median and max; quote the median. A peak cannot read below this
script's own memory (the child starts as its copy): the first line gives that floor. Output of the commands goes to
--out (appended) or is dropped. A command that exits non-zero stops the call with its status.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time


def run_once(argv, cpus, out):
    def child_setup():
        if cpus:
            os.sched_setaffinity(0, cpus)

    start = time.monotonic()
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                            preexec_fn=child_setup, start_new_session=True)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"exit {proc.returncode}: {shlex.join(argv)}")
    return {"wall s": wall, "user s": usage.ru_utime, "sys s": usage.ru_stime,
            "cpu s": usage.ru_utime + usage.ru_stime, "peak MiB": usage.ru_maxrss / 1024.0}


def main():
    p = argparse.ArgumentParser(description="Times whole processes, alternating two commands.")
    p.add_argument("-n", "--runs", type=int, default=3)
    p.add_argument("--warmup", type=int, default=1)
    p.add_argument("--pin", help="processors for both commands, e.g. 0 or 0,1")
    p.add_argument("--out", help="file the commands' output is appended to")
    p.add_argument("commands", nargs="+", help="COMMAND_A [COMMAND_B]")
    a = p.parse_args()
    if len(a.commands) > 2 or a.runs < 1:
        p.error("one or two commands, at least one run")
    cpus = {int(c) for c in a.pin.split(",")} if a.pin else None
    names = "AB"[:len(a.commands)]
    argvs = [shlex.split(c) for c in a.commands]
    out = open(a.out, "ab") if a.out else subprocess.DEVNULL
    runs = {n: [] for n in names}
    for i in range(a.warmup + a.runs):
        for n, argv in zip(names, argvs):
            r = run_once(argv, cpus, out)
            if i >= a.warmup:
                runs[n].append(r)

    pinned = f"pinned to {a.pin}" if cpus else "not pinned"
    floor = run_once(["true"], cpus, subprocess.DEVNULL)["peak MiB"]
    print(f"{a.runs} runs each after {a.warmup} warm-up, {'alternating, ' if len(names) > 1 else ''}{pinned}; "
          f"load average {' '.join(open('/proc/loadavg').read().split()[:3])}; peak floor {floor:.1f} MiB")
    for n, c in zip(names, a.commands):
        print(f"{n} = {c}")
    print(f"{'':14s} {'min':>10s} {'median':>10s} {'max':>10s}")

    def row(label, values):
        print(f"{label:14s} {min(values):10.4g} {statistics.median(values):10.4g} {max(values):10.4g}")

    for n in names:
        for key in ("user s", "sys s", "cpu s", "wall s", "peak MiB"):
            row(f"{n} {key}", [r[key] for r in runs[n]])
    if len(names) == 2:
        for key in ("cpu s", "wall s"):
            row(f"A/B {key.split()[0]}", [x[key] / y[key] for x, y in zip(runs["A"], runs["B"])])


if __name__ == "__main__":
    main()
