/* Reports the message boxes open on Wine's desktop, for the Windows tests:
 * one line per box "caja <title>", then "texto <text>" for each static text
 * and "boton <left> <top> <right> <bottom> <text>" for each button, in screen
 * coordinates (the X root's, with no virtual desktop). Exit status 1 when no
 * box is open. */
#include <stdio.h>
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

int main(void) {
    EnumWindows(superior, 0);
    fflush(stdout);
    return cajas > 0 ? 0 : 1;
}
