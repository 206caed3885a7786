#!/usr/bin/env python3
"""Reference values for the paired effect sizes, by plain Python alone.

Newcombe's hybrid score interval for the difference of paired proportions
(his method 10), from Wilson intervals computed here; the Hodges-Lehmann
estimate as the median of every Walsh average, listed and sorted, with the
signed-rank interval's rank found by enumerating all 2^n sign patterns
(n <= 20) or from statistics.NormalDist's quantile. Prints every case the
tests use; run it with python3 and compare. Given an experiment's per-run
file, prints instead each setup's effect sizes against the first setup (or
every pair's, with "all") at a generation, from the file's rows alone:

  python3 paired_effects.py runs.csv GENERATION [all]
"""

import csv
import sys
from itertools import product
from math import floor, sqrt
from statistics import NormalDist

Z = NormalDist().inv_cdf(0.975)


def wilson(successes, n):
    p = successes / n
    d = 1 + Z * Z / n
    centre = (p + Z * Z / (2 * n)) / d
    half = Z * sqrt(p * (1 - p) / n + Z * Z / (4 * n * n)) / d
    return (0 if successes == 0 else max(0, centre - half),
            1 if successes == n else min(1, centre + half))


def newcombe(both, only_a, only_b, neither):
    n = both + only_a + only_b + neither
    p1, p2 = (both + only_a) / n, (both + only_b) / n
    l1, u1 = wilson(both + only_a, n)
    l2, u2 = wilson(both + only_b, n)
    margins = (both + only_a) * (only_b + neither) * (both + only_b) * (only_a + neither)
    phi = 0 if margins == 0 else (both * neither - only_a * only_b) / sqrt(margins)
    # At phi = 1 with equal symmetric intervals the sums are 0, which rounding
    # may leave a little below.
    low = sqrt(max(0, (p1 - l1) ** 2 - 2 * phi * (p1 - l1) * (u2 - p2) + (u2 - p2) ** 2))
    high = sqrt(max(0, (u1 - p1) ** 2 - 2 * phi * (u1 - p1) * (p2 - l2) + (p2 - l2) ** 2))
    return p1 - p2, max(-1, p1 - p2 - low), min(1, p1 - p2 + high)


def interval_rank(n):
    """1 + the largest t with P(W <= t) <= 0.025, at least 1."""
    if n <= 50:
        assert n <= 20, "enumeration only"
        sums = {}
        for signs in product((0, 1), repeat=n):
            w = sum(rank + 1 for rank in range(n) if signs[rank])
            sums[w] = sums.get(w, 0) + 1
        at_most, t = 0, 0
        while True:
            at_most += sums.get(t, 0)
            if at_most / 2 ** n > 0.025:
                return max(1, t)
            t += 1
    mean = n * (n + 1) / 4
    sigma = sqrt(n * (n + 1) * (2 * n + 1) / 24)
    return max(1, floor(mean - 0.5 - Z * sigma) + 1)


def hodges_lehmann(d):
    n = len(d)
    walsh = sorted((d[i] + d[j]) / 2 for i in range(n) for j in range(i, n))
    m = len(walsh)
    median = walsh[m // 2] if m % 2 else (walsh[m // 2 - 1] + walsh[m // 2]) / 2
    k = interval_rank(n)
    return median, walsh[k - 1], walsh[m - k]


def experiment_effects(path, generation, all_pairs):
    best, solved, order = {}, {}, []
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            setup, seed, g = row["setup"], int(row["seed"]), int(row["generation"])
            if setup not in best:
                order.append(setup)
                best[setup], solved[setup] = {}, {}
            if g == generation:
                best[setup][seed] = int(row["best"])
            if g <= generation and int(row["best"]) == 0:
                solved[setup][seed] = True
    pairs = [(a, b) for i, a in enumerate(order) for b in order[i + 1:]] if all_pairs else \
        [(a, order[0]) for a in order[1:]]
    for a, b in pairs:
        seeds = sorted(best[b])
        both = sum(1 for s in seeds if solved[a].get(s) and solved[b].get(s))
        only_a = sum(1 for s in seeds if solved[a].get(s) and not solved[b].get(s))
        only_b = sum(1 for s in seeds if solved[b].get(s) and not solved[a].get(s))
        neither = len(seeds) - both - only_a - only_b
        print(a, b, only_a, only_b, "d_solved %.6f %.6f %.6f" % newcombe(both, only_a, only_b, neither),
              "hl_best %.6f %.6f %.6f" % hodges_lehmann([best[a][s] - best[b][s] for s in seeds]))


if __name__ == "__main__" and len(sys.argv) > 1:
    experiment_effects(sys.argv[1], int(sys.argv[2]), sys.argv[3:] == ["all"])
elif __name__ == "__main__":
    for case in [(36, 12, 2, 0), (3, 4, 0, 1), (10, 1, 6, 3), (5, 0, 0, 0), (0, 0, 0, 5),
                 (0, 3, 0, 0), (1, 0, 0, 1)]:
        print("newcombe", case, newcombe(*case))
    samples = {
        "four": [-9, -2, 0, 0],
        "one": [5],
        "ten": [-3, 5, 8, -1, 12, 7, 4, 10, -6, 2],
        "twelve": [0, 0, 0, -2, -2, 1, 3, -5, 0, 4, -2, 7],
        "sixty": [i * 37 % 23 - 9 for i in range(60)],
        "squares": [i * i % 17 - 5 for i in range(300)],
        "symmetric": [7 + i % 41 - 20 for i in range(41 * 50)],
    }
    for name, d in samples.items():
        print("hodges_lehmann", name, hodges_lehmann(d))
