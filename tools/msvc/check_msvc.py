#!/usr/bin/env python3
"""Compiles the plug-in's sources as Microsoft's compiler would: clang-cl in
Microsoft mode against Microsoft's standard library, the Universal CRT's
headers, Wine's Windows API headers, the compiler-support headers of
tools/msvc/include and the SDK stand-ins' headers.

Faithful to the real compiler in two more ways than clang-cl is by itself:
- the macros clang-cl predefines and Microsoft's compiler does not
  (__clang__, __GNUC__-like ones, __x86_64__, __SSE2__, ...) are hidden from
  the plug-in's own files: every system header is reached through a shim
  that puts them back around it;
- GCC-only syntax in the plug-in's files is an error: GNU extensions by the
  compiler's own warnings (made errors), GCC-only keywords and builtins
  (__attribute__, __builtin_*, __int128, ...) by a scan of the sources.

Exit status 0 when every file compiles without a diagnostic."""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# What Microsoft's compiler predefines for x64 with /std:c++20 /EHsc /MD
# (and the C++ feature-test macros, which it defines as well).
MICROSOFT_MACROS = {
    "_MSC_VER", "_MSC_FULL_VER", "_MSC_BUILD", "_MSC_EXTENSIONS", "_MSVC_LANG", "_MSVC_TRADITIONAL",
    "_WIN32", "_WIN64", "_M_X64", "_M_AMD64", "_CPPRTTI", "_CPPUNWIND", "_MT", "_DLL",
    "_NATIVE_WCHAR_T_DEFINED", "_WCHAR_T_DEFINED", "_INTEGRAL_MAX_BITS", "_ISO_VOLATILE",
    "_M_FP_PRECISE", "__BOOL_DEFINED", "__cplusplus", "__STDC_HOSTED__", "__STDCPP_THREADS__",
    "__STDCPP_DEFAULT_NEW_ALIGNMENT__", "__STDC_NO_THREADS__", "_MSVC_EXECUTION_CHARACTER_SET",
    "__STDC_UTF_16__", "__STDC_UTF_32__", "__STDC_IEC_559__",
}

# Sizes and limits of types, which clang's own <stdint.h> and <limits.h>
# (found before the C runtime's) expand in the plug-in's code: data, not a
# compiler's identity, so they stay.
LIMITS = re.compile(r"__(U?INT\w*|SIZE_\w+|PTRDIFF_\w+|WCHAR_\w+|WINT_\w+|SCHAR_\w+|SHRT_\w+|LONG_\w+|"
                    r"SIG_ATOMIC_\w+|FLT_\w+|DBL_\w+|LDBL_\w+|CHAR_BIT__|CHAR16_TYPE__|CHAR32_TYPE__|"
                    r"BOOL_WIDTH__|BITINT_MAXWIDTH__|DECIMAL_DIG__|BIGGEST_ALIGNMENT__)$")

# Keywords and builtins only GCC and Clang know.
GCC_ONLY = re.compile(
    r"\b(__attribute__|__builtin_\w+|__int128\w*|__typeof__|__typeof|typeof|__extension__|__asm__|"
    r"__label__|__restrict__|__inline__|__alignof__|__auto_type|__thread)\b")


def find_clang_cl():
    for candidate in ("/usr/lib/llvm-16/bin/clang-cl", shutil.which("clang-cl-16") or ""):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    sys.exit("check_msvc: clang-cl 16 not found (Debian: clang-tools-16)")


