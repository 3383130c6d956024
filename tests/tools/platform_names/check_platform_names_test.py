#!/usr/bin/env python3
"""The platform-names check: each kind of fault in a plug-in source is
reported, and sources that use only documented names pass."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "../../../tools/platform_names/check_platform_names.py")

STAND_IN = {
    "dbmain.h": """#pragma once
#include "acadstrc.h"
class AcDbDatabase {
 public:
  Acad::ErrorStatus close();
  void hostOnlyReset();  // the stand-in's own
};
namespace arx_host {
void resetEverything();
}
""",
    "acadstrc.h": """#pragma once
namespace Acad {
enum ErrorStatus { eOk = 0, eWasErased = 80 };
}
""",
    "hooks/internal.h": "#pragma once\nint internalCounter();\n",
}
DOCUMENTED = "dbmain.h: AcDbDatabase AcDbDatabase::close\nacadstrc.h: Acad Acad::ErrorStatus Acad::eOk\n"

CASES = [
    ("DocumentedNamesWithTheirHeaders",
     '#include "dbmain.h"\n#include "acadstrc.h"\nbool ok(AcDbDatabase& d) { return d.close() == Acad::eOk; }\n',
     []),
    ("AStandInOnlyMember",
     '#include "dbmain.h"\nvoid f(AcDbDatabase& d) { d.hostOnlyReset(); }\n',
     ["uses hostOnlyReset, which the platforms do not document"]),
    ("AStandInOnlyNamespace",
     '#include "dbmain.h"\nvoid f() { arx_host::resetEverything(); }\n',
     ["uses arx_host, which the platforms do not document"]),
    ("AnUndocumentedEnumerator",
     '#include "acadstrc.h"\nint f() { return Acad::eWasErased; }\n',
     ["uses eWasErased, which the platforms do not document"]),
    ("ANameWithoutItsHeader",
     '#include "dbmain.h"\nint f() { return Acad::eOk; }\n',
     ["uses Acad without including acadstrc.h"]),
    ("AStandInInternalHeader",
     '#include "hooks/internal.h"\nint f() { return 0; }\n',
     ['includes "hooks/internal.h", which is no documented platform header']),
    ("APosixHeader",
     '#include <strings.h>\nint f() { return 0; }\n',
     ["includes <strings.h>, which is no documented platform header"]),
    ("AClassDeclaredAheadNeedsNoHeader",
     'class AcDbDatabase;\nvoid f(AcDbDatabase* d);\n',
     []),
    ("ALocalSharingAMemberName",
     'int f() { int hostOnlyReset = 1; return hostOnlyReset; }\n',
     []),
    ("NamesInCommentsAndStrings",
     '// arx_host::resetEverything() is not called\nconst char* s = "arx_host";\n',
     []),
]


class PlatformNames(unittest.TestCase):
    def run_check(self, source, documented=DOCUMENTED):
        with tempfile.TemporaryDirectory() as root:
            for name, text in STAND_IN.items():
                path = os.path.join(root, "stand-in", name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
            os.makedirs(os.path.join(root, "src"))
            with open(os.path.join(root, "src", "plugin.cpp"), "w") as f:
                f.write(source)
            with open(os.path.join(root, "documented.txt"), "w") as f:
                f.write(documented)
            result = subprocess.run([sys.executable, CHECK, "--list", os.path.join(root, "documented.txt"),
                                     "--src", os.path.join(root, "src"),
                                     "--stand-in", os.path.join(root, "stand-in")],
                                    capture_output=True, text=True)
            return result.returncode, result.stdout

    def test_cases(self):
        for name, source, expected in CASES:
            with self.subTest(name):
                status, out = self.run_check(source)
                self.assertEqual(status, 1 if expected else 0, out)
                for fault in expected:
                    self.assertIn(fault, out)

    def test_a_listed_name_the_stand_in_does_not_declare(self):
        status, out = self.run_check("int f();\n", DOCUMENTED + "dbmain.h: AcDbObject\n")
        self.assertEqual(status, 1)
        self.assertIn("the stand-in's dbmain.h does not declare AcDbObject", out)

    def test_a_listed_header_no_stand_in_provides(self):
        status, out = self.run_check("int f();\n", DOCUMENTED + "imgent.h: AcDbRasterImage\n")
        self.assertEqual(status, 1)
        self.assertIn("imgent.h is provided by no stand-in", out)


if __name__ == "__main__":
    unittest.main()
