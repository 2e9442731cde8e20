// Floor for play: the least a pass of the game's loop can do with the same
// library. Each pass copies 200 tiles into a 680 x 480 memory bitmap, copies
// that bitmap whole to the screen and sleeps 7 ms. The bitmap starts in the
// game's background colour, so the first copy shows the same colour the game's
// first frame does and one detector times both start-ups. Enlarged
// (GRAVANE_ESCALA), the bitmap is stretched into one of the window's size,
// which is copied to the screen: the least an enlarged window can cost.
#include "arranque_piso.h"
#include "presentation/recursos.h"

int main(int argc, char** argv) {
    arrancarBibliotecaComoElJuego();
    const long pasadas = pasadasPedidas(argc, argv);
    BITMAP* buffer = create_bitmap(680, 480);
    BITMAP* ficha = create_bitmap(20, 20);
    const int escala = escalaPiso();
    BITMAP* grande = escala > 1 ? create_bitmap(680 * escala, 480 * escala) : nullptr;
    clear_to_color(buffer, colorDe(RGB_FONDO));
    clear_to_color(ficha, colorDe(RGB_VACIA));
    for (long n = 0; pasadas < 0 || n < pasadas; n++) {
        for (int x = 0; x < 10; x++) {
            for (int y = 0; y < 20; y++) {
                blit(ficha, buffer, 0, 0, 240 + 20 * x, 40 + 20 * y, 20, 20);
            }
        }
        if (grande != nullptr) {
            stretch_blit(buffer, grande, 0, 0, 680, 480, 0, 0, 680 * escala, 480 * escala);
            blit(grande, screen, 0, 0, 0, 0, 680 * escala, 480 * escala);
        } else {
            blit(buffer, screen, 0, 0, 0, 0, 680, 480);
        }
        rest(7);
    }
    return 0;
}
END_OF_MAIN()
