"""The Debian source package, the .deb and the .rpm that `tools/run.sh package`
makes (from HEAD's source tarball: commit before running it): the run's
packages in BUILD_DIR/paquetes, which tests/comun/paquetes.sh builds when they
are missing or were made from another commit. With uncommitted changes in the
work tree, its note on stderr says that the packages tested are older.

Usage: prueba_paquete.py SOURCE_DIR BUILD_DIR MAINTAINER APPSTREAM_ID. The version
is the one project() gives in SOURCE_DIR/CMakeLists.txt, or $GRAVANE_VERSION.
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

FUENTES = CONSTRUCCION = SALIDA = MANTENEDOR = ID = None
# The packages' names, from the version and the Debian revision.
DEB = "gravane_%s_amd64.deb"
RPM = "gravane-%s-1.x86_64.rpm"
# The .rpm's files: the .deb's, in Fedora's layout, and the licences and
# documents as gravane.spec's %license and %doc put them. (the .deb's path or
# None, the .rpm's path or None)
EN_RPM = [
    ("usr/games/gravane", "usr/bin/gravane"),
    ("usr/lib/games/gravane/gravane", "usr/libexec/gravane/gravane"),
    ("usr/share/games/gravane/fuente.pcx", "usr/share/gravane/fuente.pcx"),
    ("usr/share/games/gravane/fuente2.pcx", "usr/share/gravane/fuente2.pcx"),
    ("usr/share/doc/gravane/copyright", "usr/share/licenses/gravane/LICENSE"),
    ("usr/share/doc/gravane/LICENCIA-FUENTES.txt", "usr/share/licenses/gravane/LICENCIA-FUENTES.txt"),
    ("usr/share/doc/gravane/changelog.gz", "usr/share/doc/gravane/NEWS.md"),
    ("usr/share/doc/gravane/README.md.gz", "usr/share/doc/gravane/README.md"),
]
# The folders the .rpm owns: the game's own (the others belong to the
# filesystem and hicolor-icon-theme packages).
CARPETAS_RPM = {"usr/libexec/gravane", "usr/share/gravane", "usr/share/licenses/gravane",
                "usr/share/doc/gravane"}


def revision_debian():
    """1~deb12u1 on Debian 12, 1~deb13u1 on 13: the one this machine builds
    (its first number from GRAVANE_REVISION, as tools/run.sh takes it)."""
    with open("/etc/os-release") as f:
        campos = dict(l.rstrip("\n").split("=", 1) for l in f if "=" in l)
    numero = int(os.environ.get("GRAVANE_REVISION") or 1)
    return "%d~deb%su1" % (numero, campos["VERSION_ID"].strip('"').split(".")[0])

# Everything a player needs, in Debian's layout for games, and its permissions.
ARCHIVOS = {
    "usr/games/gravane": "-rwxr-xr-x",
    "usr/lib/games/gravane/gravane": "-rwxr-xr-x",
    "usr/share/games/gravane/fuente.pcx": "-rw-r--r--",
    "usr/share/games/gravane/fuente2.pcx": "-rw-r--r--",
    "usr/share/applications/gravane.desktop": "-rw-r--r--",
    "usr/share/icons/hicolor/16x16/apps/gravane.png": "-rw-r--r--",
    "usr/share/icons/hicolor/22x22/apps/gravane.png": "-rw-r--r--",
    "usr/share/icons/hicolor/24x24/apps/gravane.png": "-rw-r--r--",
    "usr/share/icons/hicolor/32x32/apps/gravane.png": "-rw-r--r--",
    "usr/share/icons/hicolor/48x48/apps/gravane.png": "-rw-r--r--",
    "usr/share/icons/hicolor/64x64/apps/gravane.png": "-rw-r--r--",
    "usr/share/icons/hicolor/128x128/apps/gravane.png": "-rw-r--r--",
    "usr/share/icons/hicolor/256x256/apps/gravane.png": "-rw-r--r--",
    "usr/share/icons/hicolor/scalable/apps/gravane.svg": "-rw-r--r--",
    "usr/share/man/man6/gravane.6.gz": "-rw-r--r--",
    "usr/share/doc/gravane/copyright": "-rw-r--r--",
    "usr/share/doc/gravane/changelog.gz": "-rw-r--r--",
    "usr/share/doc/gravane/LICENCIA-FUENTES.txt": "-rw-r--r--",
    "usr/share/doc/gravane/README.md.gz": "-rw-r--r--",
}
# Only the .deb carries these.
SOLO_DEB = {
    "usr/share/doc/gravane/changelog.Debian.gz": "-rw-r--r--",
    "usr/share/lintian/overrides/gravane": "-rw-r--r--",
}

# rpmlint's own defaults, with no distribution's settings, warn about these;
# none of them is a fault of the package. (tag, why)
AVISOS_RPMLINT = {
    "no-url-tag": "the project has no home page",
    "invalid-license": "the default configuration lists no valid licence at all",
    "manpage-not-compressed": "the default configuration expects bzip2; Debian and Fedora use gzip",
    "no-manual-page-for-binary": "rpmlint 2.4 compares the section number, not the page's name",
    "desktopfile-without-binary": "its list of program folders leaves out /usr/games",
}


def correr(*orden, plazo=300, **opciones):
    r = subprocess.run(orden, capture_output=True, text=True, timeout=plazo, **opciones)
    if r.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(orden), r.returncode,
                                                      r.stdout, r.stderr))
    return r.stdout


def lista_deb(deb):
    """{path: (mode, owner, mtime)} of the files and links in a .deb."""
    lista = {}
    salida = correr("sh", "-c", 'dpkg-deb --fsys-tarfile "$1" | tar --full-time -tvf -', "-", deb)
    for linea in salida.splitlines():
        modo, duenos, _, dia, hora, ruta = linea.split(None, 5)
        if ruta == "./":
            continue  # the archive's root, which dpkg-deb names
        lista[ruta[2:] if ruta.startswith("./") else ruta] = (modo, duenos, dia + " " + hora)
    return lista


def cabecera_gzip_9n(ruta):
    """(name flag, mtime, compression level byte) of a gzip file's header."""
    with open(ruta, "rb") as f:
        crudo = f.read(10)
    return crudo[3] & 0x08, crudo[4:8], crudo[8]


