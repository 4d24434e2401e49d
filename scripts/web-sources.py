#!/usr/bin/env python3
"""Writes a deb-src list for the Debian archives the system's apt reads from.

The web build fetches the C libraries' Debian sources with apt-get source
through a list and a state folder of its own, so the system's apt
configuration stays as it is. Each "deb" entry of /etc/apt/sources.list and
/etc/apt/sources.list.d/*.list and *.sources gives the same archive as
"deb-src"; entries that are disabled (Enabled: no) are left out.
"""
import glob
import sys


def one_line_entries(path):
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.split("#", 1)[0].strip()
        if not line.startswith("deb "):
            continue
        yield "deb-src" + line[3:]


def deb822_entries(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    for stanza in text.split("\n\n"):
        fields = {}
        key = None
        for line in stanza.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t" and key:
                fields[key] += "\n" + line.strip()
                continue
            key, _, value = line.partition(":")
            key = key.strip().lower()
            fields[key] = value.strip()
        if "deb" not in fields.get("types", "").split():
            continue
        if fields.get("enabled", "yes").lower() == "no":
            continue
        options = []
        if "signed-by" in fields and "\n" not in fields["signed-by"]:
            options.append("signed-by=" + fields["signed-by"])
        opts = " [" + " ".join(options) + "]" if options else ""
        for uri in fields.get("uris", "").split():
            for suite in fields.get("suites", "").split():
                yield f"deb-src{opts} {uri} {suite} {fields.get('components', 'main')}"


def main():
    entries = []
    for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        try:
            entries += one_line_entries(path)
        except FileNotFoundError:
            pass
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        entries += deb822_entries(path)
    # Only Debian's own archives: the sources are Debian's packages.
    entries = [e for e in entries if "debian" in e.split("]")[-1]]
    if not entries:
        sys.exit("no Debian archive in the system's apt sources")
    sys.stdout.write("".join(e + "\n" for e in dict.fromkeys(entries)))


main()
