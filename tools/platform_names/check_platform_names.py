#!/usr/bin/env python3
"""Checks that the plug-in's sources use the platforms only through their
documented interfaces.

For every file under the plug-in's source folder:
- each header it includes is one of its own, a C++ standard header, or a
  platform header named in the list of documented members;
- each name it uses that a platform stand-in's public headers declare is a
  documented name, not one of the stand-ins' own (test hooks, helpers);
- each documented top-level name it uses (a class, function, macro, type or
  namespace) has its documented header among those the file includes, itself
  or through the plug-in's own headers, so that it compiles against the real
  headers, which include each other differently.

The list of documented members: one line per header,
    header.h: Name Other Class::member Namespace::enumerator ...
A bare name is a top-level name declared by that header; Scope::name makes
`name` a documented member of a class, enumeration or namespace of that header.

Usage: check_platform_names.py --list FILE --src DIR --stand-in DIR [--stand-in DIR ...]
       [--exempt DIR] [--report]
Exit status 0 when the sources hold, 1 with one line per fault otherwise.
"""
import argparse
import collections
import os
import re
import subprocess
import sys

# Headers of the compiler and the C library the plug-in may include with a
# .h name (sigsetjmp: the POSIX build's jump out of a fault; Microsoft's
# compiler and runtime: structured exceptions, processor features, sharing
# modes).
COMPILER_HEADERS = {"immintrin.h", "emmintrin.h", "tmmintrin.h", "smmintrin.h", "cpuid.h",
                    "sanitizer/lsan_interface.h", "setjmp.h", "excpt.h", "intrin.h", "share.h"}

IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def read_list(path):
    headers = {}           # header -> set of top-level names
    top = collections.defaultdict(set)   # top-level name -> headers declaring it
    members = set()        # documented member names
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if ":" not in line.split()[0]:
                sys.exit(f"{path}:{number}: expected 'header.h: names'")
            header, names = line.split(":", 1)
            header = header.strip()
            headers.setdefault(header, set())
            for name in names.split():
                if "::" in name:
                    scope, member = name.rsplit("::", 1)
                    members.add(member)
                    # the scope's outermost name is a top-level name of the header
                    outer = scope.split("::")[0]
                    headers[header].add(outer)
                    top[outer].add(header)
                else:
                    headers[header].add(name)
                    top[name].add(header)
    return headers, top, members


def ctags(paths, extra_kinds=""):
    """(name, kind, scope, access, file, line) of every declaration in `paths`."""
    command = ["ctags", "-R", "--languages=C++", "--langmap=C++:+.h", "--kinds-C++=+pNx" + extra_kinds,
               "--fields=+aKsZn", "--extras=-F", "-f", "-"] + paths
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    tags = []
    for line in out.splitlines():
        if line.startswith("!_"):
            continue
        parts = line.split("\t")
        name, file = parts[0], parts[1]
        fields = {}
        kind = ""
        for part in parts[3:]:
            if ":" in part:
                key, value = part.split(":", 1)
                fields[key] = value
            else:
                kind = part
        # "scope:class:Outer::Inner": the innermost enclosing name
        scope = fields.get("scope", "").split(":", 1)[-1]
        tags.append((name, kind, scope, fields.get("access", ""), file, fields.get("line", "?")))
    return tags


