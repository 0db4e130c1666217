#!/usr/bin/env python3
"""Opens a repository window and a comparison, touches nothing, and prints
what the application's processes do meanwhile: CPU ticks and wake-ups per
process and per thread over a quiet minute.

A wake-up is a context switch of a thread, voluntary or not, read from
/proc/<pid>/task/*/status; a tick is a clock tick of user and system time
(utime and stime of /proc/<pid>/task/*/stat). The services the application
starts are its child processes and are counted apart.

    xvfb-run -a -s "-screen 0 1600x1000x24" bench/idle/idle.py --bin build/release/bin

Inputs are generated once into $VANTRY_BENCH_CACHE/idle (else
~/.cache/vantry-bench/idle): a repository of --commits commits by 40 people,
and two files of --lines lines that differ in one line in 50. --repo (or
$VANTRY_BENCH_REPO) opens a real repository in place of the generated one.
With --peers, gitg on a clone of the repository and Meld on the same files
are measured the same way afterwards.

With --moves N the window is given a clone of the repository (hard links)
and a branch of the clone is moved N times, evenly, during the minute: what
the window does after its repository changes, once that change has been
shown, and whether anything it did before (avatars of the rows shown, say)
starts again with each refresh.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peers"))
from inputs import edited, generated, write  # noqa: E402
from measure import TICK, process_table, tree_of, wait_tree_quiet, windows_of  # noqa: E402


def repository(folder, commits):
    repo = os.path.join(folder, f"repo-{commits}")
    if os.path.exists(os.path.join(repo, ".git", "refs", "heads", "main")):
        return repo
    shutil.rmtree(repo, ignore_errors=True)
    os.makedirs(repo)
    subprocess.run(["git", "init", "-q", "-b", "main", repo], check=True)
    stream = []
    for n in range(commits):
        person = n % 40
        when = 1600000000 + n * 3600
        body = f"line {n}\n".encode()
        message = f"Change {n} of the generated history\n".encode()
        stream.append(b"commit refs/heads/main\n")
        for role in (b"author", b"committer"):
            stream.append(b"%s Person %d <person%d@example.com> %d +0000\n" % (role, person, person, when))
        stream.append(b"data %d\n%s" % (len(message), message))
        stream.append(b"M 100644 inline file%d.txt\ndata %d\n%s\n" % (n % 200, len(body), body))
    subprocess.run(["git", "fast-import", "--quiet"], cwd=repo, input=b"".join(stream), check=True)
    subprocess.run(["git", "checkout", "-q", "-f", "main"], cwd=repo, check=True)
    return repo


def comparison(folder, lines):
    left = os.path.join(folder, f"left-{lines}.cpp")
    right = os.path.join(folder, f"right-{lines}.cpp")
    text = generated(lines, 104)
    write(left, text)
    write(right, edited(text, 50, 105))
    return left, right


def threads(pid):
    """{tid: (name, wake-ups, ticks)} of one process."""
    found = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return found
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                status = dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)
            with open(f"/proc/{pid}/task/{tid}/stat", "rb") as f:
                stat = f.read().decode(errors="replace")
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        wakes = int(status["voluntary_ctxt_switches"]) + int(status["nonvoluntary_ctxt_switches"])
        found[int(tid)] = (status["Name"], wakes, int(fields[11]) + int(fields[12]))
    return found


def name_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def settle(root, timeout, quiet):
    """Waits until the process tree used no CPU for `quiet` seconds."""
    return wait_tree_quiet(root, timeout, quiet, 0.25, 1.0 / TICK)


def wait_for_windows(pid, count, timeout):
    """Waits until the processes of pid's tree show `count` windows."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if sum(len(windows_of(p)) for p in tree_of(pid, process_table())) >= count:
            return True
        time.sleep(0.1)
    return False


def snapshot(roots):
    table = process_table()
    return {pid: threads(pid) for root in roots for pid in tree_of(root, table)}


def quiet_minute(roots, seconds, settle_for, moves=0, move=None):
    """What the trees of `roots` wake and spend over `seconds` once settled;
    `move` is called `moves` times, evenly spread, meanwhile."""
    for root in roots:
        if not settle(root, settle_for, 3):
            print(f"Still busy after {settle_for:.0f} s; measuring anyway", file=sys.stderr)
    before = snapshot(roots)
    start = time.monotonic()
    for n in range(moves):
        time.sleep(max(0.0, start + seconds * n / moves - time.monotonic()))
        move(n)
    time.sleep(max(0.0, start + seconds - time.monotonic()))
    after = snapshot(roots)
    return before, after, {pid: name_of(pid) for pid in after}


def mover(repo):
    """Moves a branch of `repo` to another commit each time it is called."""
    commits = subprocess.run(["git", "-C", repo, "rev-list", "--max-count=2", "HEAD"], check=True,
                             capture_output=True, text=True).stdout.split()

    def move(n):
        subprocess.run(["git", "-C", repo, "update-ref", "refs/heads/idle-moved", commits[n % len(commits)]],
                       check=True)
    return move


