// The reader of a system without one: the game plays by its keys alone.
#include "shell/mando.h"

void iniciarMandos() {}
