// Entry of the game: start-up, the two timers, the games, shutdown.
#include <allegro.h>
#include <cstdlib>

#include "shell/juego.h"
#include "shell/plataforma.h"

int main() {
    init();
    std::srand(semillaDelAzar());
    install_int(pasoUnPeriodo, periodo);
    install_int(aumentarVelocidad, periodoAumentoVelocidad * 1000);
    jugarPartidas();
    deinit();
    return 0;
}
END_OF_MAIN()
