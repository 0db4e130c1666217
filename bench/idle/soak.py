#!/usr/bin/env python3
"""Browses a repository's history commit after commit and opens and closes
working-copy diff windows, and prints the memory of the application's whole
process tree along the way: whether browsing settles at a level that does not
grow with the commits seen, and whether a closed window gives back what it
held.

    xvfb-run -a -s "-screen 0 1600x1000x24" bench/idle/soak.py --bin build/release/bin --repo /path/to/git

The repository is cloned first (hard links) into a temporary folder, and the
clone's work tree is changed in --dirty files, so that the repository itself
is only read. The history is browsed with the Down key from its first commit,
one commit at a time: after each key the tree's CPU is awaited quiet (the
diff shown), within a bound. A diff window is closed with a key sent to it
once the window manager has activated it: openbox is started when the
display has no window manager. Memory is the sum over the tree of each
process's resident set, its proportional share (Pss) and its anonymous
memory, sampled at one moment; the anonymous memory is the process's own,
where the mapped packs that other processes read too count in the rest.
Each process's anonymous memory is printed beside the sums.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peers"))
from measure import (ROLLUP_FIELDS, TICK, process_table, rollup_kib, tree_of, wait_tree_quiet,  # noqa: E402
                     windows_of, xdotool)


def memory(root):
    """[(name, pid, rss MB, pss MB, anonymous MB)] of every process of root's tree."""
    found = []
    for pid in tree_of(root, process_table()):
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        fields = rollup_kib(pid)
        if fields:
            found.append((name, pid, *(fields[key] / 1024 for key in ROLLUP_FIELDS)))
    return found


def sample(label, root):
    parts = memory(root)
    rss, pss, anonymous = (sum(p[column] for p in parts) for column in (2, 3, 4))
    detail = "  ".join(f"{name} {a:.0f}" for name, _, _, _, a in sorted(parts, key=lambda p: -p[4]))
    print(f"{label:<34}{rss:>9.0f}{pss:>9.0f}{anonymous:>9.0f}   {detail}", flush=True)


def quiet(root, bound, still=0.2):
    """Waits until the tree used no CPU for `still` seconds, at most `bound`."""
    return wait_tree_quiet(root, bound, still, 0.02, 0.5 / TICK)


def wait_for(predicate, bound):
    end = time.monotonic() + bound
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    return None


def has_window_manager():
    root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout
    return "window id" in root


def start_window_manager():
    """Openbox, when the display has no window manager yet; else None."""
    if has_window_manager():
        return None
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_for(has_window_manager, 10):
        manager.kill()
        sys.exit("The window manager did not start")
    return manager


def dirty(clone, files):
    listed = subprocess.run(["git", "ls-files", "*.c"], cwd=clone, capture_output=True, text=True,
                            check=True).stdout.split()
    for path in listed[:files]:
        with open(os.path.join(clone, path), "a") as f:
            f.write("/* changed for the soak */\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="the folder of the Vantry executable and its services")
    parser.add_argument("--repo", default=os.environ.get("VANTRY_BENCH_REPO"), required=False)
    parser.add_argument("--commits", type=int, default=300, help="commits selected one after another")
    parser.add_argument("--every", type=int, default=100, help="commits between memory samples")
    parser.add_argument("--windows", type=int, default=20, help="working-copy diff windows opened and closed")
    parser.add_argument("--dirty", type=int, default=40, help="files changed in the clone's work tree")
    parser.add_argument("--idle", type=float, default=15, help="seconds idle before the last sample")
    args = parser.parse_args()
    if not args.repo:
        sys.exit("Give --repo or VANTRY_BENCH_REPO")

    home = tempfile.mkdtemp(prefix="soak-")
    clone = os.path.join(home, "repo")
    subprocess.run(["git", "clone", "-q", "--local", os.path.abspath(args.repo), clone], check=True)
    dirty(clone, args.dirty)
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
               QT_QPA_PLATFORM="xcb")
    env.pop("QT_QPA_PLATFORM_PLUGIN_PATH", None)
    manager = start_window_manager()
    binary = os.path.abspath(args.bin)
    app = subprocess.Popen([os.path.join(binary, "Vantry"), clone], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        window = wait_for(lambda: (windows_of(app.pid) or [None])[0], 60)
        if not window:
            sys.exit("The repository window did not show")
        xdotool("windowactivate", "--sync", window, "windowmove", window, "0", "0", "windowsize", window, "1400",
                "900")
        quiet(app.pid, 120, 2)
        print(f"{'':<34}{'rss MB':>9}{'pss MB':>9}{'anon MB':>9}   anonymous MB of each process")
        sample("history open", app.pid)
        # The first commit, under the workspace row.
        xdotool("mousemove", "--window", window, "150", "130", "click", "1")
        quiet(app.pid, 10)
        late = 0
        for n in range(1, args.commits + 1):
            xdotool("key", "Down")
            if not quiet(app.pid, 10):
                late += 1
            if n % args.every == 0:
                sample(f"{n} commits seen", app.pid)
        if late:
            print(f"({late} commits still busy after 10 s)")
        time.sleep(args.idle)
        sample(f"{args.commits} commits, {args.idle:.0f} s idle", app.pid)

        tool = os.path.join(binary, "vantry")
        for n in range(1, args.windows + 1):
            before = set(windows_of(app.pid))
            subprocess.run([tool, "diff", "--repo", clone, "HEAD"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
            # The largest new window: a tooltip or a popup may come and go beside it.
            diff = wait_for(lambda: next((w for w in windows_of(app.pid) if w not in before), None), 30)
            if not diff:
                sys.exit(f"Diff window {n} did not show")
            quiet(app.pid, 30)
            # A key sent to a window is marked as sent and may be dropped: type it into the active one.
            xdotool("windowactivate", "--sync", diff, "key", "ctrl+w")
            if not wait_for(lambda: diff not in windows_of(app.pid), 30):
                sys.exit(f"Diff window {n} did not close")
            if n == 1 or n % 10 == 0:
                sample(f"{n} diff windows closed", app.pid)
        time.sleep(args.idle)
        sample(f"{args.windows} windows, {args.idle:.0f} s idle", app.pid)
    finally:
        try:
            os.killpg(app.pid, 15)
        except ProcessLookupError:
            pass
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(app.pid, 9)
            app.wait()
        shutil.rmtree(home, ignore_errors=True)
        if manager:
            manager.terminate()
            manager.wait()


if __name__ == "__main__":
    main()