def report(title, measured, seconds, list_threads):
    before, after, names = measured
    scale = 60 / seconds
    print(title)
    print(f"{'process':<14}{'pid':>8}{'ticks/60s':>11}{'wakes/s':>9}{'threads':>9}")
    total_ticks = total_wakes = 0
    rows = []
    for pid, now in after.items():
        then = before.get(pid, {})
        ticks = wakes = 0
        for tid, (name, w, t) in now.items():
            _, w0, t0 = then.get(tid, (name, 0, 0))
            ticks += t - t0
            wakes += w - w0
            if w - w0 or t - t0:
                rows.append((names[pid], pid, name, tid, (w - w0) / seconds, (t - t0) * scale))
        total_ticks += ticks
        total_wakes += wakes
        print(f"{names[pid]:<14}{pid:>8}{ticks * scale:>11.1f}{wakes / seconds:>9.2f}{len(now):>9}")
    print(f"{'all':<22}{total_ticks * scale:>11.1f}{total_wakes / seconds:>9.2f}")
    if list_threads:
        print(f"\n{'process':<14}{'thread':<18}{'tid':>8}{'wakes/s':>9}{'ticks/60s':>11}")
        for process, _, name, tid, wakes, ticks in sorted(rows, key=lambda r: -r[4]):
            print(f"{process:<14}{name:<18}{tid:>8}{wakes:>9.2f}{ticks:>11.1f}")
    print()


def stop(process):
    try:
        os.killpg(process.pid, 15)
    except ProcessLookupError:
        return
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, 9)
        process.wait()


def private_environment(home):
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    return dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"))


def vantry(args, repo, left, right):
    home = tempfile.mkdtemp(prefix="idle-")
    env = private_environment(home)
    env["QT_QPA_PLATFORM"] = "xcb"
    env.pop("QT_QPA_PLATFORM_PLUGIN_PATH", None)
    executable = os.path.join(os.path.abspath(args.bin), "Vantry")
    if args.moves:
        # The refs are the clone's own: the repository itself is only read.
        clone = os.path.join(home, "repo")
        subprocess.run(["git", "clone", "-q", "--local", repo, clone], check=True)
        repo = clone
    app = subprocess.Popen([executable, repo], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           start_new_session=True)
    try:
        if not wait_for_windows(app.pid, 1, 60):
            sys.exit("The repository window did not show")
        if args.select:
            window = windows_of(app.pid)[0]
            settle(app.pid, args.settle, 1)
            subprocess.run(["xdotool", "windowactivate", "--sync", window, "mousemove", "--window", window, "300",
                            "200", "click", "1"], check=False)
        # The second start hands the comparison to the first and ends.
        subprocess.run([executable, left, right], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)
        if not wait_for_windows(app.pid, 2, 60):
            sys.exit("The comparison window did not show")
        return quiet_minute([app.pid], args.seconds, args.settle, args.moves, mover(repo) if args.moves else None)
    finally:
        stop(app)
        shutil.rmtree(home, ignore_errors=True)


def peers(args, repo, left, right):
    """gitg on the repository and Meld on the two files, side by side."""
    home = tempfile.mkdtemp(prefix="idle-peers-")
    env = private_environment(home)
    # gitg writes its settings into the repository's configuration: give it a
    # clone of its own (hard links, so the objects cost nothing).
    clone = os.path.join(home, "repo")
    subprocess.run(["git", "clone", "-q", "--local", repo, clone], check=True)
    started = []
    try:
        for command in (["gitg", clone], ["meld", left, right]):
            started.append(subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                            start_new_session=True))
            if not wait_for_windows(started[-1].pid, 1, 60):
                sys.exit(f"{command[0]} showed no window")
        return quiet_minute([process.pid for process in started], args.seconds, args.settle)
    finally:
        for process in started:
            stop(process)
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="the folder of the Vantry executable and its services")
    parser.add_argument("--repo", default=os.environ.get("VANTRY_BENCH_REPO"),
                        help="a repository to open in place of the generated one; only read, never written")
    parser.add_argument("--commits", type=int, default=5000)
    parser.add_argument("--lines", type=int, default=100000)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=120, help="the longest wait for quiet before measuring")
    parser.add_argument("--threads", action="store_true", help="list every thread that woke")
    parser.add_argument("--select", action="store_true",
                        help="click the third commit of the history before the comparison opens")
    parser.add_argument("--moves", type=int, default=0,
                        help="move a branch of a clone of the repository this many times during the minute")
    parser.add_argument("--peers", action="store_true",
                        help="then measure gitg on the repository and Meld on the files the same way")
    args = parser.parse_args()

    inputs = os.path.join(os.environ.get("VANTRY_BENCH_CACHE", os.path.expanduser("~/.cache/vantry-bench")),
                          "idle")
    os.makedirs(inputs, exist_ok=True)
    repo = os.path.abspath(args.repo) if args.repo else repository(inputs, args.commits)
    left, right = comparison(inputs, args.lines)

    shown = f"{os.path.basename(repo)} and a {args.lines}-line comparison open"
    if args.moves:
        shown += f", a branch moved {args.moves} times"
    report(f"Vantry over {args.seconds:.0f} s idle, {shown}", vantry(args, repo, left, right), args.seconds,
           args.threads)
    if args.peers:
        report(f"gitg and Meld over {args.seconds:.0f} s idle, {shown}", peers(args, repo, left, right),
               args.seconds, args.threads)


if __name__ == "__main__":
    main()
