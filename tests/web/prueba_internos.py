"""The browser build's link fails, saying why, when Emscripten's script no
longer defines a name pkg/web/fallos.js relies on (pkg/web/comprobar_internos.py),
and passes when all are there; a fallos.js without its list fails too. A
stand-in link writes the script, so no Emscripten is needed.

    prueba_internos.py [unittest options]
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

AQUI = os.path.dirname(os.path.abspath(__file__))
WEB = os.path.join(AQUI, "..", "..", "pkg", "web")
COMPROBAR = os.path.join(WEB, "comprobar_internos.py")
FALLOS = os.path.join(WEB, "fallos.js")

# The parts of Emscripten's script fallos.js reaches, as this Emscripten writes them.
SCRIPT = ("var Module=typeof Module!='undefined'?Module:{};var ABORT=false;var EXITSTATUS;"
          "function ExitStatus(status){this.status=status}")

# A link that writes its -o output with the text it is given, and its .wasm.
ENLACE = ("import sys; o = sys.argv[sys.argv.index('-o') + 1]; open(o, 'w').write(sys.argv[1]);"
          " open(o[:-3] + '.wasm', 'w').write('')")


class Internos(unittest.TestCase):
    def enlazar(self, script, fallos=FALLOS):
        with tempfile.TemporaryDirectory() as d:
            salida = os.path.join(d, "gravane.js")
            r = subprocess.run([sys.executable, COMPROBAR, fallos, sys.executable, "-c", ENLACE,
                                script, "-o", salida], capture_output=True, text=True)
            return r.returncode, r.stderr, os.path.exists(salida)

    def test_the_list_names_what_fallos_uses(self):
        with open(FALLOS) as f:
            texto = f.read()
        nombres = re.search(r"^// Uses Emscripten's own: (.+)$", texto, re.M).group(1).split()
        codigo = "\n".join(l for l in texto.splitlines() if not l.startswith("//"))
        self.assertEqual([n for n in nombres if not re.search(r"\b%s\b" % n, codigo)], [],
                         "listed but not used in fallos.js")

    def test_a_link_passes_with_every_name_and_fails_on_a_renamed_one(self):
        casos = [  # (what Emscripten did, the script, the names missing)
            ("as now", SCRIPT, []),
            ("as a class", SCRIPT.replace("function ExitStatus(status){this.status=status}",
                                          "class ExitStatus{constructor(s){this.status=s}}"), []),
            ("ABORT renamed", SCRIPT.replace("var ABORT", "var ABORTED"), ["ABORT"]),
            ("ExitStatus renamed", SCRIPT.replace("function ExitStatus", "function ExitCode"),
             ["ExitStatus"]),
            ("EXITSTATUS only used", SCRIPT.replace("var EXITSTATUS;", "Module.EXITSTATUS=1;"),
             ["EXITSTATUS"]),
            ("all minified", "var a=false;var b;function c(s){}", ["ABORT", "EXITSTATUS",
                                                                   "ExitStatus"]),
        ]
        for caso, script, faltan in casos:
            with self.subTest(caso):
                estado, error, queda = self.enlazar(script)
                if not faltan:
                    self.assertEqual((estado, error), (0, ""))
                    self.assertTrue(queda)
                else:
                    self.assertEqual(estado, 1, error)
                    self.assertIn("does not define %s," % ", ".join(faltan), error)
                    self.assertFalse(queda, "a failed link's output must go, so the next build links")

    def test_a_fallos_js_without_its_list_fails(self):
        with tempfile.NamedTemporaryFile("w", suffix=".js") as f:
            f.write("Module['quit'] = function () { ABORT = true; };\n")
            f.flush()
            estado, error, queda = self.enlazar(SCRIPT, f.name)
        self.assertEqual(estado, 1)
        self.assertIn("has no line", error)
        self.assertFalse(queda)


if __name__ == "__main__":
    unittest.main(verbosity=2)
