// The page around the game: loads it with its fonts (side by side, with
// progress, every failure said within a bounded time), fits the picture to
// the screen (disponer), gives keys and touch buttons to the library's
// keyboard driver, starts the game only once the page has the player's
// attention and says when it has ended (a hidden page's pause is the game's
// own: plataforma_web.cpp asks Module.gravanePausa). In another site's frame
// it never takes the keys by itself, waits for a click, pauses out of view
// and tells the host what the game does (postMessage, see contarAlAnfitrion).
// <body data-estado> tells where the page is: cargando, clic (waiting for a
// click to start), jugando (first frame shown), terminado (the game ended),
// mensaje (the game's message is shown), error, sin-wasm; <body data-salida>
// the game's exit status once it has ended; <body data-partida> what the host
// was last told (waiting, playing, paused, over); <body data-disposicion> how
// the picture is placed (solo, lado, debajo) and <body data-escala> its scale
// in device pixels per game pixel, "ajustada" (fitted) or "suavizada" (fitted
// below one device pixel per game pixel, drawn smoothed).
"use strict";

(function () {
  var ANCHO = 680;
  var ALTO = 480;
  var FUENTES = ["fuente.pcx", "fuente2.pcx"];
  var SIN_AVANCE_MS = 10000;  // a download that stays still this long has failed
  var MARGEN = 8;             // CSS pixels around the touch buttons
  var HUECO = 8;              // between two buttons
  // A whole multiple of the picture (in device pixels) is kept while it is
  // at least this part of the width and height that would fit.
  var PARTE_ENTERA = 2 / 3;

  var cuerpo = document.body;
  var lienzo = document.getElementById("pantalla");
  var marco = document.getElementById("marco");
  var tactil = document.getElementById("tactil");
  var completa = document.getElementById("pantalla-completa");
  var hayMensaje = false;
  var empezado = false;
  var empezoElJuego = false;  // the game has shown its first frame
  // In another site's frame (a portal's page) the keys are the host's until
  // the player clicks into the game.
  var enMarco = (function () {
    try { return window.self !== window.top; } catch (x) { return true; }
  })();
  var enVista = true;         // the frame is within the host's view
  var pausaPedida = false;    // the host asked for the game's pause
  var partida = null;         // what the host was last told
  var puntos = 0;             // the score the game reported last
  var recargaPropia = false;  // the page reloads itself: nothing to ask

  function fijarEstado(estado) {
    cuerpo.setAttribute("data-estado", estado);
  }

  function estado() {
    return cuerpo.getAttribute("data-estado");
  }

  // A sentence ends with one full stop, whatever the text it is made of.
  function frase(texto) {
    texto = String(texto).trim();
    return /[.!?]$/.test(texto) ? texto : texto + ".";
  }

  function mostrarMensaje(texto, reintentar) {
    document.getElementById("mensaje-texto").textContent = texto;
    document.getElementById("reintentar").hidden = !reintentar;
    document.getElementById("mensaje").hidden = false;
    document.getElementById("clic").hidden = true;
    hayMensaje = true;
    fijarEstado("mensaje");
  }

  // A failure of the page or of the game: said once, with a way to try again.
  function fallo(texto) {
    if (hayMensaje || estado() === "terminado") {
      return;
    }
    mostrarMensaje(texto, true);
    fijarEstado("error");
  }

  // A failure of the game itself: before its first frame it never started.
  function falloDelJuego(que) {
    fallo((empezoElJuego ? "The game stopped: " : "The game could not start: ") +
          frase(que || "an error"));
  }

  function recargar() {
    recargaPropia = true;
    window.location.reload();
  }

  // "Play again" reloads the page, and the player's press is the click the
  // next game would wait for.
  function otraVez() {
    try { sessionStorage.setItem("gravane-otra-vez", "1"); } catch (x) { /* no storage */ }
    recargar();
  }

  function pidioOtraVez() {
    try {
      var si = sessionStorage.getItem("gravane-otra-vez") === "1";
      sessionStorage.removeItem("gravane-otra-vez");
      return si;
    } catch (x) {
      return false;
    }
  }

  document.getElementById("reintentar").addEventListener("click", recargar);

  // ---------------------------------------------------------------- the host

  // The host page (a portal) hears of each change of what the game does:
  // {type: "gravane", state: "waiting" | "playing" | "paused" | "over",
  // score}, posted to the parent window; the state is also <body
  // data-partida>.
  function contarAlAnfitrion(nuevo) {
    if (nuevo === partida) {
      return;
    }
    partida = nuevo;
    cuerpo.setAttribute("data-partida", nuevo);
    if (enMarco) {
      try {
        window.parent.postMessage({ type: "gravane", state: nuevo, score: puntos }, "*");
      } catch (x) { /* the host went away */ }
    }
    avisarSinTeclas();
  }

  // What the game reports (plataforma_web.cpp): each state with the score.
  // "saliendo" is the pass of Esc: after the game-over screen the lost
  // game's score stands, not the new game's 0.
  function oirEstado(que, suyos) {
    if (que === "saliendo") {
      if (partida !== "over") {
        puntos = suyos;
      }
      return;
    }
    puntos = suyos;
    if (que === "enPausa") {
      pausaPedida = false;
    }
    contarAlAnfitrion({ jugando: "playing", enPausa: "paused", partidaPerdida: "over" }[que]);
  }

  // The host may ask for the game's own pause (for an ad, say): P ends it,
  // as after a hidden page. Anything else posted is ignored.
  window.addEventListener("message", function (e) {
    var d = e.data;
    if (enMarco && e.source === window.parent && d && typeof d === "object" &&
        d.type === "gravane" && d.command === "pause" && partida === "playing") {
      pausaPedida = true;
    }
  });

  // A frame scrolled out of the host's view is like a hidden page.
  function vigilarVista() {
    if (!enMarco || typeof IntersectionObserver !== "function") {
      return;
    }
    new IntersectionObserver(function (cambios) {
      enVista = cambios[cambios.length - 1].isIntersecting;
      cuerpo.setAttribute("data-vista", enVista ? "si" : "no");
    }).observe(lienzo);
  }

  // The game pauses itself while this holds (plataforma_web.cpp).
  function pidePausa() {
    return document.hidden || !enVista || pausaPedida;
  }

  // ---------------------------------------------------------------- layout

  function conTacto() {
    return window.matchMedia("(pointer: coarse)").matches || "ontouchstart" in window ||
      navigator.maxTouchPoints > 0;
  }

  // The scale of the picture in a space of ancho x alto CSS pixels: a whole
  // number of device pixels per game pixel where that is near enough the
  // fitted size, else the fitted size itself: nearest-neighbour, or smoothed
  // below one device pixel per game pixel, where nearest-neighbour would drop
  // whole lines (the digits turn to bars).
  function escalaPara(ancho, alto, dpr) {
    var ajustada = Math.min(ancho / ANCHO, alto / ALTO);
    var entera = Math.floor(ajustada * dpr + 1e-6);
    if (entera >= 1 && entera / (ajustada * dpr) >= PARTE_ENTERA - 1e-6) {
      return { css: entera / dpr, dispositivo: entera, suave: false };
    }
    return { css: ajustada, dispositivo: null, suave: ajustada * dpr < 1 - 1e-6 };
  }

  // The screen's safe area (clear of a notch, rounded corners, a home bar),
  // as CSS pixels kept free at each edge: env() read through a hidden probe,
  // whose size follows the insets (a ResizeObserver lays out anew).
  var sonda = null;
  function margenesSeguros() {
    if (!sonda) {
      sonda = document.createElement("div");
      sonda.id = "sonda-segura";
      sonda.setAttribute("aria-hidden", "true");
      cuerpo.appendChild(sonda);
      if (typeof ResizeObserver === "function") {
        new ResizeObserver(function () { disponer(); }).observe(sonda);
      }
    }
    var e = getComputedStyle(sonda);
    return { arriba: parseFloat(e.paddingTop) || 0, derecha: parseFloat(e.paddingRight) || 0,
             abajo: parseFloat(e.paddingBottom) || 0, izquierda: parseFloat(e.paddingLeft) || 0 };
  }

  function enPixeles(valor, dpr) {
    return Math.floor(valor * dpr) / dpr;
  }

  function colocar(elemento, x, y) {
    elemento.style.left = x + "px";
    elemento.style.top = y + "px";
  }

  // Everything in place for the viewport as it is now: the picture alone
  // (solo), the touch buttons beside it (lado, landscape: moves on the left,
  // turn, pause and Enter on the right) or under it (debajo, portrait).
  function disponer() {
    var raiz = document.documentElement;
    var seguro = margenesSeguros();
    // Everything is placed in the safe area: (ox, oy) its corner, w x h its size.
    var ox = seguro.izquierda, oy = seguro.arriba;
    var w = Math.max(raiz.clientWidth - seguro.izquierda - seguro.derecha, 1);
    var h = Math.max(raiz.clientHeight - seguro.arriba - seguro.abajo, 1);
    var dpr = window.devicePixelRatio || 1;
    var botones = !tactil.hidden;
    var modo = !botones ? "solo" : w > h ? "lado" : "debajo";
    var b = (modo === "lado" ? w < 700 : h < 600) ? 48 : 56;
    var grupo = 2 * b + HUECO;  // each group of buttons is square
    var lleno = completa.hidden ? 0 : b;
    var zona;
    if (modo === "lado") {
      zona = { x: grupo + 2 * MARGEN, y: 0, w: w - 2 * grupo - 4 * MARGEN, h: h };
    } else if (modo === "debajo") {
      zona = { x: 0, y: 0, w: w, h: h - grupo - 2 * MARGEN };
    } else {
      zona = { x: 0, y: 0, w: w, h: h };
    }
    var escala = escalaPara(Math.max(zona.w, 1), Math.max(zona.h, 1), dpr);
    var ancho = escala.dispositivo ? escala.dispositivo * ANCHO / dpr : enPixeles(ANCHO * escala.css, dpr);
    var alto = escala.dispositivo ? escala.dispositivo * ALTO / dpr : enPixeles(ALTO * escala.css, dpr);
    lienzo.style.width = ancho + "px";
    lienzo.style.height = alto + "px";
    lienzo.style.imageRendering = escala.suave ? "auto" : "";
    colocar(marco, enPixeles(ox + zona.x + (zona.w - ancho) / 2, dpr),
            enPixeles(oy + zona.y + (zona.h - alto) / 2, dpr));
    var mover = document.getElementById("g-mover");
    var accion = document.getElementById("g-accion");
    tactil.style.setProperty("--b", b + "px");
    completa.style.setProperty("--f", (botones ? b : 40) + "px");
    if (modo === "lado") {
      var abajo = oy + h - MARGEN - grupo;
      colocar(mover, ox + MARGEN, abajo);
      colocar(accion, ox + w - MARGEN - grupo, abajo);
      colocar(completa, ox + w - MARGEN - (grupo + lleno) / 2,
              Math.max(oy + MARGEN, abajo - HUECO - lleno));
    } else if (modo === "debajo") {
      var y = oy + h - MARGEN - grupo;
      colocar(mover, ox + MARGEN, y);
      colocar(accion, ox + w - MARGEN - grupo, y);
      colocar(completa, ox + (w - lleno) / 2, y + (grupo - lleno) / 2);
    } else {
      colocar(completa, ox + w - 44, oy + 4);
    }
    cuerpo.setAttribute("data-disposicion", modo);
    cuerpo.setAttribute("data-escala", escala.dispositivo ? String(escala.dispositivo) :
                        escala.suave ? "suavizada" : "ajustada");
    vigilarCompletaDelNavegador();
  }

  // ---------------------------------------------------------------- input

  function pulsar(tecla, abajo) {
    if (tecla === "Enter" && estado() === "terminado") {
      if (abajo) {
        otraVez();  // the touch Enter presses "Play again"
      }
    } else if (window.Module && Module.allegroKey) {
      Module.allegroKey(tecla, abajo);
    }
  }

  // A button held holds its key; the library repeats it as a held key. The
  // touch is taken on a non-passive touchstart and cancelled, so the browser
  // neither waits for a gesture nor sends a mouse click after it: a tap
  // reaches the game as fast as a key.
  function prepararBotones() {
    var botones = tactil.querySelectorAll("button[data-tecla]");
    Array.prototype.forEach.call(botones, function (boton) {
      var tecla = boton.getAttribute("data-tecla");
      var dedos = {};
      var apretar = function () {
        if (!boton.classList.contains("pulsado")) {
          boton.classList.add("pulsado");
          pulsar(tecla, true);
        }
      };
      var soltar = function () {
        if (boton.classList.contains("pulsado")) {
          boton.classList.remove("pulsado");
          pulsar(tecla, false);
        }
      };
      boton.addEventListener("touchstart", function (e) {
        e.preventDefault();
        Array.prototype.forEach.call(e.changedTouches, function (t) { dedos[t.identifier] = 1; });
        apretar();
      }, { passive: false });
      var levantar = function (e) {
        e.preventDefault();
        Array.prototype.forEach.call(e.changedTouches, function (t) { delete dedos[t.identifier]; });
        if (Object.keys(dedos).length === 0) {
          soltar();
        }
      };
      boton.addEventListener("touchend", levantar, { passive: false });
      boton.addEventListener("touchcancel", levantar, { passive: false });
      // A mouse, or a pen without touch events.
      boton.addEventListener("mousedown", function (e) {
        e.preventDefault();
        apretar();
        var arriba = function () {
          window.removeEventListener("mouseup", arriba);
          soltar();
        };
        window.addEventListener("mouseup", arriba);
      });
      boton.addEventListener("contextmenu", function (e) { e.preventDefault(); });
    });
    var mostrar = function () {
      if (tactil.hidden) {
        tactil.hidden = false;
        disponer();
      }
    };
    if (conTacto()) {
      tactil.hidden = false;
    }
    // A touch screen that did not say so shows the buttons at its first touch.
    window.addEventListener("touchstart", mostrar, { passive: true });
    // No pan, zoom or pull-to-refresh from a touch anywhere on the page,
    // except on the page's own buttons that take clicks.
    document.addEventListener("touchmove", function (e) { e.preventDefault(); }, { passive: false });
    document.addEventListener("contextmenu", function (e) { e.preventDefault(); });
    document.addEventListener("dblclick", function (e) { e.preventDefault(); });
  }

  // Registered before the library's own listeners, so these come first:
  // Tab leaves the game (the library would keep it), and the Esc that ends
  // fullscreen is the browser's, never the game's.
  function prepararTeclas() {
    var quitada = {};
    var filtrar = function (e) {
      var enCompleta = document.fullscreenElement || document.webkitFullscreenElement;
      var esc = e.key === "Escape" || e.key === "Esc";
      if (e.key === "Tab" || (esc && (enCompleta || quitada[e.key]))) {
        e.stopImmediatePropagation();
        if (esc && e.type === "keydown") {
          quitada[e.key] = true;
          if (enCompleta) {
            salirDeCompleta();
          }
        } else if (esc) {
          delete quitada[e.key];
        }
      }
    };
    window.addEventListener("keydown", filtrar, true);
    window.addEventListener("keyup", filtrar, true);
    window.addEventListener("keydown", guardarTecla);
  }

  // Keys that would scroll a host page (in a frame) or a page of its own.
  var DESPLAZAN = { ArrowUp: 1, ArrowDown: 1, ArrowLeft: 1, ArrowRight: 1, PageUp: 1,
                    PageDown: 1, Home: 1, End: 1, " ": 1, Spacebar: 1 };

  // Whenever the page has the keys it keeps them: the game's, and after the
  // game those that scroll (Space still presses a button that has the
  // focus); Enter on the cover after the game presses "Play again".
  function guardarTecla(e) {
    if (e.ctrlKey || e.altKey || e.metaKey) {
      return;
    }
    var boton = document.activeElement && document.activeElement.tagName === "BUTTON";
    if (e.key === "Enter" && estado() === "terminado") {
      e.preventDefault();
      otraVez();
    } else if (DESPLAZAN[e.key] && !((e.key === " " || e.key === "Spacebar") && boton)) {
      e.preventDefault();
    }
  }

  // ---------------------------------------------------------------- fullscreen

  function salirDeCompleta() {
    var salir = document.exitFullscreen || document.webkitExitFullscreen;
    if (salir) {
      try { Promise.resolve(salir.call(document)).catch(function () {}); } catch (x) { /* gone */ }
    }
  }

  function prepararCompleta() {
    var pedir = document.documentElement.requestFullscreen ||
      document.documentElement.webkitRequestFullscreen;
    if (!pedir || !(document.fullscreenEnabled || document.webkitFullscreenEnabled)) {
      return;  // not here (an iPhone, a frame not allowed it): no control
    }
    completa.hidden = false;
    var alternar = function (e) {
      e.preventDefault();
      if (document.fullscreenElement || document.webkitFullscreenElement) {
        salirDeCompleta();
      } else {
        try {
          Promise.resolve(pedir.call(document.documentElement, { navigationUI: "hide" }))
            .catch(function () {});
        } catch (x) { /* refused */ }
      }
      enfocar();
    };
    completa.addEventListener("click", alternar);
    var quieto = null;
    document.addEventListener("mousemove", function () {
      cuerpo.classList.add("raton");
      clearTimeout(quieto);
      quieto = setTimeout(function () { cuerpo.classList.remove("raton"); }, 2500);
    });
    completa.addEventListener("touchend", alternar, { passive: false });
    completa.addEventListener("touchstart", function (e) { e.preventDefault(); }, { passive: false });
    document.addEventListener("fullscreenchange", disponer);
    document.addEventListener("webkitfullscreenchange", disponer);
  }

  // In the browser's own full screen (F11, not the page's control) Esc
  // reaches the game and ends it: the player is told so on entering it.
  var enCompletaAntes = null;  // unknown until the first layout: no word at load
  var avisoCompleta = null;
  function vigilarCompletaDelNavegador() {
    var suya = !enMarco && !(document.fullscreenElement || document.webkitFullscreenElement) &&
      screen.width > 0 && window.innerWidth >= screen.width && window.innerHeight >= screen.height;
    var aviso = document.getElementById("aviso-completa");
    if (suya && enCompletaAntes === false && !conTacto()) {
      aviso.hidden = false;
      clearTimeout(avisoCompleta);
      avisoCompleta = setTimeout(function () { aviso.hidden = true; }, 8000);
    } else if (!suya) {
      aviso.hidden = true;
    }
    enCompletaAntes = suya;
  }

  // While a game plays on a page in view that has lost the keys (Tab took
  // them to the browser or the host), a quiet word says how to give them
  // back; the game plays on. Touch players need no keys.
  var sinTeclas = false;  // the page had the keys and lost them (blur)
  function avisarSinTeclas(e) {
    if (e && (e.type === "blur" || e.type === "focus")) {
      sinTeclas = e.type === "blur";
    }
    var aviso = document.getElementById("aviso-teclas");
    aviso.hidden = !(sinTeclas && estado() === "jugando" && partida !== "over" &&
                     !document.hidden && tactil.hidden);
  }

  // Leaving (F5, Back, closing) asks first only while a game is being played.
  window.addEventListener("beforeunload", function (e) {
    if (!recargaPropia && estado() === "jugando" && (partida === "playing" || partida === "paused")) {
      e.preventDefault();
      e.returnValue = "";
    }
  });

  // ---------------------------------------------------------------- attention

  // The canvas takes the keys without scrolling a host page to its frame.
  function enfocar() {
    try {
      lienzo.focus({ preventScroll: true });
    } catch (x) {
      lienzo.focus();
    }
  }

  // The game starts once the page has the keys; where it cannot take them
  // at load (a tab opened behind) or must not (another site's frame: the
  // keys are the host page's), it waits behind "Click to play" and the
  // board does not move until a click or a tap into the page.
  function esperarAtencion() {
    var clic = document.getElementById("clic");
    var alEnfocar = function () {
      if (!document.hidden) {
        empezar();
      }
    };
    var empezar = function () {
      if (empezado) {
        return;
      }
      empezado = true;
      clic.hidden = true;
      window.removeEventListener("focus", alEnfocar);
      document.removeEventListener("click", empezar);
      document.removeEventListener("touchend", empezar);
      enfocar();
      if (!hayMensaje) {
        fijarEstado("cargando");
        Module.removeRunDependency("atencion");
      }
    };
    var pedida = pidioOtraVez();
    if (!enMarco || pedida) {
      enfocar();
      if ((document.hasFocus() || enMarco) && !document.hidden) {
        empezado = true;
        return;
      }
      window.addEventListener("focus", alEnfocar);
    }
    Module.addRunDependency("atencion");
    Module.paginaLista = function () {
      if (!empezado && !hayMensaje) {
        clic.hidden = false;
        fijarEstado("clic");
        contarAlAnfitrion("waiting");
      }
    };
    document.addEventListener("click", empezar);
    document.addEventListener("touchend", empezar);
  }

  // ---------------------------------------------------------------- loading

  var recibidos = {};
  var totales = {};

  function avance() {
    var r = 0, t = 0;
    for (var n in totales) {
      t += totales[n];
      r += Math.min(recibidos[n] || 0, totales[n]);
    }
    var barra = document.getElementById("progreso");
    if (t > 0) {
      barra.value = r / t;
      document.getElementById("estado-texto").textContent =
        "Loading… " + Math.floor(100 * r / t) + " %";
    }
  }

  // A file's bytes, with progress; rejected with a sentence for the player
  // when missing, cut short or still for SIN_AVANCE_MS.
  function traer(nombre, tamano) {
    var control = typeof AbortController === "function" ? new AbortController() : null;
    totales[nombre] = tamano;
    recibidos[nombre] = 0;
    var quieto = null;
    var vigilar = function (rechazar) {
      clearTimeout(quieto);
      quieto = setTimeout(function () {
        if (control) {
          control.abort();
        }
        rechazar(new Error("The download of " + nombre + " stopped: the network or the " +
                           "server is not answering."));
      }, SIN_AVANCE_MS);
    };
    return new Promise(function (resolver, rechazar) {
      vigilar(rechazar);
      fetch(nombre, control ? { signal: control.signal } : {}).then(function (r) {
        if (!r.ok) {
          throw new Error("The game's file " + nombre + " could not be loaded (" + r.status +
                          " " + r.statusText + ").");
        }
        var largo = Number(r.headers.get("Content-Length")) || 0;
        if (largo > 0 && !r.headers.get("Content-Encoding")) {
          totales[nombre] = largo;
        }
        if (!r.body || !r.body.getReader) {
          return r.arrayBuffer();
        }
        var lector = r.body.getReader();
        var trozos = [];
        var n = 0;
        var leer = function () {
          return lector.read().then(function (p) {
            if (p.done) {
              var todo = new Uint8Array(n);
              var i = 0;
              trozos.forEach(function (t) { todo.set(t, i); i += t.length; });
              return todo.buffer;
            }
            trozos.push(p.value);
            n += p.value.length;
            recibidos[nombre] = n;
            avance();
            vigilar(rechazar);
            return leer();
          });
        };
        return leer();
      }).then(function (datos) {
        clearTimeout(quieto);
        recibidos[nombre] = totales[nombre];
        avance();
        resolver(datos);
      }, function (e) {
        clearTimeout(quieto);
        rechazar(e instanceof TypeError || (e && e.name === "AbortError") ?
          new Error("The game's file " + nombre + " could not be downloaded: the network " +
                    "or the server failed.") : e);
      });
    });
  }

  // Each font into the game's working folder. One that cannot be fetched
  // is said as any other file (the game never starts); one that is damaged
  // the game itself says it cannot load.
  function cargarFuentes(promesas) {
    Module.addRunDependency("fuentes");
    Promise.all(promesas.map(function (p, i) {
      return p.then(function (datos) {
        Module.FS.writeFile("/" + FUENTES[i], new Uint8Array(datos));
      });
    })).then(function () {
      Module.removeRunDependency("fuentes");
      if (Module.paginaLista) {
        Module.paginaLista();
      }
    }, function (e) {
      fallo(e.message);
    });
  }

  // The game's WebAssembly from the bytes fetched with progress; a damaged
  // file is said as such, not as the compiler's words.
  function instanciar(wasm) {
    return function (importaciones, recibir) {
      wasm.then(function (bytes) {
        return WebAssembly.instantiate(bytes, importaciones).then(function (r) {
          recibir(r.instance, r.module);
        }, function (e) {
          fallo(e instanceof WebAssembly.CompileError ?
            "The game's file gravane.wasm is damaged (cut short or changed); download the " +
            "game again." : "This browser refused to run the game's WebAssembly: " + e.message);
        });
      }, function (e) {
        fallo(e.message);
      });
      return {};
    };
  }

  // The game's script from its fetched text; a script cut short or damaged
  // says so.
  var enGuion = false;
  function ejecutarGuion(texto) {
    var guion = document.createElement("script");
    window.__gravaneGuion = false;
    guion.text = texto + "\n;window.__gravaneGuion = true;";
    enGuion = true;
    document.body.appendChild(guion);
    enGuion = false;
    if (!window.__gravaneGuion) {
      fallo("The game's file gravane.js is damaged (cut short or changed); download the game " +
            "again.");
    }
  }

  // The game's end: its exit status goes on <body data-salida> as a desktop
  // reports it (0 after Esc, 255 after its message); the picture is covered,
  // since the game has drawn the next game's board before ending.
  function terminar(salida) {
    cuerpo.setAttribute("data-salida", String(salida & 255));
    if (hayMensaje) {
      return;
    }
    fijarEstado("terminado");
    contarAlAnfitrion("over");
    document.getElementById("fin-puntos").textContent = "Your score: " + puntos;
    document.getElementById("fin").hidden = false;
    document.getElementById("aviso-teclas").hidden = true;
    if (document.hasFocus()) {  // a frame without the keys never takes them
      document.getElementById("otra-vez").focus({ preventScroll: true });
    }
    esperarBotonA(otraVez);
  }

  document.getElementById("otra-vez").addEventListener("click", otraVez);

  // The pad's help shows once the page has seen a standard pad.
  window.addEventListener("gamepadconnected", function (e) {
    if (e.gamepad && e.gamepad.mapping === "standard") {
      cuerpo.classList.add("con-mando");
    }
  });

  // A pad's A (the south button of a standard pad) pressed on the cover: the
  // game, which read the pads, has ended, so the page reads them each frame
  // until then. A held as the cover came must be let go first.
  function esperarBotonA(accion) {
    if (!navigator.getGamepads) {
      return;
    }
    var antes = true;
    var mirar = function () {
      var pads = navigator.getGamepads();
      var ahora = false;
      for (var i = 0; i < pads.length; i++) {
        var p = pads[i];
        if (p && p.connected && p.mapping === "standard" && p.buttons[0] && p.buttons[0].pressed) {
          ahora = true;
        }
      }
      if (ahora && !antes) {
        accion();
        return;
      }
      antes = ahora;
      window.requestAnimationFrame(mirar);
    };
    window.requestAnimationFrame(mirar);
  }

  // ---------------------------------------------------------------- start

  // Laid out first: a message given below has its box in the viewport.
  prepararTeclas();
  prepararBotones();
  prepararCompleta();
  disponer();
  window.addEventListener("resize", disponer);
  window.addEventListener("orientationchange", disponer);
  if (window.visualViewport) {
    window.visualViewport.addEventListener("resize", disponer);
  }
  // A new display scale (the window moved to another screen, the zoom
  // changed) fires no resize of its own.
  (function vigilarResolucion() {
    if (window.matchMedia) {
      var m = window.matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
      var cambio = function () {
        m.removeEventListener("change", cambio);
        disponer();
        vigilarResolucion();
      };
      if (m.addEventListener) {
        m.addEventListener("change", cambio);
      }
    }
  })();
  window.addEventListener("focus", avisarSinTeclas);
  window.addEventListener("blur", avisarSinTeclas);
  document.addEventListener("visibilitychange", avisarSinTeclas);
  vigilarVista();

  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    mostrarMensaje("This browser cannot run WebAssembly, which the game needs.");
    fijarEstado("sin-wasm");
    return;
  }

  // Opened from a file, the browser refuses to fetch the game's .wasm and
  // fonts beside the page (file:// has no origin): a web server is needed.
  if (window.location.protocol === "file:") {
    mostrarMensaje("This page must be opened through a web server, not as a file: the " +
      "browser does not let it load the game beside it. In this folder, run " +
      "\"python3 -m http.server\" and open http://localhost:8000/");
    fijarEstado("error");
    return;
  }

  // In a frame sandboxed without allow-same-origin the page has no origin,
  // and the browser refuses it its own files.
  if (window.origin === "null") {
    mostrarMensaje("This game cannot load inside this frame: the site showing it sandboxes " +
      "the frame without \"allow-same-origin\", so the browser refuses it its own files. " +
      "Open the game on a page of its own: " + window.location.href);
    fijarEstado("error");
    return;
  }

  // Any error left uncaught (a script, the game at any later moment) ends
  // in a message, never in a still picture.
  window.addEventListener("error", function (e) {
    if ((e.error && e.error.name === "ExitStatus") || enGuion) {
      return;  // the game's script, damaged, is said by ejecutarGuion
    }
    falloDelJuego(e.message);
  });
  window.addEventListener("unhandledrejection", function (e) {
    if (e.reason && e.reason.name === "ExitStatus") {
      return;
    }
    falloDelJuego(e.reason && e.reason.message || e.reason);
  });

  // ---------------------------------------------------------------- releases

  // A new release's worker installs beside the one serving this page and
  // waits (sw.js): the page says a new version is ready, with a button to
  // take it; otherwise it is taken at the next start, before anything of
  // the game is loaded. Taking it is asking the worker to come in, then
  // reloading the page whole once it has, so no page runs two releases'
  // files. A page of the old release that has not started its game yet
  // when another page takes the new one reloads too.
  var trabajador = "serviceWorker" in navigator && window.isSecureContext ?
    navigator.serviceWorker : null;
  // Only a page that a release already served at its load can be offered a
  // newer one: on a first visit the worker installing is this page's own,
  // which a busy browser may still show as waiting once it has taken the page.
  var servidaAlCargar = !!(trabajador && trabajador.controller);

  function tomarVersion(nuevo) {
    recargaPropia = true;
    nuevo.postMessage("tomar");
  }

  function ofrecerVersion(nuevo) {
    document.getElementById("version-nueva").hidden = false;
    document.getElementById("tomar-version").onclick = function () {
      if (nuevo) {
        tomarVersion(nuevo);
      } else {
        recargar();
      }
    };
  }

  function vigilarVersiones(registro) {
    var vigilar = function (nuevo) {
      var listo = function () {
        if (nuevo.state === "installed" && servidaAlCargar && nuevo !== trabajador.controller) {
          ofrecerVersion(nuevo);
        }
      };
      nuevo.addEventListener("statechange", listo);
      listo();
    };
    if (registro.waiting) {
      vigilar(registro.waiting);
    }
    if (registro.installing) {
      vigilar(registro.installing);
    }
    registro.addEventListener("updatefound", function () {
      if (registro.installing) {
        vigilar(registro.installing);
      }
    });
  }

  // Resolved true when a waiting release is being taken (the page reloads).
  function tomarLaQueEspera() {
    if (!trabajador || !trabajador.controller) {
      return Promise.resolve(false);
    }
    var aTiempo = new Promise(function (resolver) { setTimeout(resolver, 3000, false); });
    return Promise.race([trabajador.getRegistration().then(function (r) {
      if (r && r.waiting) {
        tomarVersion(r.waiting);
        return true;
      }
      return false;
    }, function () { return false; }), aTiempo]);
  }

  if (trabajador) {
    var primero = trabajador.controller;
    trabajador.addEventListener("controllerchange", function () {
      if (!primero) {
        primero = trabajador.controller;  // the first install took this page
      } else if (recargaPropia || !empezoElJuego) {
        recargar();
      } else {
        ofrecerVersion(null);  // the game plays on with the files it has
      }
    });
  }

  // ---------------------------------------------------------------- loading starts

  // The page's address gives what the desktop game's environment does:
  // ?GRAVANE_SEMILLA=N fixes the draw of pieces, as the variable does there.
  function entornoDeLaDireccion() {
    var semilla = new URLSearchParams(window.location.search).get("GRAVANE_SEMILLA");
    if (semilla !== null) {
      Module.ENV.GRAVANE_SEMILLA = semilla;
    }
  }

  function cargar() {
    // Each download's failure is said where it is used (a file the game
    // asks for before the one that failed has arrived is no error of its own).
    var enCamino = function (p) {
      p.catch(function () {});
      return p;
    };
    var fuentes = FUENTES.map(function (nombre) { return enCamino(traer(nombre, 4096)); });
    var wasm = enCamino(traer("gravane.wasm", 400000));
    var guion = enCamino(traer("gravane.js", 80000));

    window.Module = {
      canvas: lienzo,
      arguments: [],
      preRun: [entornoDeLaDireccion, function () { cargarFuentes(fuentes); },
               esperarAtencion],
      instantiateWasm: instanciar(wasm),
      allegroMessage: function (texto) {
        mostrarMensaje(texto, true);
      },
      onAllegroFrame: function () {
        if (!hayMensaje) {
          empezoElJuego = true;
          fijarEstado("jugando");
          avisarSinTeclas();
        }
      },
      gravanePausa: pidePausa,
      gravaneEstado: oirEstado,
      onExit: terminar,
      onAbort: falloDelJuego,
      print: function (t) { console.log(t); },
      printErr: function (t) { console.warn(t); }
    };

    guion.then(function (datos) {
      ejecutarGuion(new TextDecoder().decode(datos));
    }, function (e) {
      fallo(e.message);
    });

    if (trabajador) {
      trabajador.register("sw.js").then(vigilarVersiones, function () { /* plays online */ });
    }
  }

  if (!enMarco) {
    enfocar();
  }
  tomarLaQueEspera().then(function (tomada) {
    // A worker that never comes in leaves the old release serving, whole.
    setTimeout(cargar, tomada ? SIN_AVANCE_MS : 0);
  });
})();