def fecha_del_commit():
    """The commit's time as tools/run.sh package takes it: the one a source
    tarball carries, else the checkout's last commit."""
    with open(os.path.join(FUENTES, "tools/fecha_del_commit")) as f:
        escrita = f.read().strip()
    if escrita.isdigit():
        return escrita
    return correr("git", "-C", FUENTES, "log", "-1", "--format=%ct")


class Paquetes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        global SALIDA
        # Its note that the packages are older than a dirty work tree goes to our stderr.
        hechos = subprocess.run(["bash", os.path.join(FUENTES, "tests/comun/paquetes.sh"), CONSTRUCCION],
                                stdout=subprocess.PIPE, text=True, timeout=1800)
        if hechos.returncode != 0:
            raise AssertionError("tests/comun/paquetes.sh failed (%d)" % hechos.returncode)
        SALIDA = hechos.stdout.strip()
        cls.version = os.environ.get("GRAVANE_VERSION")
        if not cls.version:
            cls.version = correr("cmake", "-DARCHIVO=" + os.path.join(FUENTES, "CMakeLists.txt"),
                                 "-P", os.path.join(FUENTES, "cmake/version.cmake")).strip()
        cls.debian = "%s-%s" % (cls.version, revision_debian())
        cls.deb = os.path.join(SALIDA, DEB % cls.debian)
        cls.changes = os.path.join(SALIDA, "gravane_%s_amd64.changes" % cls.debian)
        cls.dsc = os.path.join(SALIDA, "gravane_%s.dsc" % cls.debian)
        cls.rpm = os.path.join(SALIDA, RPM % cls.version)
        cls.raiz = tempfile.mkdtemp(prefix="gravane-deb-")
        correr("dpkg-deb", "-x", cls.deb, cls.raiz)
        cls.lista = lista_deb(cls.deb)
        cls.epoca = int(os.environ.get("SOURCE_DATE_EPOCH") or fecha_del_commit())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.raiz, ignore_errors=True)

    def campo(self, nombre):
        return correr("dpkg-deb", "-f", self.deb, nombre).strip()

    def test_both_packages_are_made(self):
        v, d = self.version, self.debian
        self.assertEqual(sorted(n for n in os.listdir(SALIDA) if n.startswith("gravane")),
                         sorted([RPM % v, "gravane-%s-1.src.rpm" % v, DEB % d, "gravane-dbgsym_%s_amd64.deb" % d,
                                 "gravane_%s.orig.tar.gz" % v, "gravane_%s.dsc" % d,
                                 "gravane_%s.debian.tar.xz" % d, "gravane_%s_amd64.buildinfo" % d,
                                 "gravane_%s_amd64.changes" % d]))

    def test_control_fields(self):
        # (field, expected value)
        casos = [("Package", "gravane"), ("Version", self.debian), ("Architecture", "amd64"),
                 ("Section", "games"), ("Priority", "optional"), ("Maintainer", MANTENEDOR),
                 ("Homepage", "")]
        for nombre, valor in casos:
            with self.subTest(campo=nombre):
                self.assertEqual(self.campo(nombre), valor)
        descripcion = self.campo("Description")
        self.assertEqual(descripcion.split("\n")[0], "falling-block puzzle game")
        # The long description is the game's, from its one place.
        with open(os.path.join(FUENTES, "pkg/descripcion.txt")) as f:
            self.assertEqual(descripcion.split("\n")[1:],
                             [" " + l for l in f.read().rstrip("\n").split("\n")])
        self.assertNotRegex(descripcion, r"(?i)cmake|bookworm|trixie|bullseye|sid\b|debian \d")

    def test_depends_names_the_library_package_of_this_machine(self):
        # The package that owns the Allegro library the game links against here.
        enlazadas = correr("ldd", os.path.join(self.raiz, "usr/lib/games/gravane/gravane"))
        biblioteca = re.search(r"liballeg\.so\.4\.4 => (\S+)", enlazadas).group(1)
        duenos = None
        for ruta in (biblioteca, os.path.realpath(biblioteca)):
            r = subprocess.run(["dpkg", "-S", ruta], capture_output=True, text=True)
            if r.returncode == 0:
                duenos = r.stdout.split(":")[0]
                break
        self.assertIsNotNone(duenos, "no package owns " + biblioteca)
        depende = [d.split()[0] for d in self.campo("Depends").split(", ")]
        self.assertIn(duenos, depende)
        # xmessage, for the message box: recommended only, since every message
        # is also written on standard error.
        self.assertNotIn("x11-utils", depende)
        self.assertEqual(self.campo("Recommends"), "x11-utils")

    def test_debian_games_layout(self):
        esperados = dict(ARCHIVOS, **SOLO_DEB)
        archivos = {r: m for r, (m, _, _) in self.lista.items() if not m.startswith("d")}
        self.assertEqual({r: m[:10] for r, m in archivos.items()}, esperados)
        for ruta, (modo, duenos, _) in self.lista.items():
            with self.subTest(ruta=ruta):
                self.assertTrue(ruta.startswith("usr/"), ruta)
                self.assertEqual(duenos, "root/root")
                if modo.startswith("d"):
                    self.assertEqual(modo, "drwxr-xr-x")

    def test_times_come_from_the_last_commit(self):
        for ruta in ARCHIVOS:
            with self.subTest(ruta=ruta):
                self.assertLessEqual(os.stat(os.path.join(self.raiz, ruta)).st_mtime, self.epoca)

    def test_documents(self):
        doc = os.path.join(self.raiz, "usr/share/doc/gravane")
        with open(os.path.join(doc, "copyright"), "rb") as a, \
                open(os.path.join(FUENTES, "pkg/debian/copyright"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        for nombre in ("changelog.gz", "changelog.Debian.gz", "../../man/man6/gravane.6.gz"):
            with self.subTest(nombre=nombre):
                self.assertEqual(cabecera_gzip_9n(os.path.join(doc, nombre)), (0, b"\0\0\0\0", 2))
        with gzip.open(os.path.join(doc, "changelog.Debian.gz"), "rt") as f:
            texto = f.read()
        with tempfile.NamedTemporaryFile("w", suffix=".changelog") as f:
            f.write(texto)
            f.flush()
            cambios = correr("dpkg-parsechangelog", "-l", f.name)
        self.assertIn("\nVersion: %s\n" % self.campo("Version"), cambios)
        self.assertIn("\nMaintainer: %s\n" % MANTENEDOR, cambios)

    def test_source_package(self):
        campos = correr("sh", "-c", 'grep -v "^ " "$1"', "-", self.dsc)
        for linea in ("Format: 3.0 (quilt)", "Source: gravane", "Version: " + self.debian,
                      "Binary: gravane", "Maintainer: " + MANTENEDOR):
            with self.subTest(linea=linea):
                self.assertIn("\n" + linea + "\n", "\n" + campos)
        self.assertRegex(campos, r"(?m)^Build-Depends: debhelper-compat \(= 13\), ")
        archivos = re.findall(r"(?m)^ [0-9a-f]{64} \d+ (\S+)$",
                              correr("sed", "-n", "/^Checksums-Sha256:/,/^[^ ]/p", self.dsc))
        self.assertEqual(sorted(archivos), ["gravane_%s.debian.tar.xz" % self.debian,
                                            "gravane_%s.orig.tar.gz" % self.version])

    def test_lrc_finds_debian_copyright_true_to_the_sources(self):
        # lrc (licenserecon, Debian 13 on) compares the licence debian/copyright
        # gives each file with the one licensecheck reads in it: on the source
        # package as unpacked, which is what a sponsor checks.
        if not shutil.which("lrc"):
            self.skipTest("lrc is not installed (package licenserecon, Debian 13 and later)")
        with tempfile.TemporaryDirectory(prefix="gravane-lrc-") as temp:
            arbol = os.path.join(temp, "gravane")
            correr("dpkg-source", "-x", self.dsc, arbol)
            # 0 when no file differs, 3 with the files that differ listed, 1
            # when it cannot run; with -l it lists every file whose licence it
            # read, which shows it read both licences.
            r = subprocess.run(["lrc"], cwd=arbol, capture_output=True, text=True, timeout=300)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            todos = correr("lrc", "-l", cwd=arbol)
        self.assertRegex(todos, r"(?m)^Expat +\| Expat +LICENSE$", todos)
        self.assertRegex(todos, r"(?m)^OFL-1\.1 +\| OFL-1\.1 +assets/LICENCIA-FUENTES\.txt$", todos)

    def test_orig_tarball_is_the_release_tarball(self):
        if not os.path.isdir(os.path.join(FUENTES, ".git")) and \
                not os.path.isfile(os.path.join(FUENTES, ".git")):
            self.skipTest("no git checkout: the tarball was given")
        with tempfile.TemporaryDirectory() as temp:
            tarball = correr("bash", os.path.join(FUENTES, "tools/run.sh"), "source", temp).strip()
            with open(tarball, "rb") as a, \
                    open(os.path.join(SALIDA, "gravane_%s.orig.tar.gz" % self.version), "rb") as b:
                self.assertEqual(a.read(), b.read())

    def test_debian_folder_is_pkg_debian_and_a_changelog_from_news(self):
        with tempfile.TemporaryDirectory() as temp:
            correr("tar", "-xJf", os.path.join(SALIDA, "gravane_%s.debian.tar.xz" % self.debian),
                   "-C", temp)
            hechos = sorted(os.path.relpath(os.path.join(d, n), temp)
                            for d, _, ns in os.walk(temp) for n in ns)
            propios = sorted(os.path.relpath(os.path.join(d, n), os.path.join(FUENTES, "pkg"))
                             for d, _, ns in os.walk(os.path.join(FUENTES, "pkg/debian"))
                             for n in ns)
            self.assertEqual(hechos, sorted(propios + ["debian/changelog"]))
            for ruta in propios:
                with self.subTest(ruta=ruta), open(os.path.join(temp, ruta), "rb") as a, \
                        open(os.path.join(FUENTES, "pkg", ruta), "rb") as b:
                    hecho, propio = a.read(), b.read()
                    if ruta == "debian/control":
                        # The Standards-Version is the release's policy, which
                        # lintian of that release checks.
                        politica = re.compile(rb"(?m)^Standards-Version: [0-9.]+$")
                        self.assertRegex(hecho, politica)
                        hecho, propio = politica.sub(b"", hecho), politica.sub(b"", propio)
                    self.assertEqual(hecho, propio)
            self.assertTrue(os.access(os.path.join(temp, "debian/rules"), os.X_OK))
            cambios = correr("dpkg-parsechangelog", "-l", os.path.join(temp, "debian/changelog"))
        self.assertIn("\nVersion: %s\n" % self.debian, cambios)
        # The newest entry's date is the commit's, which the build's times come from.
        self.assertIn("\nTimestamp: %d\n" % self.epoca, cambios)
        with open(os.path.join(FUENTES, "NEWS.md")) as f:
            primera = re.search(r"(?m)^- (.*)$", f.read()).group(1)
        self.assertIn(primera, cambios)

    def test_changes_lists_the_source_and_both_debs(self):
        with open(self.changes) as f:
            texto = f.read()
        self.assertRegex(texto, r"(?m)^Architecture: source amd64$")
        self.assertRegex(texto, r"(?m)^Binary: gravane gravane-dbgsym$")
        archivos = re.findall(r"(?m)^ [0-9a-f]{64} \d+ (\S+)$",
                              texto.split("Checksums-Sha256:")[1].split("\nFiles:")[0])
        d = self.debian
        self.assertEqual(sorted(archivos), sorted([
            "gravane_%s.dsc" % d, "gravane_%s.debian.tar.xz" % d,
            "gravane_%s.orig.tar.gz" % self.version, DEB % d, "gravane-dbgsym_%s_amd64.deb" % d,
            "gravane_%s_amd64.buildinfo" % d]))

    def test_debian_flags_decide_the_optimisation(self):
        # CMake adds no optimisation of its own (CMAKE_BUILD_TYPE=None): each
        # compile takes exactly the one dpkg-buildflags gives.
        with open(os.path.join(SALIDA, "dpkg-buildpackage.log")) as f:
            registro = f.read()
        self.assertIn("-DCMAKE_BUILD_TYPE=None", registro)
        # An option of its own, not "-O" inside a path (a folder named "x-Oy").
        opcion = r"(?<!\S)-O\S*"
        esperada = re.findall(opcion, correr("dpkg-buildflags", "--get", "CXXFLAGS"))
        compilaciones = [l for l in registro.splitlines()
                         if re.search(r"\bc\+\+ .* -c \S+\.cpp$", l)]
        self.assertTrue(compilaciones, "no compile command in the build's log")
        for linea in compilaciones:
            with self.subTest(linea=linea[-60:]):
                self.assertEqual(re.findall(opcion, linea), esperada)

    def test_build_makes_what_ships_and_runs_the_quick_tests(self):
        registro = os.path.join(SALIDA, "dpkg-buildpackage.log")
        with open(registro) as f:
            texto = f.read()
        # No benchmark and no tool but the font generator, which a quick test runs.
        compilados = set(re.findall(r"(?m) -c \S*/((?:bench|tools)/\w+\.cpp)$", texto))
        sin_pruebas = "nocheck" in os.environ.get("DEB_BUILD_OPTIONS", "").split()
        self.assertEqual(compilados, set() if sin_pruebas else {"tools/generar_fuentes.cpp"})
        if not sin_pruebas:
            hechas = re.search(r"(?m)^100% tests passed, 0 tests failed out of (\d+)$", texto)
            self.assertTrue(hechas and int(hechas.group(1)) > 0, "the quick tests did not run")
            self.assertNotRegex(texto, r"Test +#\d+: install\.")
        # Every compile and link line carries Debian's hardening flags.
        r = subprocess.run(["blhc", "--bindnow", registro], capture_output=True, text=True,
                           timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_dbgsym_holds_the_game_s_debug_information(self):
        notas = correr("readelf", "-n", os.path.join(self.raiz, "usr/lib/games/gravane/gravane"))
        marca = re.search(r"Build ID: ([0-9a-f]+)", notas).group(1)
        dbgsym = os.path.join(SALIDA, "gravane-dbgsym_%s_amd64.deb" % self.debian)
        self.assertIn("usr/lib/debug/.build-id/%s/%s.debug" % (marca[:2], marca[2:]),
                      lista_deb(dbgsym))

    def avisos_appstream(self):
        """appstreamcli's errors and warnings on the installed tree, as (kind, tag)."""
        r = subprocess.run(["appstreamcli", "validate-tree", "--no-net", self.raiz],
                           capture_output=True, text=True, timeout=120)
        avisos = re.findall(r"(?m)^\s*([WE]): [^:]+:\S*: (\S+)", r.stdout + r.stderr)
        # Newer validators want a home page, which the project does not have yet.
        with open(os.path.join(self.raiz, "usr/share/metainfo/%s.metainfo.xml" % ID)) as f:
            if 'type="homepage"' not in f.read():
                avisos = [a for a in avisos if a != ("W", "url-homepage-missing")]
        return avisos, r.stdout + r.stderr

    def test_lintian_finds_no_error_and_no_warning(self):
        # The .changes: the source package and both .debs. lintian's own temporary files
        # go to a folder of the build's, removed whatever it leaves there.
        with tempfile.TemporaryDirectory(prefix="lintian-", dir=CONSTRUCCION) as temp:
            r = subprocess.run(["lintian", "--pedantic", "-I", "-E", self.changes],
                               capture_output=True, text=True, timeout=300,
                               env=dict(os.environ, TMPDIR=temp))
        malas = re.findall(r"(?m)^([EW]: .*|.*unused-override.*)$", r.stdout)
        # lintian passes on appstreamcli's verdict, which test_appstream checks.
        if not self.avisos_appstream()[0]:
            malas = [m for m in malas if "appstream-metadata-validation-failed" not in m]
        self.assertEqual(malas, [], r.stdout + r.stderr)

    def test_every_lintian_override_says_why(self):
        with open(os.path.join(FUENTES, "pkg/debian/gravane.lintian-overrides")) as f:
            lineas = [l.rstrip("\n") for l in f if l.strip()]
        for i, linea in enumerate(lineas):
            if not linea.startswith("#"):
                with self.subTest(linea=linea):
                    self.assertTrue(i > 0 and lineas[i - 1].startswith("#"))

    def test_appstream_validates_the_installed_tree(self):
        avisos, salida = self.avisos_appstream()
        self.assertEqual(avisos, [], salida)
        self.assertIn("Validation", salida)

    def test_program_is_hardened_stripped_and_free_of_build_paths(self):
        programa = os.path.join(self.raiz, "usr/lib/games/gravane/gravane")
        dinamica = correr("readelf", "-d", "-W", programa)
        self.assertRegex(dinamica, r"\(FLAGS\)\s+BIND_NOW|\(FLAGS_1\)\s+Flags: NOW")
        self.assertIn("PIE", dinamica)
        cabeceras = correr("readelf", "-l", "-S", "-W", programa)
        self.assertIn("GNU_RELRO", cabeceras)
        self.assertNotRegex(cabeceras, r"\.symtab|\.comment|\.debug_")
        self.assertRegex(correr("readelf", "--dyn-syms", "-W", programa), r"__\w+_chk")
        with open(programa, "rb") as f:
            binario = f.read()
        for carpeta in (FUENTES, SALIDA, os.path.realpath(FUENTES)):
            self.assertNotIn(carpeta.encode(), binario)

    def test_launchers_answer_and_find_the_game(self):
        # (package, its unpacked tree, the launcher's path in it)
        with tempfile.TemporaryDirectory() as arbol_rpm:
            correr("sh", "-c", 'rpm2cpio "$1" | (cd "$2" && cpio -idm --quiet)', "-", self.rpm,
                   arbol_rpm)
            casos = [("deb", self.raiz, "usr/games/gravane"), ("rpm", arbol_rpm, "usr/bin/gravane")]
            sin_pantalla = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
            for paquete, arbol, ruta in casos:
                with self.subTest(paquete=paquete):
                    lanzador = os.path.join(arbol, ruta)
                    r = subprocess.run([lanzador, "--version"], capture_output=True, text=True,
                                       env=sin_pantalla, timeout=30)
                    self.assertEqual((r.returncode, r.stdout), (0, "gravane %s\n" % self.version))
                    # Without a display the game itself starts and stops at once.
                    r = subprocess.run([lanzador], capture_output=True, text=True,
                                       env=sin_pantalla, timeout=30)
                    self.assertEqual(r.returncode, 255, r.stderr)
                    self.assertNotIn("data folder", r.stderr)
                    self.assertNotIn("not found", r.stderr)
            self.assertNotRegex(correr("readelf", "-S", "-W",
                                       os.path.join(arbol_rpm, "usr/libexec/gravane/gravane")),
                                r"\.symtab|\.debug_")

    def rpm_consulta(self, formato):
        return correr("rpm", "-qp", "--nosignature", "--qf", formato, self.rpm)

    def rpm_archivos(self):
        """{path: mode} of the .rpm's files and folders."""
        archivos = correr("rpm", "-qp", "--nosignature", "--qf",
                          "[%{FILEMODES:perms} /%{FILENAMES}\n]", self.rpm)
        return {r[2:]: m for m, r in (l.split(" ", 1) for l in archivos.splitlines())}

    def test_rpm_fields(self):
        # (tag, expected value)
        # Fedora's guidelines leave the Group tag out; its licence list names
        # the public-domain part.
        casos = [("NAME", "gravane"), ("VERSION", self.version), ("RELEASE", "1"),
                 ("LICENSE", "MIT AND OFL-1.1 AND LicenseRef-Fedora-Public-Domain"),
                 ("SUMMARY", "Falling-block puzzle game"), ("PACKAGER", MANTENEDOR),
                 ("GROUP", "Unspecified")]
        for etiqueta, valor in casos:
            with self.subTest(etiqueta=etiqueta):
                self.assertEqual(self.rpm_consulta("%%{%s}" % etiqueta), valor)
        larga = "\n".join(l[1:] for l in self.campo("Description").split("\n")[1:])
        self.assertEqual(self.rpm_consulta("%{DESCRIPTION}"), larga)
        requiere = correr("rpm", "-qpR", "--nosignature", self.rpm).split("\n")
        self.assertIn("liballeg.so.4.4()(64bit)", requiere)
        self.assertIn("hicolor-icon-theme", requiere)
        # The message box's xmessage is recommended, as in the .deb.
        self.assertNotIn("/usr/bin/xmessage", requiere)
        self.assertEqual(correr("rpm", "-qp", "--recommends", "--nosignature", self.rpm),
                         "/usr/bin/xmessage\n")

    def test_rpm_files_are_the_deb_files_in_fedora_s_layout(self):
        esperados = dict(ARCHIVOS)
        for deb, rpm in EN_RPM:
            modo = esperados.pop(deb) if deb else "-rw-r--r--"
            esperados[rpm] = modo
        todos = self.rpm_archivos()
        hallados = {r: m for r, m in todos.items() if not m.startswith("d")}
        self.assertEqual(hallados, esperados)
        self.assertEqual({r for r, m in todos.items() if m.startswith("d")}, CARPETAS_RPM)
        for carpeta in CARPETAS_RPM:
            self.assertEqual(todos[carpeta], "drwxr-xr-x")

    def test_manual_page_names_the_package_s_own_paths(self):
        # (package, its manual page, its files and folders)
        with tempfile.TemporaryDirectory() as arbol_rpm:
            correr("sh", "-c", 'rpm2cpio "$1" | (cd "$2" && cpio -idm --quiet "*man6/gravane.6*")',
                   "-", self.rpm, arbol_rpm)
            casos = [("deb", os.path.join(self.raiz, "usr/share/man/man6/gravane.6.gz"), self.lista),
                     ("rpm", os.path.join(arbol_rpm, "usr/share/man/man6/gravane.6.gz"),
                      self.rpm_archivos())]
            for paquete, pagina, archivos in casos:
                with self.subTest(paquete=paquete), gzip.open(pagina, "rt") as f:
                    archivos = {a.rstrip("/") for a in archivos}
                    seccion = f.read().split("\n.SH FILES\n")[1].split("\n.SH ")[0]
                    # The fonts' folder, the game and the licences.
                    rutas = re.findall(r"(?m)^\.I (/\S+)$", seccion)
                    self.assertEqual(len(rutas), 3, seccion)
                    for ruta in rutas:
                        self.assertIn(ruta.strip("/"), archivos)

    def test_rpm_game_is_hardened_as_the_deb_s(self):
        # hardening-check's verdict on each protection, the .deb's and the
        # .rpm's alike: Debian's rpm has no such flags of its own.
        def veredicto(programa):
            r = subprocess.run(["hardening-check", programa], capture_output=True, text=True,
                               timeout=60)
            lineas = (l.strip().split(": ", 1) for l in r.stdout.splitlines()[1:] if ": " in l)
            return {nombre: re.split(r"[, ]", dicho)[0] for nombre, dicho in lineas}, r.stdout
        deb, informe = veredicto(os.path.join(self.raiz, "usr/lib/games/gravane/gravane"))
        for proteccion in ("Position Independent Executable", "Stack protected",
                           "Fortify Source functions", "Read-only relocations",
                           "Immediate binding"):
            with self.subTest(proteccion=proteccion):
                self.assertEqual(deb.get(proteccion), "yes", informe)
        with tempfile.TemporaryDirectory() as raiz:
            correr("sh", "-c", 'rpm2cpio "$1" | (cd "$2" && cpio -idm --quiet "*libexec/gravane/gravane")',
                   "-", self.rpm, raiz)
            rpm, informe = veredicto(os.path.join(raiz, "usr/libexec/gravane/gravane"))
        self.assertEqual(rpm, deb, informe)

    def test_rpm_check_ran_the_quick_tests_and_both_validators(self):
        with open(os.path.join(SALIDA, "rpmbuild.log")) as f:
            registro = f.read()
        cuenta = re.search(r"(?m)^100% tests passed, 0 tests failed out of (\d+)$", registro)
        self.assertIsNotNone(cuenta, registro[-3000:])
        self.assertGreater(int(cuenta.group(1)), 0)
        self.assertRegex(registro, r"(?m)metainfo\.xml: OK$")

    def test_spec_at_the_tarball_s_top_from_the_one_version_and_news(self):
        tarball = os.path.join(SALIDA, "gravane_%s.orig.tar.gz" % self.version)
        spec = correr("tar", "-xzOf", tarball, "gravane-%s/gravane.spec" % self.version)
        self.assertRegex(spec, r"(?m)^Version:\s+%s$" % re.escape(self.version))
        self.assertRegex(spec, r"(?m)^BuildRequires:\s+pkgconfig\(allegro\)$")
        self.assertRegex(spec, r"(?m)^%cmake_build$")
        # Fedora's %cmake sets no build type: without None the project's
        # default would append its own -O2 -g after the distribution's flags.
        # Each branch of %build (rpmspec -P prints it under %prep), as rpm
        # expands it with and without %cmake.
        with tempfile.TemporaryDirectory() as carpeta:
            ruta = os.path.join(carpeta, "gravane.spec")
            with open(ruta, "w") as f:
                f.write(spec)
            for rama, definiciones in (("fedora", ["--define", "cmake CMAKE_DE_FEDORA"]),
                                       ("plain", [])):
                with self.subTest(rama=rama):
                    expandido = correr("rpmspec", "-P", *definiciones, ruta)
                    construccion = expandido.split("\n%prep\n")[1].split("\n%install\n")[0]
                    self.assertRegex(construccion, r"(?m)^(CMAKE_DE_FEDORA|cmake -S \S+ -B \S+) "
                                     r"-DCMAKE_BUILD_TYPE=None ")
        self.assertNotIn("@", spec.replace(MANTENEDOR, ""))
        cambios = spec.split("\n%changelog\n")[1]
        self.assertTrue(cambios.startswith("* "), cambios)
        self.assertIn("%s - %s-1\n" % (MANTENEDOR, self.version), cambios.split("\n")[0] + "\n")
        with open(os.path.join(FUENTES, "NEWS.md")) as f:
            primera = re.search(r"(?m)^- (\S.*)$", f.read()).group(1)
        self.assertIn("- " + primera, cambios)
        # The source .rpm carries the same spec (rpm 4.20 names its members "./...").
        self.assertEqual(correr("sh", "-c", 'rpm2cpio "$1" | cpio -i --quiet --to-stdout "*gravane.spec"',
                                "-", os.path.join(SALIDA, "gravane-%s-1.src.rpm" % self.version)),
                         spec)

    def test_rpmlint_finds_no_error_but_the_missing_signature(self):
        # With Fedora's settings, which Debian's rpmlint does not ship.
        fuente = os.path.join(SALIDA, "gravane-%s-1.src.rpm" % self.version)
        for paquete in (self.rpm, fuente):
            with self.subTest(paquete=os.path.basename(paquete)):
                r = subprocess.run(["rpmlint", "-c", os.path.join(FUENTES, "pkg/rpm/rpmlint.toml"),
                                    paquete], capture_output=True, text=True, timeout=300)
                informe = re.findall(r"^gravane\.\S+: ([EW]): (\S+)", r.stdout, re.M)
                self.assertEqual([t for s, t in informe if s == "E"], ["no-signature"], r.stdout)
                self.assertEqual({t for s, t in informe if s == "W"} - set(AVISOS_RPMLINT), set(),
                                 r.stdout)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit("usage: prueba_paquete.py SOURCE_DIR BUILD_DIR MAINTAINER APPSTREAM_ID "
                 "[unittest options]")
    FUENTES, CONSTRUCCION = (os.path.abspath(a) for a in sys.argv[1:3])
    MANTENEDOR, ID = sys.argv[3:5]
    ARCHIVOS["usr/share/metainfo/%s.metainfo.xml" % ID] = "-rw-r--r--"
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:], verbosity=2)
