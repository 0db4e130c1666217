#!/usr/bin/env python3
"""Runs our windows and their peers on the same files, alternating, under
the X display this is started on, and prints each run's figures.

settle: a comparison of two files, from the start of the process to the
moment after which its processes stay quiet (the comparison shown and
coloured): the last CPU use before a quiet second, and the CPU time by then.
page: a merge of three versions; after it settles, Page Down is pressed in
the merged result's pane, one key every --pace seconds, and the CPU time of
the tool's processes (and of the X server, apart) per page is read from
/proc, less what the tool used idle over as long a time.
The CPU time of a tool is that of its process and all its descendants (our
services are child processes).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

TICK = os.sysconf("SC_CLK_TCK")
WINDOW_SIZE = (1400, 900)
# Where the merged result's pane is, as a fraction of the window.
MERGED_PANE = {"vantry": (0.5, 0.6), "meld": (0.5, 0.6), "kdiff3": (0.5, 0.8)}


def process_table():
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read().decode(errors="replace")
        except OSError:
            continue
        # The name may hold spaces and parentheses: the fields follow its last ')'.
        fields = stat[stat.rindex(")") + 2:].split()
        ppid = int(fields[1])
        cpu = sum(int(x) for x in fields[11:15]) / TICK
        table[int(entry)] = (ppid, cpu)
    return table


def tree_of(root, table):
    """root and every live process below it in the process table."""
    children = {}
    for pid, (ppid, _) in table.items():
        children.setdefault(ppid, []).append(pid)
    found, stack = [], [root]
    while stack:
        pid = stack.pop()
        if pid in table:
            found.append(pid)
        stack.extend(children.get(pid, []))
    return found


def tree_cpu(root, below_only=False):
    """CPU seconds of root and every process below it (reaped children
    included), or of those below it only."""
    table = process_table()
    return sum(table[pid][1] for pid in tree_of(root, table) if not (below_only and pid == root))


def wait_tree_quiet(root, bound, still, poll, noise):
    """Waits until root's tree used no more than `noise` CPU seconds for
    `still` seconds, looking every `poll` seconds, at most `bound` seconds;
    whether it did."""
    end = time.monotonic() + bound
    last, since = tree_cpu(root), time.monotonic()
    while time.monotonic() < end:
        time.sleep(poll)
        now = tree_cpu(root)
        if now - last > noise:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= still:
            return True
    return False


def tree_peak_mb(root):
    """The peak resident sets (VmHWM) of root and every live process below
    it, added up, in MiB: peaks of different moments."""
    total = 0
    for pid in tree_of(root, process_table()):
        try:
            with open(f"/proc/{pid}/status") as f:
                total += next((int(line.split()[1]) for line in f if line.startswith("VmHWM:")), 0)
        except OSError:
            pass
    return total / 1024


ROLLUP_FIELDS = ("Rss", "Pss", "Anonymous")


def rollup_kib(pid):
    """{field: KiB} of a process's resident set (Rss), proportional share
    (Pss) and anonymous memory, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            values = dict(line.split(":", 1) for line in f if line.startswith(tuple(k + ":" for k in ROLLUP_FIELDS)))
        return {key: int(values[key].split()[0]) for key in ROLLUP_FIELDS}
    except (OSError, KeyError, ValueError, IndexError):
        return None


class TreeSampler(threading.Thread):
    """The most a tool's processes held at one moment: the trees of the
    started process and of the application it started (`find_app`; our
    command-line tool hands a merge to an application of its own and waits
    for it, as git's mergetool sees it), read all at once every `interval`
    seconds. The peak is that of the resident sets added up (shared pages
    counted in each process), with the application's own part and the rest
    at that moment, and the proportional sets' sum at that same moment."""

    def __init__(self, started, find_app, interval=0.005):
        super().__init__(daemon=True)
        self.started = started
        self.find_app = find_app
        self.interval = interval
        self.peak = None  # (rss, pss, root's rss, descendants' rss) in KiB
        self.halt = threading.Event()

    def run(self):
        while not self.halt.is_set():
            app = self.find_app()
            if app:
                table = process_table()
                rss = pss = own = 0
                for pid in set(tree_of(self.started, table)) | set(tree_of(app, table)):
                    values = rollup_kib(pid)
                    if values:
                        rss, pss = rss + values["Rss"], pss + values["Pss"]
                        own += values["Rss"] if pid == app else 0
                if self.peak is None or rss > self.peak[0]:
                    self.peak = (rss, pss, own, rss - own)
            self.halt.wait(self.interval)

    def stop(self):
        self.halt.set()
        self.join()
        return self.peak

    @staticmethod
    def describe(peak):
        if peak is None:
            return "-"
        rss, pss, own, below = (value / 1024 for value in peak)
        return f"{rss:.1f} MiB (application {own:.1f}, other processes {below:.1f}; PSS {pss:.1f})"


