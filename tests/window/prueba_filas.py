"""A row filled across and removed, and the score that counts it, all read
off the screen.

The draw is fixed (GRAVANE_SEMILLA), so a run repeats the one before on the
same system; but each C library draws its own sequence from a seed, so the
test plays whatever pieces come. It reads each piece's kind off the board,
chooses where it goes (the place that best fills the rows, the usual holes,
heights and bumps weighed, a removed row above all), and turns, moves and
drops it there by keys, each press held until the screen shows its effect,
until a settle removes a row. After each settle the board must be the one
predicted and the score the one counted:

- every descent step adds 5, and a piece enters with its lowest block on
  row 3 and keeps its lowest row through every turn and move, so the steps
  so far are each settled piece's rows come down plus one for its settle,
  and the falling piece's rows come down;
- a settle removing n rows adds 100 n n (1000 - p) for the gravity period p
  then, 600 ms less 18 for each 12 s of play: the clock bounds that count.

A shot caught while the game copies its picture to the window (half the old
frame, half the new) shows neither, and is taken again."""

import time

import ventana as v

# Pieces played before giving up on a row: a place that leaves no hole is
# there for most pieces, and ten blocks make a row.
MAS_PIEZAS = 20

# How long a picture that should be there may take to show, a frame every
# gravity period at the least: a picture still wrong by then is wrong.
PARA_VERLO = 30

# The weights of a place: a removed row, a hole, the height and the bumps.
PESOS = (10.0, -0.36, -0.51, -0.18)


def girada(forma):
    """A shape (normalised, rows counted upwards) a quarter turn clockwise."""
    return v.girada_a_la_derecha({(x, -arriba) for x, arriba in forma})


def orientaciones(tipo):
    """[(turns, shape)] of the different shapes a kind takes, each with the
    fewest turns from its catalogue orientation."""
    forma, vistas = v.normalizar(v.CATALOGO[tipo]), []
    for giros in range(4):
        if forma not in [f for _, f in vistas]:
            vistas.append((giros, forma))
        forma = girada(forma)
    return vistas


def en(forma, columna, fila):
    """The cells of a shape with its leftmost column and lowest row there."""
    return {(columna + x, fila - arriba) for x, arriba in forma}


def libre(celdas, asentadas):
    return all(0 <= x < v.COLUMNAS and y <= v.ULTIMA_FILA and (x, y) not in asentadas
               for x, y in celdas)


def sin_filas_llenas(celdas):
    """The board after its full rows are removed, the rows above each one down
    one row, and how many rows went."""
    llenas = sorted(y for y in {y for _, y in celdas}
                    if all((x, y) in celdas for x in range(v.COLUMNAS)))
    quedan = {}
    for (x, y), tipo in celdas.items():
        if y not in llenas:
            quedan[(x, y + sum(1 for f in llenas if f > y))] = tipo
    return quedan, len(llenas)


def valor(celdas, quitadas):
    """How good a board is to play on, after `quitadas` rows removed."""
    alturas, huecos = [], 0
    for x in range(v.COLUMNAS):
        filas = [y for cx, y in celdas if cx == x]
        cima = min(filas) if filas else v.ULTIMA_FILA + 1
        alturas.append(v.ULTIMA_FILA + 1 - cima)
        huecos += sum(1 for y in range(cima, v.ULTIMA_FILA + 1) if (x, y) not in celdas)
    baches = sum(abs(a - b) for a, b in zip(alturas, alturas[1:]))
    return sum(p * c for p, c in zip(PESOS, (quitadas, huecos, sum(alturas), baches)))


def elegir(tipo, asentadas):
    """The best place for a piece of this kind dropped from its entry:
    (turns, shape, leftmost column, cells where it settles)."""
    mejor = None
    for giros, forma in orientaciones(tipo):
        ancho = max(x for x, _ in forma) + 1
        for columna in range(v.COLUMNAS - ancho + 1):
            fila = 3
            if not libre(en(forma, columna, fila), asentadas):
                continue
            while libre(en(forma, columna, fila + 1), asentadas):
                fila += 1
            celdas = en(forma, columna, fila)
            despues, quitadas = sin_filas_llenas({**asentadas, **{c: tipo for c in celdas}})
            puntos = valor(despues, quitadas)
            if mejor is None or puntos > mejor[0]:
                mejor = (puntos, giros, forma, columna, celdas)
    if mejor is None:
        raise AssertionError("no place for a %s on %s" % (tipo, v.dibujo_del_tablero(asentadas)))
    return mejor[1:]


def fila_de(captura, asentadas, tipo, forma, columna):
    """The lowest row of the falling piece if the shot shows exactly the
    settled blocks and a whole piece of this kind, shape and leftmost column
    (its cells on the visible rows); else None. A shot taken while the game
    copied a frame over the one before shows neither and gives None."""
    tablero = captura.tablero()
    if any(tablero.get(c) != k for c, k in asentadas.items()):
        return None
    cayendo = {c: k for c, k in tablero.items() if c not in asentadas}
    for fila in range(3, v.ULTIMA_FILA + 1):
        if cayendo == {c: tipo for c in en(forma, columna, fila) if c[1] >= v.PRIMERA_FILA}:
            return fila
    return None


def entrando(captura, asentadas, tipo):
    """fila_de() of a piece of this kind as it enters: catalogue shape, entry column."""
    return fila_de(captura, asentadas, tipo, v.normalizar(v.CATALOGO[tipo]), v.COLUMNA_ENTRADA)


