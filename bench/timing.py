"""The Python benchmarks' clock: a piece of work's median time over a few runs, so that one slow
or one lucky run moves nothing."""

import statistics
import time


def median_seconds(work, rounds, before=None):
    """`before`, where given, runs untimed ahead of each round."""
    times = []
    for _ in range(rounds):
        if before is not None:
            before()
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)