def strip_code(text):
    """The text without comments, string and character literals."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                i = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""')
            else:
                out.append(c)
                i += 1
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            out.append('""')
        else:
            out.append(c)
            i += 1
    return "".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", required=True)
    parser.add_argument("--src", required=True)
    parser.add_argument("--stand-in", action="append", required=True, dest="stand_ins")
    parser.add_argument("--exempt", action="append", default=[],
                        help="a stand-in folder whose names need no documentation (no public reference exists)")
    parser.add_argument("--report", action="store_true", help="print every platform name the sources use")
    args = parser.parse_args()

    headers, top, members = read_list(args.list)

    declared = collections.defaultdict(list)  # name -> declarations in stand-in headers
    top_level = set()   # names declared at file scope (or enumerators of an enum there)
    tags = ctags(args.stand_ins)
    scope_of = {name: scope for name, kind, scope, *_ in tags if kind in ("enum", "class", "struct", "namespace")}
    # Names in a documented namespace may be used after a using directive.
    namespaces = {name for name, kind, scope, *_ in tags if kind == "namespace" and not scope and name in top}
    for tag in tags:
        name, kind, scope, access, file, line = tag
        if access == "private" or kind in ("parameter", "local"):
            continue
        declared[name].append(tag)
        # File scope, a documented namespace, or an enumeration at file scope.
        if (not scope or scope in namespaces
                or (kind == "enumerator" and scope in scope_of and not scope_of[scope])):
            top_level.add(name)
    exempt_names = {tag[0] for tag in ctags(args.exempt)} if args.exempt else set()
    own = {tag[0] for tag in ctags([args.src], "lz")}

    sources = []
    for root, _, files in os.walk(args.src):
        for f in files:
            if f.endswith((".h", ".cpp")):
                sources.append(os.path.join(root, f))
    sources.sort()

    includes = {}
    for path in sources:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        includes[path] = INCLUDE.findall(text)

    def own_header(name):
        candidate = os.path.join(args.src, name)
        return candidate if os.path.isfile(candidate) else None

    def documented_headers(path, seen=None):
        seen = seen if seen is not None else set()
        if path in seen:
            return set()
        seen.add(path)
        found = set()
        for _, name in includes.get(path, []):
            if name in headers:
                found.add(name)
            else:
                header = own_header(name)
                if header:
                    found |= documented_headers(header, seen)
        return found

    faults = []
    report = collections.defaultdict(set)

    # Each listed header exists in a stand-in and declares, itself or through
    # the stand-in headers it includes, every top-level name listed for it.
    declared_in = collections.defaultdict(set)  # stand-in header file -> names declared there
    for name, kind, scope, access, file, line in tags:
        declared_in[os.path.normpath(file)].add(name)

    def stand_in_file(name, relative_to=None):
        candidates = [os.path.join(os.path.dirname(relative_to), name)] if relative_to else []
        candidates += [os.path.join(root, name) for root in args.stand_ins]
        for candidate in candidates:
            if os.path.isfile(candidate):
                return os.path.normpath(candidate)
        return None

    def provided(file, seen):
        if file in seen:
            return set()
        seen.add(file)
        names = set(declared_in.get(file, ()))
        with open(file, encoding="utf-8") as f:
            for _, included in INCLUDE.findall(f.read()):
                found = stand_in_file(included, file)
                if found:
                    names |= provided(found, seen)
        return names

    for header, names in sorted(headers.items()):
        file = stand_in_file(header)
        if file is None:
            faults.append(f"{args.list}: {header} is provided by no stand-in")
            continue
        missing = sorted(names - provided(file, set()))
        if missing:
            faults.append(f"{args.list}: the stand-in's {header} does not declare {' '.join(missing)}")
    for path in sources:
        for bracket, name in includes[path]:
            if own_header(name) or name in headers or name in COMPILER_HEADERS:
                continue
            if any(os.path.isfile(os.path.join(root, name)) for root in args.exempt):
                continue
            if bracket == "<" and "." not in name:
                continue  # the C++ standard library
            closing = ">" if bracket == "<" else '"'
            faults.append(f"{path}: includes {bracket}{name}{closing}, which is no documented platform header")

        with open(path, encoding="utf-8") as f:
            code = strip_code(f.read())
        code = INCLUDE.sub("", code)
        reachable = documented_headers(path)
        # A class the file declares ahead needs no header there.
        declared_ahead = set(re.findall(r"^\s*(?:class|struct)\s+(\w+)\s*;", code, re.M))
        for line_number, line in enumerate(code.split("\n"), 1):
            for match in IDENTIFIER.finditer(line):
                name = match.group(0)
                if name not in declared or name in exempt_names:
                    continue
                # A member or a name inside a namespace is reached by qualifying
                # it or through an object; a bare use is a name of the plug-in's.
                before = line[:match.start()].rstrip()
                if name not in top_level and not before.endswith((".", "->", "::")):
                    continue
                if name in top_level and name in own and name not in top:
                    continue
                where = f"{path}:{line_number}"
                if name in top:
                    report[name].add(path)
                    if not (top[name] & reachable) and name not in own and name not in declared_ahead:
                        faults.append(f"{where}: uses {name} without including {' or '.join(sorted(top[name]))}")
                elif name in members:
                    report[name].add(path)
                elif name not in own:
                    decl = declared[name][0]
                    faults.append(f"{where}: uses {name}, which the platforms do not document "
                                  f"(a stand-in's own: {decl[4]}:{decl[5]})")

    if args.report:
        for name in sorted(report):
            print(f"{name}: {len(report[name])} files")
    for fault in sorted(set(faults)):
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
