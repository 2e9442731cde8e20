// Floor for the pause and the game-over screen: the library started as the
// game starts it, then nothing but a 10 ms sleep in a loop, which is what the
// game's two waits do between their key tests.
#include "arranque_piso.h"

int main(int argc, char** argv) {
    arrancarBibliotecaComoElJuego();
    const long pasadas = pasadasPedidas(argc, argv);
    for (long n = 0; pasadas < 0 || n < pasadas; n++) {
        rest(10);
    }
    return 0;
}
END_OF_MAIN()
