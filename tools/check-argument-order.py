#!/usr/bin/env python3
"""Finds calls whose result depends on the order in which the compiler evaluates arguments.

The shape looked for: one argument holds a call that is handed the address of a variable
(`&x`), and a sibling argument of the same call reads that variable:

    Answer(xcb_intern_atom_reply(c, cookie, &error), error)

C++ leaves the order of the two arguments to the compiler: g++ reads `error` before the
inner call has written it, clang after. Any part of the variable counts (`&s.a` beside
`s.a` or `s`, `&s` beside `s.a`). Comments, string and character literals and the bodies
of lambdas (braces) are not looked at.

    tools/check-argument-order.py [FOLDER...]     checks the C++ files below the folders
                                                  (default: the repository), prints
                                                  file:line for each hit, exits 1 on any
    tools/check-argument-order.py --self-test     checks the checker on its own table
"""
import os
import re
import sys

SUFFIXES = (".cpp", ".cc", ".cxx", ".h", ".hpp")
SKIPPED_DIRS = {"build", ".git", ".cache", "node_modules"}

TOKEN = re.compile(
    r"""
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)"
              |(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"
              |(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<number>\d[\w.']*)
  | (?P<op>->|::|&&|\|\||[-+*/%=!<>]=|<<|>>|\S)
    """,
    re.VERBOSE | re.DOTALL,
)

KEYWORDS = {
    "if", "while", "for", "switch", "return", "sizeof", "alignof", "decltype", "catch",
    "static_assert", "noexcept", "throw", "new", "delete", "case", "operator", "co_return",
    "co_await", "co_yield", "requires", "typeid", "defined", "__attribute__", "alignas",
}


def tokens(text):
    """(kind, text, line) for each token that matters."""
    line = 1
    out = []
    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            pos += 1
            continue
        kind = m.lastgroup if m.lastgroup != "delim" else "string"
        if kind not in ("ws", "comment"):
            out.append((kind, m.group(0), line))
        line += m.group(0).count("\n")
        pos = m.end()
    return out


def matching(toks, i):
    """Index of the bracket closing the one at i (or len(toks))."""
    opening = toks[i][1]
    closing = {"(": ")", "[": "]", "{": "}"}[opening]
    depth = 0
    for j in range(i, len(toks)):
        t = toks[j][1]
        if toks[j][0] != "op":
            continue
        if t == opening:
            depth += 1
        elif t == closing:
            depth -= 1
            if depth == 0:
                return j
    return len(toks)


def split_arguments(toks, start, end):
    """The top-level arguments between the brackets at start and end: lists of indexes."""
    args = [[]]
    i = start + 1
    while i < end:
        t = toks[i][1]
        if toks[i][0] == "op" and t in "([{":
            j = matching(toks, i)
            args[-1].extend(range(i, min(j, end) + 1))
            i = j + 1
            continue
        if toks[i][0] == "op" and t == ",":
            args.append([])
        else:
            args[-1].append(i)
        i += 1
    return [a for a in args if a]


def path_at(toks, i):
    """The variable path starting at token i (`s`, `s.a`, `p->b`) and the index after it."""
    parts = [toks[i][1]]
    j = i + 1
    while j + 1 < len(toks) and toks[j][1] in (".", "->") and toks[j + 1][0] == "ident":
        parts.append(toks[j + 1][1])
        j += 2
    return parts, j


CASTS = {"static_cast", "reinterpret_cast", "const_cast", "dynamic_cast"}


def template_start(toks, i):
    """Index of the `<` that the `>` at i closes (or -1)."""
    depth = 0
    for j in range(i, -1, -1):
        t = toks[j][1]
        if t == ">":
            depth += 1
        elif t == ">>":
            depth += 2
        elif t == "<":
            depth -= 1
            if depth == 0:
                return j
        elif t in (";", "{", "}"):
            break
    return -1


def is_cast_open(toks, i):
    """True when the parenthesis at i holds the operand of a named cast."""
    if i == 0 or toks[i - 1][1] != ">":
        return False
    j = template_start(toks, i - 1)
    return j > 0 and toks[j - 1][1] in CASTS


def is_call_open(toks, i):
    """True when the parenthesis at i opens the argument list of a call."""
    if i == 0 or toks[i][1] != "(":
        return False
    before = toks[i - 1]
    if before[0] == "ident":
        return before[1] not in KEYWORDS and before[1] not in CASTS
    if before[1] == ">":
        return not is_cast_open(toks, i)
    return before[1] in (")", "]")


def address_taken(toks, a):
    """The path of an argument that is `&path`, maybe inside a named cast; else None."""
    first, last = a[0], a[-1]
    if toks[first][1] in CASTS and first + 1 <= last and toks[first + 1][1] == "<":
        j = first + 1
        depth = 0
        while j <= last:
            t = toks[j][1]
            depth += 1 if t == "<" else -2 if t == ">>" else -1 if t == ">" else 0
            if depth <= 0:
                break
            j += 1
        if j + 1 > last or toks[j + 1][1] != "(" or matching(toks, j + 1) != last:
            return None
        first, last = j + 2, last - 1
    if first < last and toks[first][1] == "&" and toks[first + 1][0] == "ident":
        path, after = path_at(toks, first + 1)
        if after == last + 1:
            return path
    return None


