#!/usr/bin/env python3
"""Writes the peer runs' inputs into a folder, the same on every machine.

compare-left-N.cpp / compare-right-N.cpp: N lines of C++-like code and the
same with one line in 50 rewritten and a block of lines moved now and then.
merge-base.cpp / merge-ours.cpp / merge-theirs.cpp: a 50,000-line text and
two edits of it that conflict in 200 places, each side also changing lines
apart from the conflicts; merge-repo/ is a repository stopped in the merge
of the two, with merge.cpp in conflict.
"""
import os
import random
import shutil
import subprocess
import sys

WORDS = ["int", "value", "return", "if", "else", "for", "const", "auto", "index", "count", "buffer",
         "size", "name", "result", "node", "{", "}", "(", ")", ";", "=", "+", "==", "while",
         "std::vector<int>", "// note", "\"text\"", "42", "0x1f"]


def generated(lines, seed):
    rng = random.Random(seed)
    out = []
    for _ in range(lines):
        words = [WORDS[rng.randrange(len(WORDS))] for _ in range(1 + rng.randrange(8))]
        out.append(" " * (2 * rng.randrange(4)) + " ".join(words) + "\n")
    return out


def edited(lines, every, seed):
    rng = random.Random(seed)
    out = list(lines)
    for i in range(every // 2, len(out), every):
        out[i] = out[i].rstrip("\n") + " " + WORDS[rng.randrange(len(WORDS))] + " edited\n"
    # A block of 20 lines moves 200 lines down once every 10,000 lines.
    for start in range(5000, len(out) - 300, 10000):
        block = out[start:start + 20]
        del out[start:start + 20]
        out[start + 200:start + 200] = block
    return out


def write(path, lines):
    if os.path.exists(path):
        return
    with open(path + ".part", "w", encoding="utf-8") as f:
        f.writelines(lines)
    os.replace(path + ".part", path)


def conflicting(lines, conflicts, seed):
    base = generated(lines, seed)
    spacing = max(lines // conflicts, 8)
    ours, theirs = [], []
    for i, text in enumerate(base):
        offset = i % spacing
        conflicted = offset == spacing // 2 and i // spacing < conflicts
        ours.append("ours " + text if conflicted else "changed " + text if offset == spacing // 4 else text)
        theirs.append("theirs " + text if conflicted else text)
        if offset == spacing * 3 // 4:
            theirs.append("inserted line\n")
    return base, ours, theirs


def git(repo, *args, check=True):
    env = dict(os.environ, GIT_AUTHOR_DATE="1600000000 +0000", GIT_COMMITTER_DATE="1600000000 +0000")
    subprocess.run(["git", "-c", "user.name=Peers", "-c", "user.email=peers@example.com",
                    "-c", "init.defaultBranch=main", "-c", "commit.gpgsign=false", *args],
                   cwd=repo, env=env, check=check, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def merge_repository(folder, base, ours, theirs):
    repo = os.path.join(folder, "merge-repo")
    if os.path.exists(os.path.join(repo, ".git", "MERGE_HEAD")):
        return
    shutil.rmtree(repo, ignore_errors=True)
    os.makedirs(repo)
    path = os.path.join(repo, "merge.cpp")

    def commit(lines, message):
        with open(path, "w", encoding="utf-8") as f:
            f.writelines(lines)
        git(repo, "add", "merge.cpp")
        git(repo, "commit", "-q", "-m", message)

    git(repo, "init", "-q")
    commit(base, "base")
    git(repo, "checkout", "-q", "-b", "theirs")
    commit(theirs, "theirs")
    git(repo, "checkout", "-q", "main")
    commit(ours, "ours")
    # Stops in the conflict, which is what is wanted.
    git(repo, "merge", "-q", "theirs", check=False)


def main():
    folder = sys.argv[1]
    sizes = [int(s) for s in sys.argv[2].split(",")] if len(sys.argv) > 2 else [10000, 100000, 1000000]
    os.makedirs(folder, exist_ok=True)
    for n in sizes:
        left = generated(n, 104)
        write(os.path.join(folder, f"compare-left-{n}.cpp"), left)
        write(os.path.join(folder, f"compare-right-{n}.cpp"), edited(left, 50, 105))
    base, ours, theirs = conflicting(50000, 200, 151)
    for name, lines in (("base", base), ("ours", ours), ("theirs", theirs)):
        write(os.path.join(folder, f"merge-{name}.cpp"), lines)
    merge_repository(folder, base, ours, theirs)


if __name__ == "__main__":
    main()
