// Windows.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "shell/mando.h"
#include "shell/plataforma.h"
#include "shell/ventana_ampliada.h"

#include <allegro.h>
#include <winalleg.h>

#include <algorithm>
#include <atomic>
#include <cwchar>

namespace {

// Only a file on a disk: a pipe, a console or another device is refused
// before anything is read from it.
bool esArchivoDeDisco(HANDLE archivo, std::size_t maximo, std::size_t& tamano) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(archivo) != FILE_TYPE_DISK || !GetFileInformationByHandle(archivo, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    const unsigned long long bytes =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (bytes == 0 || bytes > maximo) {
        return false;
    }
    tamano = static_cast<std::size_t>(bytes);
    return true;
}

} // namespace

bool leerArchivoRegular(const char* nombre, std::size_t maximo, std::vector<unsigned char>& datos) {
    // Opening never waits on a pipe's writer as a POSIX open would; a folder
    // cannot be opened this way at all.
    const HANDLE archivo = CreateFileA(nombre, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (archivo == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::size_t tamano = 0;
    bool bien = esArchivoDeDisco(archivo, maximo, tamano);
    if (bien) {
        datos.resize(tamano);
        std::size_t leidos = 0;
        while (bien && leidos < tamano) {
            const std::size_t faltan = tamano - leidos;
            const DWORD pedidos = faltan > 0x40000000 ? 0x40000000 : static_cast<DWORD>(faltan);
            DWORD n = 0;
            bien = ReadFile(archivo, datos.data() + leidos, pedidos, &n, nullptr) && n > 0;
            leidos += n;
        }
    }
    CloseHandle(archivo);
    return bien;
}

// Started from a command prompt in another folder, or by a shortcut whose
// "Start in" is another, the exe still reads the fonts beside it. The path
// is read again into a larger buffer while it does not fit; the folder keeps
// its last backslash, so a drive's root stays "C:\".
void irALaCarpetaDelPrograma() {
    std::vector<wchar_t> ruta(MAX_PATH);
    DWORD largo = 0;
    while ((largo = GetModuleFileNameW(nullptr, ruta.data(), static_cast<DWORD>(ruta.size()))) ==
               ruta.size() &&
           ruta.size() < 32768) {
        ruta.resize(ruta.size() * 2);
    }
    if (largo == 0 || largo >= ruta.size()) {
        return;
    }
    wchar_t* barra = std::wcsrchr(ruta.data(), L'\\');
    if (barra != nullptr) {
        barra[1] = L'\0';
        SetCurrentDirectoryW(ruta.data());
    }
}

// The Windows heap gives large blocks back by itself; nothing to set.
void fijarUmbralDeMapeo() {}

// The window's icon comes from the exe's resource "allegro_icon", which the
// library picks up when it creates the window.
void prepararVentanaDelSistema() {}

namespace {

// The DPI of the game's window: GetDpiForWindow where Windows has it (10
// from 1607 on; looked up, so that the exe still starts on 7), otherwise the
// system's.
UINT dpiDeLaVentana(HWND ventana) {
    using DpiDeVentana = UINT(WINAPI*)(HWND);
    const auto obtener = reinterpret_cast<DpiDeVentana>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    UINT dpi = obtener != nullptr ? obtener(ventana) : 0;
    if (dpi == 0) {
        const HDC pantalla = GetDC(nullptr);
        dpi = static_cast<UINT>(GetDeviceCaps(pantalla, LOGPIXELSX));
        ReleaseDC(nullptr, pantalla);
    }
    return dpi;
}

// The window's frame, as the library's windowed mode makes it and as Windows
// draws it for a window of `dpi` (AdjustWindowRectExForDpi, 10 from 1607 on,
// looked up; before, at the system's DPI, the only one there), around a
// client area of ancho x alto, within the work area of its monitor (the
// screen less the taskbar).
bool cabe(HWND ventana, UINT dpi, int ancho, int alto) {
    using MarcoParaDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    const auto marcoParaDpi = reinterpret_cast<MarcoParaDpi>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    constexpr DWORD estilo = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT marco = {0, 0, ancho, alto};
    if (marcoParaDpi == nullptr || !marcoParaDpi(&marco, estilo, FALSE, 0, dpi)) {
        AdjustWindowRectEx(&marco, estilo, FALSE, 0);
    }
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(ventana, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return false;
    }
    return marco.right - marco.left <= monitor.rcWork.right - monitor.rcWork.left &&
           marco.bottom - marco.top <= monitor.rcWork.bottom - monitor.rcWork.top;
}

// The window's DPI, 96 per 100 %, rounded to the nearest whole scale (150 %
// up) and lowered until the window fits.
int escalaParaDpi(HWND ventana, UINT dpi, int ancho, int alto) {
    int n = std::min(static_cast<int>((dpi + 48) / 96), escalaMaxima);
    while (n > 1 && !cabe(ventana, dpi, ancho * n, alto * n)) {
        --n;
    }
    return std::max(n, 1);
}

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// The DPI Windows gave the window when it moved to a monitor of another one,
// 0 when none is pending; raised on the library's window thread, read on the
// main thread, which alone draws.
std::atomic<unsigned> dpiNuevo{0};
int anchoVentana = 0, altoVentana = 0;

// The library's window procedure calls this first; 0 would answer the
// message here, anything else lets the library go on as ever.
int mensajeDeLaVentana(HWND, UINT mensaje, WPARAM w, LPARAM, int*) {
    if (mensaje == WM_DPICHANGED) {
        dpiNuevo = LOWORD(w);
    }
    return 1;
}

} // namespace

// GRAVANE_ESCALA as the player fixed it, lowered until the window fits;
// otherwise the window's DPI.
int abrirVentana(int ancho, int alto) {
    anchoVentana = ancho;
    altoVentana = alto;
    win_set_msg_pre_proc(mensajeDeLaVentana);
    const int fijada = escalaFijada();
    const HWND ventana = win_get_window();
    const UINT dpi = dpiDeLaVentana(ventana);
    const int n =
        fijada != 0 ? escalaQueCabe(fijada, true,
                                    [&](int k) { return cabe(ventana, dpi, ancho * k, alto * k); })
                    : escalaParaDpi(ventana, dpi, ancho, alto);
    return abrirVentanaAmpliada(ancho, alto, n);
}

namespace {

// Called before each frame is drawn: a pending change of DPI (the window
// moved to another monitor) reopens the window at that DPI's scale first,
// unless the player fixed the scale.
void seguirElDpi() {
    const unsigned dpi = dpiNuevo.exchange(0);
    if (dpi != 0 && escalaFijada() == 0) {
        const HWND ventana = win_get_window();
        cambiarEscala(escalaParaDpi(ventana, dpi, anchoVentana, altoVentana));
    }
}

} // namespace

// Under Wine every frame goes through its Direct3D layer, whose worker thread
// spins while frames keep coming and nothing is shown: a minimised game drew
// for nobody at a whole core's cost. Asked before each frame and every 10 ms
// of the pause and the game-over box, it is also where a change of DPI is
// followed, on the thread that draws.
bool ventanaMinimizada() {
    seguirElDpi();
    return IsIconic(win_get_window()) != 0;
}

bool pausaDelSistema() {
    return pausaPedidaPorMando.exchange(false);
}

void contarEstadoDelJuego(EstadoDelJuego, int) {}