def written(toks, arg):
    """Paths handed by address to calls nested inside one argument (not inside braces:
    lambda bodies and blocks run later, not while the arguments are taken)."""
    braces = [(i, matching(toks, i)) for i in arg if toks[i][1] == "{"]
    found = []
    inside = set(arg)
    for i in arg:
        if toks[i][1] != "(" or not is_call_open(toks, i) or any(b < i < e for b, e in braces):
            continue
        for a in split_arguments(toks, i, matching(toks, i)):
            if a[-1] in inside:
                path = address_taken(toks, a)
                if path:
                    found.append(path)
    return found


UNEVALUATED = {"sizeof", "alignof", "decltype", "noexcept", "typeid"}


def reads(toks, arg):
    """Paths read in one argument: identifiers not behind `&`, `.`, `->` or `::`, and
    not inside an operand that is never evaluated (sizeof)."""
    found = []
    skip_to = -1
    for i in arg:
        if i <= skip_to:
            continue
        if toks[i][1] in UNEVALUATED:
            nxt = i + 1
            if nxt < len(toks) and toks[nxt][1] == "(":
                skip_to = matching(toks, nxt)
            else:
                _, after = path_at(toks, nxt) if nxt < len(toks) and toks[nxt][0] == "ident" else ([], nxt)
                skip_to = after - 1
            continue
        if toks[i][0] != "ident":
            continue
        prev = toks[i - 1][1] if i > 0 else ""
        if prev in (".", "->", "::", "&"):
            continue
        nxt = toks[i + 1][1] if i + 1 < len(toks) else ""
        if nxt == "(" or nxt == "::":
            continue
        path, _ = path_at(toks, i)
        found.append(path)
    return found


def overlaps(a, b):
    n = min(len(a), len(b))
    return a[:n] == b[:n]


def check_text(text):
    """Line numbers of the calls that show the shape."""
    toks = tokens(text)
    hits = []
    for i, (kind, t, line) in enumerate(toks):
        if kind != "op" or t != "(" or not is_call_open(toks, i):
            continue
        args = split_arguments(toks, i, matching(toks, i))
        if len(args) < 2:
            continue
        writes = [written(toks, a) for a in args]
        if not any(writes):
            continue
        readings = [reads(toks, a) for a in args]
        for w, paths in enumerate(writes):
            if any(overlaps(p, r) for p in paths for k, rs in enumerate(readings) if k != w for r in rs):
                hits.append(toks[args[w][0]][2])
                break
    return hits


def check_tree(folders):
    count = 0
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS)
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for line in check_text(text):
                    print(f"{os.path.relpath(path)}:{line}: an argument is written by a call in a sibling argument")
                    count += 1
    return count


SELF_TESTS = [
    # (source, flagged)
    ("Answer(xcb_reply(c, q, &error), error);", True),
    ("Answer(\n  xcb_reply(c, q, &error),\n  error);", True),
    ("f(g(&s.a), s.a);", True),
    ("f(g(&s), s.a);", True),
    ("f(g(&s.a), s);", True),
    ("f(error, g(&error));", True),
    ("f(h(1, g(&x)), x + 1);", True),
    ("f(g(&p->n), p->n);", True),
    ("f(g(&s.a), s.b);", False),
    ("auto* r = g(&error); Answer(r, error);", False),
    ("f(&x, x);", False),
    ("f(g(&x), y.x);", False),
    ("f(g(a & x), x);", False),
    ("f(g(&x), obj->x);", False),
    ("Run([&] { g(&x); }, x);", False),
    ('f(g("&x"), x); // f(g(&x), x)', False),
    ("if (g(&x) && x) {}", False),
    ("f(g(&x[0]), x);", False),
    ("f(g(reinterpret_cast<T*>(&x), &n), x);", True),
    ("f(g(fd, reinterpret_cast<sockaddr*>(&a), &len), a.b);", True),
    ("::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);", False),
    ("f(g(&a), sizeof(a));", False),
    ("Send(w, nm.hdr.id, reinterpret_cast<LPARAM>(&nm));", False),
    ("f(g<int>(&x), x);", True),
]


def self_test():
    failed = 0
    for source, flagged in SELF_TESTS:
        got = bool(check_text(source))
        if got != flagged:
            print(f"self-test: {source!r}: flagged {got}, expected {flagged}")
            failed += 1
    print(f"{len(SELF_TESTS) - failed} passed, {failed} failed")
    return failed


def main(argv):
    if argv[1:] == ["--self-test"]:
        return 1 if self_test() else 0
    here = os.path.dirname(os.path.abspath(__file__))
    folders = argv[1:] or [os.path.dirname(here)]
    hits = check_tree(folders)
    if hits:
        print(f"{hits} call(s) read an argument that a sibling argument's call writes: make the call first")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
