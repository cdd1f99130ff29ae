#!/usr/bin/env python3
"""The dead-function scan on a small tree: what it lists in each section and what it must
leave alone (calls on a forwarder's own line, mentions in comments and strings, overrides,
constructors, operators, the kept list)."""
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "scripts", "dead_functions.py")

FILES = {
    "src/a/Thing.h": """
#if 0
A quote left open ' must not cost the lines below their numbers.
#endif
namespace zv {
class CBase {
 public:
  virtual ~CBase() = default;
  virtual void paint(int) = 0;
};
class CInner {
 public:
  int relay() const;
};
class CThing : public CBase {
 public:
  CThing();
  // Nothing calls this one, but it is the one call of its namesake, which keeps the name.
  int relay() const { return inner.relay(); }
  CInner inner;
  int used() const;
  int onlyTests() const { return 1; }
  void neverDefined(int);
  void dead();
  int forwards() const { return helper(); }
  void paint(int) override;
  bool operator==(const CThing&) const = default;
};
int helper();
int oracle();
}  // namespace zv
""",
    "src/a/Thing.cpp": """
#include "a/Thing.h"
namespace zv {
CThing::CThing() {}
int CThing::used() const { return forwards(); }
void CThing::dead() {}
int CInner::relay() const { return 4; }
void CThing::paint(int) {}
// dead() and onlyTests() are named here, which is no call.
int helper() { return 2; }
int oracle() { return 3; }
}  // namespace zv
""",
    "src/main.cpp": """
#include "a/Thing.h"
int main() {
  zv::CThing t;
  const char* s = "dead() onlyTests()";
  return t.used() + (s != nullptr);
}
""",
    "tests/Thing_test.cpp": """
#include "a/Thing.h"
int test() { zv::CThing t; return t.onlyTests() + zv::oracle(); }
""",
    "scripts/dead_functions_kept.txt": "# kept\noracle the reference a test compares with\n",
}


def sections(text):
    """{section key: [function names]} of the scan's output."""
    keys = {"declared, never defined": "undefined", "referenced nowhere": "dead",
            "used only by tests, benchmarks or fuzz targets": "tests", "used only by tests, kept": "kept"}
    out, cur = {}, None
    for line in text.splitlines():
        if line.startswith("## "):
            title = line[3:].rsplit(":", 1)[0]
            cur = next(v for k, v in keys.items() if title.startswith(k))
            out[cur] = []
        elif line.strip() and cur:
            out[cur].append(line.split()[1].split("::")[-1])
    return out


@unittest.skipUnless(shutil.which("ctags"), "universal-ctags is not installed")
class DeadFunctionScan(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp()
        for path, text in FILES.items():
            full = os.path.join(cls.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        out = subprocess.run(["/usr/bin/python3", SCRIPT, "--root", cls.root], check=True,
                             capture_output=True, text=True).stdout
        cls.found = sections(out)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def test_each_section_lists_its_function(self):
        self.assertEqual(self.found["undefined"], ["neverDefined"])
        self.assertEqual(sorted(self.found["dead"]), ["dead", "neverDefined"])
        self.assertEqual(self.found["tests"], ["onlyTests"])
        self.assertEqual(self.found["kept"], ["oracle"])

    def test_calls_and_language_hooks_are_not_listed(self):
        listed = {n for rows in self.found.values() for n in rows}
        for name in ("used", "forwards", "helper", "relay", "paint", "CThing", "operator==", "main"):
            self.assertNotIn(name, listed)


if __name__ == "__main__":
    unittest.main()
