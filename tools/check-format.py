#!/usr/bin/env python3
"""Lists the C and C++ files that clang-format would change.

The code follows the repository's .clang-format. The check asks clang-format itself
(`--dry-run --Werror`), so the rule is the file, not a copy of it here.

    tools/check-format.py [FOLDER]     checks the sources below FOLDER (default: the
                                       repository) against its .clang-format, prints each
                                       file that is not formatted, exits 1 on any
    tools/check-format.py --self-test  checks the checker on a small tree of its own

The files are those git tracks, with the new ones it does not ignore, where FOLDER is a
checkout; elsewhere every source file below it, build folders left out. CLANG_FORMAT
names another clang-format. To format a file: clang-format -i FILE.
"""
import os
import shutil
from concurrent.futures import ThreadPoolExecutor
import subprocess
import sys
import tempfile

SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hpp", ".inc")
SKIPPED_DIRS = {".git", ".cache", "node_modules"}
BATCH = 64


def clang_format():
    return os.environ.get("CLANG_FORMAT", "clang-format")


def sources(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                             check=True, capture_output=True).stdout
        names = [n for n in out.decode("utf-8").split("\0") if n]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for top, dirs, files in os.walk(root):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build"))
            names += [os.path.relpath(os.path.join(top, f), root) for f in files]
    return sorted(n for n in names if n.endswith(SUFFIXES) and os.path.isfile(os.path.join(root, n)))


def unformatted(root):
    """The files below root that clang-format would change, or None when it cannot run."""
    names = sources(root)

    def run(batch):
        try:
            return batch, subprocess.run([clang_format(), "--dry-run", "--Werror", "-ferror-limit=1"] + batch,
                                         cwd=root, capture_output=True, text=True)
        except OSError as e:
            print(f"check-format: cannot run {clang_format()}: {e}", file=sys.stderr)
            return batch, None

    batches = [names[i:i + BATCH] for i in range(0, len(names), BATCH)]
    found = []
    with ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        for batch, done in pool.map(run, batches):
            if done is None:
                return None
            if done.returncode == 0:
                continue
            # clang-format names each file it would change in a warning of its own.
            named = {line.split(":", 1)[0] for line in done.stderr.splitlines() if ": error: code should be" in line}
            if not named:
                print(done.stderr, file=sys.stderr)
                return None
            found += [n for n in batch if n in named]
    return found


def check(root):
    found = unformatted(root)
    if found is None:
        return 2
    for name in found:
        print(f"{name}: not formatted (clang-format -i {name})")
    if found:
        version = subprocess.run([clang_format(), "--version"], capture_output=True, text=True).stdout.strip()
        print(f"check-format: {len(found)} file(s) differ from what {version} makes of them")
        return 1
    print(f"check-format: every C and C++ file follows .clang-format")
    return 0


def self_test():
    with tempfile.TemporaryDirectory() as root:
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".clang-format"), root)
        os.makedirs(os.path.join(root, "lib"))
        os.makedirs(os.path.join(root, "build", "gen"))
        files = {
            "lib/Good.cpp": "int Twice(int n)\n{\n    return 2 * n;\n}\n",
            "lib/Bad.cpp": "int Twice(int n) {\n  return 2*n;\n}\n",
            "lib/Bad.h": "#pragma once\nint  Twice(int n);\n",
            "lib/Notes.txt": "int  not(code) ;\n",
            "build/gen/Made.cpp": "int  Made() { return 1 ; }\n",
        }
        for name, text in files.items():
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        found = unformatted(root)
        expected = ["lib/Bad.cpp", "lib/Bad.h"]
        if found != expected:
            print(f"check-format self-test: found {found}, expected {expected}")
            return 1
    print("check-format self-test: the unformatted files, and only they, were listed")
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    sys.exit(check(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")))
