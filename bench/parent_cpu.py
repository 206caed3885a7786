#!/usr/bin/env python3
"""The share of a command's processor time that its own process uses, apart
from the children it waits for (a study's workers): the process is left
unreaped when it ends, its own and its reaped children's user and system
times are read from /proc as the kernel keeps them, and then it is reaped.
Runs the command TIMES times and prints each run and the median share.
  bench/parent_cpu.py TIMES COMMAND [ARG...]
e.g. bench/parent_cpu.py 3 build/release/study/QuorvaneStudy --seeds 1-50000 \\
       --population 20 --generality 0 --jobs 8
"""
import os
import statistics
import subprocess
import sys


def run_once(command):
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=null, stderr=null)
        os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
        with open(f"/proc/{process.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        process.wait()
    ticks = os.sysconf("SC_CLK_TCK")
    # After the command's name: utime, stime, cutime and cstime are fields
    # 14 to 17 of the line, indices 11 to 14 here.
    own, children = ((int(fields[i]) + int(fields[i + 1])) / ticks for i in (11, 13))
    return own, children


def main():
    times = int(sys.argv[1])
    command = sys.argv[2:]
    shares = []
    for _ in range(times):
        own, children = run_once(command)
        share = 100 * own / (own + children)
        shares.append(share)
        print(f"own {own:.2f} s, children {children:.2f} s, own share {share:.2f}%")
    print(f"median own share {statistics.median(shares):.2f}% of {times} runs")


main()