def strip_comments_and_strings(text):
    """The source with comments, string and character literals blanked (lines kept)."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                         re.S)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def gcc_only_uses(preprocessed, own):
    """GCC-only words in the lines of `preprocessed` that come from a file `own`
    accepts and that its own text holds (not an expansion of a system header's macro)."""
    found = []
    texts = {}

    def written(path, number, word):
        if path not in texts:
            with open(path, encoding="utf-8", errors="replace") as f:
                texts[path] = strip_comments_and_strings(f.read()).split("\n")
        lines = texts[path]
        return 0 < number <= len(lines) and re.search(r"\b" + re.escape(word) + r"\b", lines[number - 1])

    current, number = "", 0
    for line in preprocessed.split("\n"):
        marker = re.match(r'\s*#\s*(?:line\s+)?(\d+)\s+"(.*)"', line)
        if marker:
            number, current = int(marker.group(1)), marker.group(2).replace("\\\\", "/")
            continue
        line = strip_comments_and_strings(line)
        if own(current):
            for match in GCC_ONLY.finditer(line):
                if not written(current, number, match.group(1)):
                    continue
                found.append(f"{current}({number}): error: GCC-only '{match.group(1)}' "
                             "(Microsoft's compiler has no such thing)")
        number += 1
    return found


class Setup:
    def __init__(self, root, shared, work):
        self.clang_cl = find_clang_cl()
        msvc = os.path.join(shared, "msvc")
        for sub in ("stl/inc", "ucrt/include"):
            if not os.path.isdir(os.path.join(msvc, sub)):
                sys.exit(f"check_msvc: {os.path.join(msvc, sub)} is missing")
        wine = "/usr/include/wine/wine/windows"
        if not os.path.isfile(os.path.join(wine, "windows.h")):
            sys.exit("check_msvc: Wine's Windows headers not found (Debian: libwine-dev)")
        resource = subprocess.run([self.clang_cl, "/clang:-print-resource-dir"], capture_output=True,
                                  text=True, check=True).stdout.strip()
        self.system = [os.path.join(HERE, "include"), os.path.join(msvc, "stl/inc"),
                       os.path.join(msvc, "ucrt/include"), wine]
        self.flags = ["/nologo", "/std:c++20", "/permissive-", "/EHsc", "/MD", "/W4", "/WX", "/fp:precise",
                      "-fms-compatibility-version=19.39",
                      # GNU extensions are errors in the plug-in's files (system headers are exempt).
                      "/clang:-Werror=gnu", "/clang:-Werror=vla-extension", "/clang:-Werror=vla",
                      "/DWINE_UNICODE_NATIVE", "/DWIN32_LEAN_AND_MEAN", "/DNOMINMAX", "/D_WIN32_WINNT=0x0A00"]
        self.user = [os.path.join(root, "src"), os.path.join(root, "platform/arx/include"),
                     os.path.join(root, "platform/atil/include"), os.path.join(root, "platform/lti/include")]
        self.shims = os.path.join(work, "shims")
        self._make_shims(self.system + [os.path.join(resource, "include")])

    def _predefined(self):
        with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as empty:
            name = empty.name
        try:
            out = subprocess.run([self.clang_cl] + self.flags + ["/E", "/clang:-dM", "--", name],
                                 capture_output=True, text=True, check=True).stdout
        finally:
            os.unlink(name)
        macros = {}
        for line in out.splitlines():
            m = re.match(r"#define (\w+)(?: (.*))?$", line)
            if m:
                macros[m.group(1)] = m.group(2) or ""
        return macros

    def _make_shims(self, folders):
        if os.path.isdir(self.shims):
            shutil.rmtree(self.shims)
        os.makedirs(self.shims)
        hidden = {k: v for k, v in self._predefined().items()
                  if k not in MICROSOFT_MACROS and not k.startswith("__cpp_") and not LIMITS.match(k)}
        with open(os.path.join(self.shims, "veltrane_hide_clang.h"), "w") as f:
            f.write("// clang-cl's own predefined macros, hidden from the plug-in's files.\n")
            f.writelines(f"#undef {k}\n" for k in sorted(hidden))
        with open(os.path.join(self.shims, "veltrane_restore_clang.h"), "w") as f:
            f.write("// clang-cl's own predefined macros, for the system headers.\n")
            f.writelines(f"#define {k} {v}\n" for k, v in sorted(hidden.items()))
        names = set()
        for folder in folders:
            for base, _, files in os.walk(folder):
                for file in files:
                    names.add(os.path.relpath(os.path.join(base, file), folder))
        for name in names:
            path = os.path.join(self.shims, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(f"""#ifndef VELTRANE_IN_SYSTEM_HEADER
#define VELTRANE_IN_SYSTEM_HEADER
#include <veltrane_restore_clang.h>
#include_next <{name}>
#include <veltrane_hide_clang.h>
#undef VELTRANE_IN_SYSTEM_HEADER
#else
#include_next <{name}>
#endif
""")

    def command(self, source):
        args = [self.clang_cl, "/Zs"] + self.flags
        for d in self.user:
            args += ["/I", d]
        args += ["/clang:-isystem" + self.shims]
        for d in self.system:
            args += ["/imsvc", d]
        args += ["/FIveltrane_hide_clang.h", "--", source]
        return args

    def compile(self, source):
        """The compile's exit status and diagnostics, and the source as preprocessed."""
        result = subprocess.run(self.command(source), capture_output=True, text=True)
        command = self.command(source)
        command[1] = "/E"
        preprocessed = subprocess.run(command, capture_output=True, text=True).stdout
        return result.returncode, (result.stdout + result.stderr).strip(), preprocessed


def plugin_sources(root):
    files = []
    for base, _, names in os.walk(os.path.join(root, "src")):
        files += [os.path.join(base, n) for n in names if n.endswith(".cpp")]
    # The SDK's entry-point support, linked into the plug-in.
    files.append(os.path.join(root, "platform/arx/src/api_version.cpp"))
    return sorted(files)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.normpath(os.path.join(HERE, "../..")))
    parser.add_argument("--shared", help="the folder holding msvc/ (default: ../shared beside the root)")
    parser.add_argument("--work", help="folder for generated headers (default: ROOT/build-msvc)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("files", nargs="*", help="sources to check instead of the plug-in's")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    shared = os.path.abspath(args.shared or os.path.join(root, "..", "shared"))
    work = os.path.abspath(args.work or os.path.join(root, "build-msvc"))
    setup = Setup(root, shared, work)

    sources = [os.path.abspath(f) for f in args.files] or plugin_sources(root)
    # GCC-only words are looked for in what the preprocessor keeps of the
    # plug-in's own files (or of the files given).
    own_folder = os.path.join(root, "src") + "/"
    given = set(sources)

    def own(path):
        path = os.path.abspath(path) if path else ""
        return path.startswith(own_folder) or path in given

    problems = []
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for source, (code, output, preprocessed) in zip(sources, pool.map(setup.compile, sources)):
            found = sorted(set(gcc_only_uses(preprocessed, own)))
            if code != 0 or output or found:
                failed += 1
                problems.append(f"== {os.path.relpath(source, root)}\n" +
                                "\n".join(found + ([output or f"exit status {code}"] if code != 0 or output else [])))
    for problem in problems:
        print(problem)
    print(f"check_msvc: {len(sources)} files compiled as Microsoft's compiler would; {failed} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
