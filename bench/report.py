"""Runs every benchmark and prints one table: each figure beside its
reference, with the ratio and the goal. Usage: report.py BUILD_DIR, inside
an X session (tests/harness/x_session). Figures are measured, never asserted."""

import json
import os
import statistics
import subprocess
import sys
import time

BUILD = os.path.abspath(sys.argv[1])
rows = []


def row(figure, value, reference, unit, goal=None):
    """One line of the table; a figure without a reference stands alone."""
    if reference is None:
        rows.append((figure, f"{value:.4g} {unit}", "-", "-", "", ""))
        return
    ratio = value / reference
    verdict = "" if goal is None else ("meets" if ratio <= goal else "MISSES")
    goal_text = "" if goal is None else f"<= {goal:g}x"
    rows.append((figure, f"{value:.4g} {unit}", f"{reference:.4g} {unit}", f"{ratio:.2f}x",
                 goal_text, verdict))


def generator():
    result = subprocess.run([f"{BUILD}/bench/generator_bench", "--benchmark_format=json",
                             "--benchmark_min_time=1"], capture_output=True, text=True,
                            check=True)
    runs = {run["name"]: run for run in json.loads(result.stdout)["benchmarks"]}
    password = runs["makePasswordCall"]["real_time"]
    limit = runs["oneRandomSourceCall"]["real_time"]
    row("makePassword() vs one 32-byte getrandom", password, limit, "ns", 1.5)
    counts = runs["randomBytesPerPassword/iterations:200000"]
    row("random bytes fetched per password vs 32", counts["fetched"], 32, "B")
    minimum = 60.755 / 8  # log2(72!/62!) bits
    row("random bytes examined per password vs log2(72!/62!)", counts["examined"], minimum, "B")


def start_once(program):
    began = time.perf_counter()
    probe = subprocess.Popen([program], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True)
    line = probe.stdout.readline()
    elapsed = time.perf_counter() - began
    probe.wait(timeout=30)
    return elapsed * 1e3, int(line.split()[1])


def startup(runs=31):
    program = f"{BUILD}/bench/startup_program"
    reference = f"{BUILD}/bench/startup_reference"
    for warm_up in (program, reference):
        start_once(warm_up)
    times = {program: [], reference: []}
    memory = {program: [], reference: []}
    for _ in range(runs):  # interleaved, so drift hits both alike
        for probe in (program, reference):
            milliseconds, kilobytes = start_once(probe)
            times[probe].append(milliseconds)
            memory[probe].append(kilobytes)
    row("start-up to first frame (Xvfb, median)", statistics.median(times[program]),
        statistics.median(times[reference]), "ms", 1.1)
    row("resident memory at first frame", statistics.median(memory[program]) / 1024,
        statistics.median(memory[reference]) / 1024, "MiB", 1.1)


def map_once(command, title):
    """Milliseconds from starting `command` until its window is mapped."""
    began = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{title}$"],
                   check=True, stdout=subprocess.DEVNULL, timeout=60)
    elapsed = time.perf_counter() - began
    process.kill()
    process.wait()
    return elapsed * 1e3


def windows_startup(build, runs=11):
    """The .exe under Wine against the reference built the same way, timed
    from outside to the mapped window; wineserver is kept running, so that
    its own start-up is in neither."""
    wine = "/usr/lib/wine/wine64"
    wineserver = os.path.join(os.path.dirname(wine), "wineserver")
    subprocess.run([wineserver, "-p"], check=True)
    probes = {f"{build}/password-generator.exe": "Password Generator",
              f"{build}/startup_reference.exe": "startup-reference"}
    times = {exe: [] for exe in probes}
    try:
        for exe, title in probes.items():
            map_once([wine, exe], title)  # warm-up: Wine's own DLLs into the page cache
        for _ in range(runs):  # interleaved, so drift hits both alike
            for exe, title in probes.items():
                times[exe].append(map_once([wine, exe], title))
    finally:
        # The prefix's server, which would otherwise stay after the benchmark.
        subprocess.run([wineserver, "-k"], check=True)
    program, reference = (statistics.median(t) for t in times.values())
    row("start-up to mapped window (Wine, median)", program, reference, "ms", 1.1)


def presses(platform):
    environment = dict(os.environ, QT_QPA_PLATFORM=platform)
    result = subprocess.run([f"{BUILD}/bench/press_probe"], capture_output=True, text=True,
                            env=environment, check=True, timeout=3000)
    cost = {}
    for line in result.stdout.splitlines():
        words = line.split()
        if words[0] == "press":
            cost[int(words[1])] = float(words[2])
        elif words[0] == "field_kb":
            field_kb = float(words[1])
    row(f"press at 10 fields ({platform}, CPU)", cost[10], None, "ms")
    for count, goal in ((100, None), (1000, 2), (10000, 4)):
        row(f"press at {count} fields vs at 10 ({platform}, CPU)", cost[count], cost[10], "ms",
            goal)
    row(f"resident memory per field ({platform})", field_kb, None, "kB")


def machine():
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                  if line.startswith("model name")), "unknown CPU")
    return f"{os.cpu_count()} cores, {model}"


def main():
    generator()
    startup()
    presses("offscreen")
    presses("xcb")
    if len(sys.argv) > 2:
        windows_startup(sys.argv[2])
    print(f"Measured {time.strftime('%Y-%m-%d')} on {machine()}")
    header = ("figure", "measured", "reference", "ratio", "goal", "")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for line in [header] + rows:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(line, widths)).rstrip())


if __name__ == "__main__":
    main()
