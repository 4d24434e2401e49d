#!/usr/bin/env python3
"""Fails when a document of the project points at something that is not there.

Checks every Markdown file git knows: each relative link and picture must
name a file or folder of the tree, and a #fragment a heading of that file (as
GitHub makes its anchors); each path in backquotes that starts with one of
the tree's own top-level folders (`engine/SizeLimit.h`, `scripts/web.sh`)
must exist. Build outputs (build/, build-web/) and installed paths are not
the tree's, so they are not checked, nor are what git ignores. scripts/check-format.sh runs it.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
CODE = re.compile(r"`([^`\n]+)`")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")


def tracked(pattern):
    out = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", pattern], cwd=ROOT,
                         capture_output=True, text=True, check=True).stdout
    return [f for f in out.splitlines() if os.path.exists(os.path.join(ROOT, f))]


def ignored(path):
    # What git ignores is made by runs (fuzz/artifacts/), not kept in the tree.
    return subprocess.run(["git", "check-ignore", "-q", path], cwd=ROOT).returncode == 0


def slug(heading):
    # GitHub's anchors: lower case, markup and punctuation dropped, spaces
    # to hyphens; letters of any script stay.
    text = re.sub(r"`|\*|_(?=\S)|(?<=\S)_", "", heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        found = set()
        fenced = False
        with open(path, encoding="utf-8") as f:
            for line in f:
                if FENCE.match(line):
                    fenced = not fenced
                    continue
                m = None if fenced else HEADING.match(line)
                if m:
                    base = slug(m.group(1))
                    name, n = base, 1
                    while name in found:
                        name = f"{base}-{n}"
                        n += 1
                    found.add(name)
        cache[path] = found
    return cache[path]


def main():
    top = {p.split("/")[0] for p in tracked("*") if "/" in p}
    problems = []
    for doc in tracked("*.md"):
        here = os.path.dirname(os.path.join(ROOT, doc))
        fenced = False
        with open(os.path.join(ROOT, doc), encoding="utf-8") as f:
            lines = f.read().split("\n")
        for number, line in enumerate(lines, 1):
            if FENCE.match(line):
                fenced = not fenced
                continue
            if fenced:
                continue
            for target in LINK.findall(line):
                if re.match(r"[a-z][a-z0-9+.-]*:", target):
                    continue  # an address of the web, mail
                path, _, fragment = target.partition("#")
                full = os.path.normpath(os.path.join(here, path)) if path else os.path.join(ROOT, doc)
                if not os.path.exists(full):
                    problems.append(f"{doc}:{number}: no such file: {target}")
                elif fragment and full.endswith(".md") and fragment not in anchors(full):
                    problems.append(f"{doc}:{number}: no heading for #{fragment} in {os.path.relpath(full, ROOT)}")
            for code in CODE.findall(line):
                word = code.strip()
                if " " in word or not re.match(r"^[\w.-]+/[\w./-]*$", word) or word.split("/")[0] not in top:
                    continue
                if not os.path.exists(os.path.join(ROOT, word)) and not ignored(word):
                    problems.append(f"{doc}:{number}: no such path: {word}")
    if problems:
        print("documents that point at nothing:", file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        return 1
    print(f"links: every link and path of {len(tracked('*.md'))} documents resolves")
    return 0


if __name__ == "__main__":
    sys.exit(main())
