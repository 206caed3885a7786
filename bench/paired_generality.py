#!/usr/bin/env python3
"""What an experiment's setups do to generality beyond the trained lengths.

Reads an experiment's per-run file (--runs-csv) and, for each setup against
the first one in it (the control), pairs the runs by seed at the last
generation and prints: the mean over runs of the best program's share of
sorted test lists of lengths 10 to 12, the runs that sort all of them, and
two paired tests against the control: Wilcoxon's signed-rank test on the
per-seed differences of that share (two-sided, normal approximation with
the tie and continuity corrections, as the study computes it) and
McNemar's exact test on the runs that sort all lists of lengths 10 to 12.

    python3 bench/paired_generality.py runs.csv
"""
import csv
import math
import sys

BEYOND = (10, 11, 12)


def wilcoxon(differences):
    d = [x for x in differences if x != 0]
    n = len(d)
    if n == 0:
        return 1.0
    order = sorted(range(n), key=lambda i: abs(d[i]))
    ranks = [0.0] * n
    tie_term = 0
    i = 0
    while i < n:
        j = i
        while j < n and abs(d[order[j]]) == abs(d[order[i]]):
            j += 1
        for k in range(i, j):
            ranks[order[k]] = (i + 1 + j) / 2
        tie_term += (j - i) ** 3 - (j - i)
        i = j
    w = sum(ranks[i] for i in range(n) if d[i] > 0)
    sigma = math.sqrt(n * (n + 1) * (2 * n + 1) / 24 - tie_term / 48)
    z = (abs(w - n * (n + 1) / 4) - 0.5) / sigma
    return min(1.0, math.erfc(z / math.sqrt(2)))


def mcnemar(only_a, only_b):
    n = only_a + only_b
    if n == 0:
        return 1.0
    tail = sum(math.comb(n, i) for i in range(min(only_a, only_b) + 1))
    return min(1.0, 2 * tail / 2**n)


def main(path):
    last = {}
    setups = []
    for row in csv.DictReader(open(path, newline="")):
        if row["setup"] not in setups:
            setups.append(row["setup"])
        last[(row["setup"], row["seed"])] = row  # the rows of a run come in order
    seeds = sorted({seed for _, seed in last}, key=int)

    def share(row):
        return sum(float(row["general_%d" % length]) for length in BEYOND) / len(BEYOND)

    def sorts_all(row):
        return all(float(row["general_%d" % length]) == 1 for length in BEYOND)

    control = [last[(setups[0], seed)] for seed in seeds]
    print("setup,mean_beyond,all_beyond,p_beyond_paired,p_all_beyond_paired")
    for setup in setups:
        runs = [last[(setup, seed)] for seed in seeds]
        line = "%s,%.4f,%d" % (setup, sum(map(share, runs)) / len(runs),
                               sum(map(sorts_all, runs)))
        if setup != setups[0]:
            p_share = wilcoxon([share(r) - share(c) for r, c in zip(runs, control)])
            only_setup = sum(sorts_all(r) and not sorts_all(c) for r, c in zip(runs, control))
            only_control = sum(sorts_all(c) and not sorts_all(r) for r, c in zip(runs, control))
            line += ",%.3g,%.3g" % (p_share, mcnemar(only_setup, only_control))
        else:
            line += ",,"
        print(line)


if __name__ == "__main__":
    main(sys.argv[1])
