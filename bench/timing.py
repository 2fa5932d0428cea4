"""The Python benchmarks' clock: a piece of work's median time over a few runs, so that one slow
or one lucky run moves nothing."""

import statistics
import time


def median_seconds(work, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)
