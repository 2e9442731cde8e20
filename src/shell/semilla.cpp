// The draw's seed, read the same way on every system.
#include <cstdlib>
#include <ctime>

#include "shell/plataforma.h"

// Anything but a plain decimal number leaves the clock's seed.
unsigned semillaDelAzar() {
    const char* texto = std::getenv("GRAVANE_SEMILLA");
    if (texto != nullptr && *texto >= '0' && *texto <= '9') {
        char* fin = nullptr;
        const unsigned long valor = std::strtoul(texto, &fin, 10);
        if (*fin == '\0') {
            return static_cast<unsigned>(valor);
        }
    }
    return static_cast<unsigned>(std::time(nullptr));
}
