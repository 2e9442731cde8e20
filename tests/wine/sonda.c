/* Looks at the Windows build from inside Wine, for the Windows tests.
 *
 *   sonda.exe cajas        the message boxes open on the desktop: a line
 *                          "caja <title>" each, then "texto <text>" for its
 *                          static texts and "boton <left> <top> <right>
 *                          <bottom> <text>" for its buttons, in screen
 *                          coordinates (the X root's, with no virtual desktop);
 *                          status 1 when none is open
 *   sonda.exe recursos EXE the version strings of EXE ("version <name>
 *                          <value>") and the sizes in its icon group
 *                          allegro_icon ("icono <width>"), then its
 *                          application manifest a line at a time
 *                          ("manifiesto <line>"); status 1 if the version or
 *                          the icon group is missing
 *   sonda.exe registro KEY the values of HKLM\KEY in the 64-bit view, a line
 *                          "<name> <data>" each, in UTF-8 (text, or a number
 *                          in decimal); status 1 when the key is missing
 *   sonda.exe pantalla     the DPI Wine gives a program: "sistema <dpi>", then
 *                          "monitor <left> <top> <right> <bottom> <dpi>
 *                          <work left> <top> <right> <bottom>" for each
 *                          monitor, the primary first
 *   sonda.exe ventana      the game's window: "ventana <dpi> <client width>
 *                          <height> <client left> <top>"; status 1 when it is
 *                          not open
 *   sonda.exe dpi N [L T R B]
 *                          WM_DPICHANGED to the game's window, as Windows sends
 *                          it when the window moves onto a monitor of N DPI,
 *                          with the rectangle Windows suggests for it there
 *                          (written into the game's memory, where lParam must
 *                          point); without one, lParam is NULL
 *
 * It is per-monitor DPI aware, so that every rectangle and DPI it reads or
 * sends is in the screen's own pixels, whatever DPI Wine is set to.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static int cajas = 0;

static BOOL CALLBACK hijo(HWND ventana, LPARAM nada) {
    char clase[64], texto[512];
    RECT r;
    (void)nada;
    GetClassNameA(ventana, clase, sizeof clase);
    GetWindowTextA(ventana, texto, sizeof texto);
    if (lstrcmpiA(clase, "Button") == 0) {
        GetWindowRect(ventana, &r);
        printf("boton %ld %ld %ld %ld %s\n", r.left, r.top, r.right, r.bottom, texto);
    } else if (lstrcmpiA(clase, "Static") == 0 && texto[0] != '\0') {
        printf("texto %s\n", texto);
    }
    return TRUE;
}

static BOOL CALLBACK superior(HWND ventana, LPARAM nada) {
    char clase[64], titulo[512];
    (void)nada;
    GetClassNameA(ventana, clase, sizeof clase);
    if (lstrcmpA(clase, "#32770") != 0 || !IsWindowVisible(ventana)) {
        return TRUE;
    }
    GetWindowTextA(ventana, titulo, sizeof titulo);
    printf("caja %s\n", titulo);
    EnumChildWindows(ventana, hijo, 0);
    cajas++;
    return TRUE;
}

/* The entries of a group icon resource: its header, then 14 bytes each. */
#pragma pack(push, 2)
typedef struct {
    BYTE ancho, alto, colores, reservado;
    WORD planos, bits;
    DWORD bytes;
    WORD id;
} EntradaGrupo;
typedef struct {
    WORD reservado, tipo, cuantas;
    EntradaGrupo entradas[1];
} GrupoIconos;
#pragma pack(pop)

/* The manifest Windows reads when it starts the program: resource 1 of type
 * RT_MANIFEST. */
static void manifiesto(HMODULE modulo) {
    HRSRC recurso = FindResourceA(modulo, MAKEINTRESOURCEA(1), (LPCSTR)RT_MANIFEST);
    if (recurso == NULL) {
        return;
    }
    const char *texto = (const char *)LockResource(LoadResource(modulo, recurso));
    DWORD largo = SizeofResource(modulo, recurso), i = 0;
    while (texto != NULL && i < largo) {
        DWORD fin = i;
        while (fin < largo && texto[fin] != '\n') {
            fin++;
        }
        printf("manifiesto %.*s\n", (int)(fin - i), texto + i);
        i = fin + 1;
    }
}