def premios(quitadas, segundos):
    """What a settle removing that many rows may add besides its step, for
    each speed-up the time played may have taken."""
    return {100 * quitadas * quitadas * (1000 - max(600 - 18 * k, 60))
            for k in range(int(segundos // 12) + 1)}


class Filas(v.CasoDeJuego):
    def test_a_full_row_is_removed_and_scored(self):
        inicio = time.monotonic()
        juego = self.iniciar_juego(entorno_extra={"GRAVANE_SEMILLA": v.SEMILLA_SIETE})
        asentadas = {}
        pasos = 0  # descent steps of the settled pieces, each settle's included
        tipo = v.tipo_unico(juego.capturar().tablero())
        captura = juego.esperar_pantalla(lambda s: entrando(s, asentadas, tipo) is not None,
                                que="the first piece whole")
        for n in range(MAS_PIEZAS):
            forma, columna = v.normalizar(v.CATALOGO[tipo]), v.COLUMNA_ENTRADA

            def fila(s):
                return fila_de(s, asentadas, tipo, forma, columna)

            # A row down first, so that the panel is read from a frame after
            # this piece entered (its blocks are compared on the visible rows,
            # so a turned shape need not show whole).
            antes = fila(captura)
            captura = juego.pulsar_hasta("Down", lambda s: (fila(s) or 0) > antes,
                                    que="the %s a row lower" % tipo)
            siguiente = captura.siguiente_pieza()[0]
            self.assertEqual(captura.siguiente_pieza()[1], v.CATALOGO.get(siguiente), "the panel")

            giros, destino_forma, destino_columna, destino = elegir(tipo, asentadas)
            for _ in range(giros):
                forma = girada(forma)
                captura = juego.pulsar_hasta("Up", lambda s: fila(s) is not None,
                                        que="the %s turned to %s" % (tipo, sorted(forma)))
            self.assertEqual(forma, destino_forma)
            while columna != destino_columna:
                tecla = "Right" if destino_columna > columna else "Left"
                columna += 1 if tecla == "Right" else -1
                captura = juego.pulsar_hasta(tecla, lambda s: fila(s) is not None,
                                        que="the %s to column %d" % (tipo, columna))

            # Down, a row a press, until the piece has settled and the next one
            # entered: the board then is the one predicted.
            juntas = {**asentadas, **{c: tipo for c in destino}}
            esperadas, quitadas = sin_filas_llenas(juntas)
            while True:
                antes = fila(captura)
                captura = juego.pulsar_hasta(
                    "Down", lambda s: (fila(s) or 0) > antes or
                    entrando(s, esperadas, siguiente) is not None or
                    entrando(s, juntas, siguiente) is not None,
                    que="the %s a row lower or settled" % tipo)
                if entrando(captura, esperadas, siguiente) is not None:
                    break
                if entrando(captura, juntas, siguiente) is not None:
                    self.fail("the %s settled and its full row(s) stayed: %s"
                              % (tipo, v.dibujo_del_tablero(juntas)))
                self.assertLessEqual(fila(captura), v.fila_mas_baja(destino), "the %s fell past where it "
                                     "settles, on %s" % (tipo, v.dibujo_del_tablero(asentadas)))
            pasos += v.fila_mas_baja(destino) - 2
            posibles = premios(quitadas, time.monotonic() - inicio) if quitadas else {0}
            malos = {}  # a row of the next piece: (score read, score counted), where they differ

            def contado(s):
                """The board predicted with the score counted for it; or a wrong
                score on three frames (one frame half copied is not three)."""
                entra = entrando(s, esperadas, siguiente)
                if entra is None:
                    raise AssertionError("the board %s" % v.dibujo_del_tablero(s.tablero()))
                base = 5 * (pasos + entra - 3)
                if s.leer_puntos() is not None and s.leer_puntos() - base in posibles:
                    return True
                if s.leer_puntos() is not None:
                    malos[entra] = (s.leer_puntos(), base)
                if len(malos) >= 3:
                    return True
                raise AssertionError("the board as predicted and the score read %s, counted "
                                     "%d%s" % (s.leer_puntos(), base, " with a row award of %s"
                                               % sorted(posibles) if quitadas else ""))
            captura = juego.esperar_pantalla(contado, plazo=PARA_VERLO, que=(
                "the board after the settle of piece %d (%s) with its score, %s: %s" % (
                    n + 1, tipo, "%d row(s) removed" % quitadas if quitadas else "no row removed",
                    v.dibujo_del_tablero(esperadas))))
            if len(malos) >= 3:
                self.fail("after the settle of piece %d (%s, %s), frame by frame the score "
                          "read and its descent steps' 5s counted: %s%s" % (
                              n + 1, tipo, "%d row(s) removed" % quitadas if quitadas else
                              "no row removed", sorted(malos.values()),
                              "; on top of them a row award of %s" % sorted(posibles)
                              if quitadas else ""))
            asentadas, tipo = esperadas, siguiente
            if quitadas:
                break
        else:
            self.fail("no row removed in %d pieces: %s" % (MAS_PIEZAS, v.dibujo_del_tablero(asentadas)))
        self.assertEqual(juego.esc_hasta_salir(), 0)


if __name__ == "__main__":
    v.principal()
