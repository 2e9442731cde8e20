#include "sin_pantalla.h"

#include <allegro.h>
#include <cerrno>
#include <cstdlib>
#include <pthread.h>

namespace {

// The library's display-less system driver has no mutexes and no timer
// driver, so install_timer would call a null mutex hook; these fill the gap
// with plain pthread mutexes and the library's own pthread timer.
void* crearMutex() {
    auto* m = new pthread_mutex_t;
    pthread_mutexattr_t atributos;
    pthread_mutexattr_init(&atributos);
    pthread_mutexattr_settype(&atributos, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m, &atributos);
    pthread_mutexattr_destroy(&atributos);
    return m;
}
void destruirMutex(void* m) {
    pthread_mutex_destroy(static_cast<pthread_mutex_t*>(m));
    delete static_cast<pthread_mutex_t*>(m);
}
void bloquearMutex(void* m) {
    pthread_mutex_lock(static_cast<pthread_mutex_t*>(m));
}
void liberarMutex(void* m) {
    pthread_mutex_unlock(static_cast<pthread_mutex_t*>(m));
}

_DRIVER_INFO temporizadores[] = {{TIMERDRV_UNIX_PTHREADS, &timerdrv_unix_pthreads, TRUE},
                                 {0, nullptr, 0}};
_DRIVER_INFO* listaTemporizadores() {
    return temporizadores;
}

} // namespace

bool iniciarBibliotecaSinPantalla() {
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
        return false;
    }
    system_driver->create_mutex = crearMutex;
    system_driver->destroy_mutex = destruirMutex;
    system_driver->lock_mutex = bloquearMutex;
    system_driver->unlock_mutex = liberarMutex;
    system_driver->timer_drivers = listaTemporizadores;
    set_color_depth(32);
    return install_timer() == 0;
}

std::string crearCarpetaTemporal(const char* nombre) {
    const char* tmp = std::getenv("TMPDIR");
    std::string plantilla =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + nombre + "-XXXXXX";
    return mkdtemp(plantilla.data()) != nullptr ? plantilla : std::string();
}
