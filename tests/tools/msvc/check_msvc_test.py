#!/usr/bin/env python3
"""The Microsoft-compiler check: each kind of fault that only Microsoft's
compiler and headers would show is reported, and a sound source passes.

usage: check_msvc_test.py CHECK [check options...]"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv[1]
CHECK_OPTIONS = sys.argv[2:]

CASES = [
    ("ASoundSource",
     '#include <windows.h>\n#include <delayimp.h>\n#include "lti_types.h"\n#include <memory>\n'
     'FARPROC WINAPI hook(unsigned, DelayLoadInfo*) { return nullptr; }\n'
     'extern "C" const PfnDliHook __pfnDliFailureHook2 = hook;\n'
     'bool wide(LTIDataType t) { return t == LTI_DATATYPE_UINT16; }\n'
     '#ifdef __x86_64__\n#error hidden from the plug-in: never seen here\n#endif\n',
     None),
    ("AGccOnlyBuiltin",
     'int bits(unsigned v) { return __builtin_popcount(v); }\n',
     "GCC-only '__builtin_popcount'"),
    ("AGccOnlyAttribute",
     '__attribute__((target("avx2"))) void wide() {}\n',
     "GCC-only '__attribute__'"),
    ("AStatementExpression",
     'int f() { return ({ 1; }); }\n',
     "statement expression"),
    ("ANonConstDelayLoadHook",
     '#include <windows.h>\n#include <delayimp.h>\n'
     'FARPROC WINAPI hook(unsigned, DelayLoadInfo*) { return nullptr; }\n'
     'PfnDliHook __pfnDliFailureHook2 = hook;\n',
     "__pfnDliFailureHook2"),
    ("ANamespacedDataType",
     '#include "lti_types.h"\n'
     'bool wide(LizardTech::LTIDataType t) { return t == LizardTech::LTI_DATATYPE_UINT16; }\n',
     "LTIDataType"),
    ("ADeprecatedSharedPtrAtomic",
     '#include <memory>\nstd::shared_ptr<int> take(std::shared_ptr<int>& p) { return std::atomic_load(&p); }\n',
     "deprecated"),
]


class CheckCatchesFaults(unittest.TestCase):
    pass


def make_case(source, expected):
    def test(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "case.cpp")
            with open(path, "w") as f:
                f.write(source)
            result = subprocess.run([sys.executable, CHECK] + CHECK_OPTIONS + ["--work", os.path.join(folder, "work"),
                                     "--jobs", "1", path], capture_output=True, text=True)
            output = result.stdout + result.stderr
            if expected is None:
                self.assertEqual(result.returncode, 0, output)
            else:
                self.assertNotEqual(result.returncode, 0, output)
                self.assertIn(expected, output)
    return test


for name, source, expected in CASES:
    setattr(CheckCatchesFaults, "test" + name, make_case(source, expected))

if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
