// Reads pixels of the X root window for the benchmark script.
//   sondeo arranque X Y R G B LIMITE -- PROGRAMA [ARG...]
//       starts PROGRAMA and prints the milliseconds from just before its exec
//       until pixel (X, Y) of the screen shows (R, G, B), then kills it
//   sondeo esperar X Y R G B LIMITE
//       waits until pixel (X, Y) shows (R, G, B); exit status 1 after LIMITE s
//   sondeo suma X Y W H
//       prints a checksum of a rectangle, to tell whether the picture moves
// With no window manager the game's client area sits at (0, 0) of the root.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {

Display* pantalla = nullptr;
Window raiz = 0;

double ahora() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Spreads a pixel value into 8-bit components using the visual's masks.
int componente(unsigned long pixel, unsigned long mascara) {
    if (mascara == 0) {
        return 0;
    }
    int desplazamiento = 0;
    while (((mascara >> desplazamiento) & 1) == 0) {
        desplazamiento++;
    }
    const unsigned long valor = (pixel & mascara) >> desplazamiento;
    const unsigned long maximo = mascara >> desplazamiento;
    return static_cast<int>(valor * 255 / maximo);
}

bool pixelEs(int x, int y, int r, int g, int b) {
    XImage* img = XGetImage(pantalla, raiz, x, y, 1, 1, AllPlanes, ZPixmap);
    if (img == nullptr) {
        return false;
    }
    const unsigned long p = XGetPixel(img, 0, 0);
    const bool igual = componente(p, img->red_mask) == r && componente(p, img->green_mask) == g &&
                       componente(p, img->blue_mask) == b;
    XDestroyImage(img);
    return igual;
}

// A short nap between reads keeps the X server free for the program measured.
bool esperarPixel(int x, int y, int r, int g, int b, double limite) {
    const double fin = ahora() + limite;
    while (ahora() < fin) {
        if (pixelEs(x, y, r, g, b)) {
            return true;
        }
        usleep(250);
    }
    return false;
}

int uso() {
    std::fprintf(stderr, "usage: sondeo arranque X Y R G B LIMIT -- PROGRAM [ARG...]\n"
                         "       sondeo esperar X Y R G B LIMIT\n"
                         "       sondeo suma X Y W H\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return uso();
    }
    pantalla = XOpenDisplay(nullptr);
    if (pantalla == nullptr) {
        std::fprintf(stderr, "sondeo: no display\n");
        return 2;
    }
    raiz = DefaultRootWindow(pantalla);
    const char* modo = argv[1];
    if (std::strcmp(modo, "suma") == 0 && argc == 6) {
        const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
        const int w = std::atoi(argv[4]), h = std::atoi(argv[5]);
        XImage* img = XGetImage(pantalla, raiz, x, y, w, h, AllPlanes, ZPixmap);
        if (img == nullptr) {
            return 1;
        }
        unsigned long long suma = 1469598103934665603ULL;
        for (int j = 0; j < h; j++) {
            for (int i = 0; i < w; i++) {
                suma = (suma ^ XGetPixel(img, i, j)) * 1099511628211ULL;
            }
        }
        XDestroyImage(img);
        std::printf("%016llx\n", suma);
        return 0;
    }
    if (argc < 8) {
        return uso();
    }
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const int r = std::atoi(argv[4]), g = std::atoi(argv[5]), b = std::atoi(argv[6]);
    const double limite = std::atof(argv[7]);
    if (std::strcmp(modo, "esperar") == 0) {
        return esperarPixel(x, y, r, g, b, limite) ? 0 : 1;
    }
    if (std::strcmp(modo, "arranque") != 0 || argc < 10 || std::strcmp(argv[8], "--") != 0) {
        return uso();
    }
    // The previous program's window must be gone before the clock starts.
    const double finLimpio = ahora() + 5;
    while (pixelEs(x, y, r, g, b) && ahora() < finLimpio) {
        usleep(1000);
    }
    const double inicio = ahora();
    const pid_t hijo = fork();
    if (hijo == 0) {
        execvp(argv[9], argv + 9);
        _exit(127);
    }
    const bool visto = esperarPixel(x, y, r, g, b, limite);
    const double ms = (ahora() - inicio) * 1000;
    kill(hijo, SIGKILL);
    waitpid(hijo, nullptr, 0);
    if (!visto) {
        std::fprintf(stderr, "sondeo: no first frame within %.0f s\n", limite);
        return 1;
    }
    std::printf("%.1f\n", ms);
    return 0;
}