static int recursos(const char *exe) {
    static const char *nombres[] = {"FileVersion",     "ProductVersion", "ProductName",
                                    "FileDescription", "LegalCopyright", "OriginalFilename",
                                    "CompanyName",     "Comments"};
    DWORD nada = 0, tamano = GetFileVersionInfoSizeA(exe, &nada);
    int bien = tamano > 0;
    if (bien) {
        static char datos[65536];
        unsigned i;
        bien = tamano <= sizeof datos && GetFileVersionInfoA(exe, 0, tamano, datos);
        for (i = 0; bien && i < sizeof nombres / sizeof nombres[0]; i++) {
            char ruta[128];
            char *valor = NULL;
            UINT largo = 0;
            snprintf(ruta, sizeof ruta, "\\StringFileInfo\\040904B0\\%s", nombres[i]);
            if (VerQueryValueA(datos, ruta, (void **)&valor, &largo) && largo > 0) {
                printf("version %s %s\n", nombres[i], valor);
            }
        }
    }
    HMODULE modulo = LoadLibraryExA(exe, NULL, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC grupo = modulo ? FindResourceA(modulo, "ALLEGRO_ICON", (LPCSTR)RT_GROUP_ICON) : NULL;
    if (grupo == NULL) {
        if (modulo != NULL) {
            manifiesto(modulo);
        }
        fflush(stdout);
        return 1;
    }
    const GrupoIconos *g = (const GrupoIconos *)LockResource(LoadResource(modulo, grupo));
    WORD i;
    for (i = 0; g != NULL && i < g->cuantas; i++) {
        printf("icono %d\n", g->entradas[i].ancho == 0 ? 256 : g->entradas[i].ancho);
    }
    manifiesto(modulo);
    fflush(stdout);
    return bien ? 0 : 1;
}

/* Prints a wide string in UTF-8, which reg.exe's output is not. */
static void utf8(const wchar_t *texto) {
    static char bytes[4096];
    int n = WideCharToMultiByte(CP_UTF8, 0, texto, -1, bytes, sizeof bytes, NULL, NULL);
    fwrite(bytes, 1, n > 0 ? (size_t)n - 1 : 0, stdout);
}

static int registro(const char *clave) {
    wchar_t ancha[512];
    HKEY llave;
    MultiByteToWideChar(CP_ACP, 0, clave, -1, ancha, 512);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ancha, 0, KEY_READ | KEY_WOW64_64KEY, &llave) != 0) {
        return 1;
    }
    for (DWORD i = 0;; i++) {
        wchar_t nombre[256];
        static BYTE datos[8192];
        DWORD largo_nombre = 256, largo = sizeof datos - 2, tipo;
        if (RegEnumValueW(llave, i, nombre, &largo_nombre, NULL, &tipo, datos, &largo) != 0) {
            break;
        }
        utf8(nombre);
        if (tipo == REG_DWORD) {
            printf(" %lu\n", (unsigned long)*(DWORD *)datos);
        } else {
            datos[largo] = datos[largo + 1] = 0;
            printf(" ");
            utf8((const wchar_t *)datos);
            printf("\n");
        }
    }
    RegCloseKey(llave);
    fflush(stdout);
    return 0;
}

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

static HWND juego = NULL;

static BOOL CALLBACK buscarJuego(HWND ventana, LPARAM nada) {
    char titulo[512];
    (void)nada;
    GetWindowTextA(ventana, titulo, sizeof titulo);
    if (strncmp(titulo, "Orvel's Gravane Remake", 22) == 0) {
        juego = ventana;
        return FALSE;
    }
    return TRUE;
}

/* A function of user32 or shcore that older Windows lack, or NULL. */
static FARPROC funcion(const char *dll, const char *nombre) {
    HMODULE modulo = LoadLibraryA(dll);
    return modulo != NULL ? GetProcAddress(modulo, nombre) : NULL;
}

/* Before any window or monitor is looked at. */
static void conocerElDpi(void) {
    typedef BOOL(WINAPI * Contexto)(HANDLE);
    typedef BOOL(WINAPI * Consciente)(void);
    Contexto contexto = (Contexto)(void *)funcion("user32.dll", "SetProcessDpiAwarenessContext");
    if (contexto == NULL || !contexto((HANDLE)-4 /* per monitor, v2 */)) {
        Consciente consciente = (Consciente)(void *)funcion("user32.dll", "SetProcessDPIAware");
        if (consciente != NULL) {
            consciente();
        }
    }
}

static UINT dpiDelSistema(void) {
    HDC pantalla = GetDC(NULL);
    UINT dpi = (UINT)GetDeviceCaps(pantalla, LOGPIXELSX);
    ReleaseDC(NULL, pantalla);
    return dpi;
}