def xdotool(*args):
    out = subprocess.run(["xdotool", *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return out.stdout.split()


def geometry_of(window):
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True).stdout
    values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
    return tuple(int(values.get(key, 0)) for key in ("X", "Y", "WIDTH", "HEIGHT"))


def windows_of(pid):
    """The visible windows of a process, the largest first."""
    found = []
    for window in xdotool("search", "--onlyvisible", "--pid", str(pid)):
        _, _, width, height = geometry_of(window)
        found.append((width * height, window))
    return [w for _, w in sorted(found, reverse=True)]


def x_server_pid():
    display = os.environ.get("DISPLAY", "")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                words = f.read().split(b"\0")
        except OSError:
            continue
        if words and os.path.basename(words[0]) in (b"Xvfb", b"Xorg") and display.encode() in words:
            return int(entry)
    return None


class Run:
    """One started tool, in a home and runtime folder of its own."""

    def __init__(self, tool, command, cwd, find_pid=None):
        self.tool = tool
        self.kind = kind_of(tool)
        self.label = tool.split("=")[0]
        self.home = tempfile.mkdtemp(prefix=f"peers-{self.label}-")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local/share"), QT_QPA_PLATFORM="xcb")
        env.pop("QT_QPA_PLATFORM_PLUGIN_PATH", None)
        self.start = time.monotonic()
        self.process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        self.find_pid = find_pid
        self.pid = None
        self.window = None
        # What the processes below the tool's had used when it settled (our
        # services).
        self.children_cpu = None
        self.peak_mb = None
        self.tree_peak = None
        self.sampler = TreeSampler(self.process.pid, find_pid or (lambda: self.process.pid))
        self.sampler.start()

    def wait_for_window(self, timeout):
        while time.monotonic() - self.start < timeout:
            pid = self.find_pid() if self.find_pid else self.process.pid
            if pid:
                found = windows_of(pid)
                if found:
                    self.pid, self.window = pid, found[0]
                    self.fit()
                    return True
            time.sleep(0.02)
        return False

    def fit(self):
        """Every tool's window at the same place and size; a window that
        restores a size of its own after it maps is put back."""
        if geometry_of(self.window)[2:] != WINDOW_SIZE:
            xdotool("windowsize", self.window, str(WINDOW_SIZE[0]), str(WINDOW_SIZE[1]))
            xdotool("windowmove", self.window, "0", "0")

    def dismiss_dialogs(self):
        """A tool's message after opening (KDiff3 counts the conflicts) is
        closed as a user would."""
        for window in windows_of(self.pid)[1:]:
            xdotool("windowactivate", "--sync", window)
            xdotool("key", "--clearmodifiers", "Return")

    def settle(self, timeout, quiet=1.0, noise=2.0 / TICK):
        """Seconds from the start to the last CPU use before a quiet
        second, and the CPU seconds by then."""
        samples = []
        while time.monotonic() - self.start < timeout:
            now = time.monotonic()
            samples.append((now, tree_cpu(self.pid)))
            shown = windows_of(self.pid)
            # A window the tool showed first and hid again (a progress
            # window) gives way to the one it shows now.
            if shown and self.window not in shown:
                self.window = shown[0]
            if len(shown) > 1:
                self.dismiss_dialogs()
            self.fit()
            window = [s for s in samples if s[0] >= now - quiet]
            if now - self.start > quiet and samples[0][0] <= now - quiet and window[-1][1] - window[0][1] <= noise:
                last = samples[-1][1]
                settled = next(t for t, cpu in samples if last - cpu <= noise)
                self.children_cpu = tree_cpu(self.pid, below_only=True)
                self.peak_mb = tree_peak_mb(self.pid)
                if self.tree_peak is None:
                    self.tree_peak = self.sampler.stop()
                return settled - self.start, next(cpu for t, cpu in samples if t == settled)
            time.sleep(0.025)
        return None, tree_cpu(self.pid)

    def shot(self, folder, name):
        if folder:
            subprocess.run(["import", "-window", "root", os.path.join(folder, f"{self.label}-{name}.png")])

    def profiled(self, folder, name):
        """perf over what follows, into folder (nothing without one)."""
        if not folder:
            return None
        return subprocess.Popen(["perf", "record", "-q", "-F", "999", "-g", "--call-graph", "dwarf,16384", "-p",
                                 str(self.pid), "-o", os.path.join(folder, f"{self.label}-{name}.perf")],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @staticmethod
    def end_profile(perf):
        if perf:
            perf.send_signal(2)
            perf.wait()

    def page(self, pages, pace, x_pid, shots=None, perf_folder=None):
        where = MERGED_PANE[self.kind]
        xdotool("windowactivate", "--sync", self.window)
        xdotool("mousemove", "--window", self.window, str(int(WINDOW_SIZE[0] * where[0])),
                str(int(WINDOW_SIZE[1] * where[1])), "click", "1")
        self.settle(time.monotonic() - self.start + 30)
        # Idle use over as long as the paging takes (a caret's blink).
        idle_start, idle_cpu, idle_x = time.monotonic(), tree_cpu(self.pid), tree_cpu(x_pid) if x_pid else 0
        time.sleep(pages * pace)
        idle_rate = (tree_cpu(self.pid) - idle_cpu) / (time.monotonic() - idle_start)
        idle_x_rate = ((tree_cpu(x_pid) if x_pid else 0) - idle_x) / (time.monotonic() - idle_start)
        self.shot(shots, "before-paging")
        perf = self.profiled(perf_folder, "page")
        begin, cpu, x_cpu = time.monotonic(), tree_cpu(self.pid), tree_cpu(x_pid) if x_pid else 0
        for _ in range(pages):
            subprocess.run(["xdotool", "key", "Next"])
            time.sleep(pace)
        self.settle(time.monotonic() - self.start + 30)
        elapsed = time.monotonic() - begin
        self.end_profile(perf)
        used = tree_cpu(self.pid) - cpu - idle_rate * elapsed
        x_used = (tree_cpu(x_pid) if x_pid else 0) - x_cpu - idle_x_rate * elapsed
        self.shot(shots, "after-paging")
        return used / pages, x_used / pages

    def stop(self):
        if self.tree_peak is None:
            self.tree_peak = self.sampler.stop()
        for pid in {self.process.pid, self.pid} - {None}:
            try:
                group = os.getpgid(pid)
                if group != os.getpgrp():
                    os.killpg(group, 15)
            except ProcessLookupError:
                pass
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, 9)
            self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def vantry_app_pid(executable):
    """The application that our command-line tool started."""
    target = os.path.realpath(executable)

    def find():
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink(f"/proc/{entry}/exe") == target:
                        return int(entry)
                except OSError:
                    continue
        return None

    return find


def kind_of(tool):
    """"vantry", "kdiff3" or "meld": a tool named NAME=FOLDER is ours from
    the executables in FOLDER (an earlier build beside this one)."""
    return "vantry" if tool.split("=")[0].startswith("vantry") else tool


def bin_of(tool, args):
    return tool.split("=", 1)[1] if "=" in tool else args.bin


def compare_command(tool, args, left, right):
    if kind_of(tool) == "vantry":
        return [os.path.join(bin_of(tool, args), "Vantry"), left, right], None
    return [tool, left, right], None


def merge_command(tool, args, output):
    folder = args.inputs
    ours, base, theirs = (os.path.join(folder, f"merge-{n}.cpp") for n in ("ours", "base", "theirs"))
    if kind_of(tool) == "vantry":
        # The merge as git leaves it, opened as a user does from its folder.
        return [os.path.join(bin_of(tool, args), "vantry"), "merge", "merge.cpp"], vantry_app_pid(
            os.path.join(bin_of(tool, args), "Vantry"))
    if tool == "kdiff3":
        return ["kdiff3", base, ours, theirs, "-o", output], None
    return ["meld", ours, base, theirs, "-o", output], None


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt(value, scale=1000, unit="ms"):
    return "-" if value is None else f"{value * scale:.1f} {unit}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the folder of our Vantry and vantry executables")
    parser.add_argument("--inputs", required=True)
    parser.add_argument("--tools", default="vantry,kdiff3,meld",
                        help="vantry, kdiff3, meld, or NAME=FOLDER for ours from another build's executables")
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--pages", type=int, default=100)
    parser.add_argument("--pace", type=float, default=0.05)
    parser.add_argument("--timeout", type=float, default=180)
    parser.add_argument("--what", default="settle,page")
    parser.add_argument("--shots", help="a folder for screenshots before and after the paging")
    parser.add_argument("--perf", help="a folder for a profile of each tool's paging (perf record)")
    args = parser.parse_args()
    tools = args.tools.split(",")
    what = args.what.split(",")
    x_pid = x_server_pid()
    results = {}
    print(f"# {time.strftime('%H:%M:%S')} load {open('/proc/loadavg').read().split()[:3]}", flush=True)
    for round_ in range(args.rounds):
        if "settle" in what:
            for size in args.sizes.split(","):
                left = os.path.join(args.inputs, f"compare-left-{size}.cpp")
                right = os.path.join(args.inputs, f"compare-right-{size}.cpp")
                for tool in tools:
                    command, find_pid = compare_command(tool, args, left, right)
                    run = Run(tool, command, args.inputs, find_pid)
                    try:
                        settled, cpu = (run.settle(args.timeout) if run.wait_for_window(args.timeout) else
                                        (None, None))
                    finally:
                        run.stop()
                    results.setdefault(("settle", size, tool.split("=")[0]), []).append(
                        (settled, cpu, run.tree_peak))
                    print(f"round {round_ + 1} settle {size} {run.label}: {fmt(settled)} (cpu {fmt(cpu)}, "
                          f"of which child processes {fmt(run.children_cpu)}; tree peak "
                          f"{TreeSampler.describe(run.tree_peak)}, peaks added {fmt(run.peak_mb, 1, 'MiB')}) "
                          f"load {open('/proc/loadavg').read().split()[0]}", flush=True)
        if "page" in what:
            for tool in tools:
                output = tempfile.mktemp(suffix=".cpp", prefix="peers-merged-")
                command, find_pid = merge_command(tool, args, output)
                run = Run(tool, command, os.path.join(args.inputs, "merge-repo"), find_pid)
                try:
                    page = (None, None)
                    if run.wait_for_window(args.timeout) and run.settle(args.timeout)[0] is not None:
                        page = run.page(args.pages, args.pace, x_pid, args.shots, args.perf)
                finally:
                    run.stop()
                    if os.path.exists(output):
                        os.remove(output)
                results.setdefault(("page", "50000", run.label), []).append((*page, run.tree_peak))
                print(f"round {round_ + 1} page {run.label}: {fmt(page[0])} per page (X server {fmt(page[1])}; "
                      f"tree peak to the merge settled {TreeSampler.describe(run.tree_peak)}) "
                      f"load {open('/proc/loadavg').read().split()[0]}", flush=True)
    print("# medians")
    for (kind, size, tool), runs in sorted(results.items()):
        peaks = [r[2] for r in runs if r[2]]
        peak = "-" if not peaks else (f"{median(p[0] for p in peaks) / 1024:.1f} MiB "
                                      f"(PSS {median(p[1] for p in peaks) / 1024:.1f})")
        print(f"{kind} {size} {tool}: {fmt(median(r[0] for r in runs))} "
              f"({'cpu' if kind == 'settle' else 'X server'} {fmt(median(r[1] for r in runs))}; tree peak {peak})")
    print(f"# {time.strftime('%H:%M:%S')} load {open('/proc/loadavg').read().split()[:3]}")


if __name__ == "__main__":
    sys.exit(main())