static BOOL CALLBACK unMonitor(HMONITOR monitor, HDC dc, LPRECT r, LPARAM primario) {
    typedef HRESULT(WINAPI * DpiDeMonitor)(HMONITOR, int, UINT *, UINT *);
    DpiDeMonitor leer = (DpiDeMonitor)(void *)funcion("shcore.dll", "GetDpiForMonitor");
    MONITORINFO info;
    UINT x = 0, y = 0;
    (void)dc;
    (void)r;
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info) ||
        ((info.dwFlags & MONITORINFOF_PRIMARY) != 0) != primario) {
        return TRUE;
    }
    if (leer == NULL || leer(monitor, 0 /* effective */, &x, &y) != S_OK) {
        x = dpiDelSistema();
    }
    printf("monitor %ld %ld %ld %ld %u %ld %ld %ld %ld\n", info.rcMonitor.left, info.rcMonitor.top,
           info.rcMonitor.right, info.rcMonitor.bottom, x, info.rcWork.left, info.rcWork.top,
           info.rcWork.right, info.rcWork.bottom);
    return TRUE;
}

static int pantalla(void) {
    printf("sistema %u\n", dpiDelSistema());
    EnumDisplayMonitors(NULL, NULL, unMonitor, TRUE);
    EnumDisplayMonitors(NULL, NULL, unMonitor, FALSE);
    fflush(stdout);
    return 0;
}

static int ventana(void) {
    typedef UINT(WINAPI * DpiDeVentana)(HWND);
    DpiDeVentana leer = (DpiDeVentana)(void *)funcion("user32.dll", "GetDpiForWindow");
    RECT r;
    POINT esquina = {0, 0};
    EnumWindows(buscarJuego, 0);
    if (juego == NULL || !GetClientRect(juego, &r) || !ClientToScreen(juego, &esquina)) {
        return 1;
    }
    printf("ventana %u %ld %ld %ld %ld\n", leer != NULL ? leer(juego) : dpiDelSistema(),
           r.right - r.left, r.bottom - r.top, esquina.x, esquina.y);
    fflush(stdout);
    return 0;
}

/* lParam points to a RECT in the receiver's memory: one is written there for
 * the message (and left: a posted message may be read at any time after). */
static int dpi(int argc, char **argv) {
    const int n = atoi(argv[2]);
    LPARAM l = 0;
    EnumWindows(buscarJuego, 0);
    if (juego == NULL) {
        return 1;
    }
    if (argc == 7) {
        RECT sugerido = {atol(argv[3]), atol(argv[4]), atol(argv[5]), atol(argv[6])};
        DWORD id = 0;
        HANDLE proceso;
        void *alli;
        GetWindowThreadProcessId(juego, &id);
        proceso = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, id);
        alli = proceso != NULL ? VirtualAllocEx(proceso, NULL, sizeof sugerido,
                                                MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                               : NULL;
        if (alli == NULL || !WriteProcessMemory(proceso, alli, &sugerido, sizeof sugerido, NULL)) {
            fprintf(stderr, "sonda.exe: cannot write the rectangle into the game (%lu)\n",
                    GetLastError());
            return 1;
        }
        CloseHandle(proceso);
        l = (LPARAM)alli;
    }
    return PostMessageA(juego, WM_DPICHANGED, MAKEWPARAM(n, n), l) ? 0 : 1;
}

int main(int argc, char **argv) {
    conocerElDpi();
    if (argc == 2 && strcmp(argv[1], "cajas") == 0) {
        EnumWindows(superior, 0);
        fflush(stdout);
        return cajas > 0 ? 0 : 1;
    }
    if (argc == 3 && strcmp(argv[1], "recursos") == 0) {
        return recursos(argv[2]);
    }
    if (argc == 3 && strcmp(argv[1], "registro") == 0) {
        return registro(argv[2]);
    }
    if ((argc == 3 || argc == 7) && strcmp(argv[1], "dpi") == 0) {
        return dpi(argc, argv);
    }
    if (argc == 2 && strcmp(argv[1], "pantalla") == 0) {
        return pantalla();
    }
    if (argc == 2 && strcmp(argv[1], "ventana") == 0) {
        return ventana();
    }
    fprintf(stderr, "usage: sonda.exe cajas | recursos EXE | registro KEY | pantalla | ventana"
                    " | dpi N [LEFT TOP RIGHT BOTTOM]\n");
    return 2;
}
