// The page around the game: loads it with its fonts (side by side, with
// progress, every failure said within a bounded time), fits the picture to
// the screen (disponer), gives keys and touch buttons to the library's
// keyboard driver, starts the game only once the page has the player's
// attention and says when it has ended (a hidden page's pause is the game's
// own: plataforma_web.cpp asks for document.hidden).
// <body data-estado> tells where the page is: cargando, clic (waiting for a
// click to start), jugando (first frame shown), terminado (the game ended),
// mensaje (the game's message is shown), error, sin-wasm; <body data-salida>
// the game's exit status once it has ended; <body data-disposicion> how the
// picture is placed (solo, lado, debajo) and <body data-escala> its scale in
// device pixels per game pixel.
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

  function fijarEstado(estado) {
    cuerpo.setAttribute("data-estado", estado);
  }

  function estado() {
    return cuerpo.getAttribute("data-estado");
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

  document.getElementById("reintentar").addEventListener("click", function () {
    window.location.reload();
  });

  // ---------------------------------------------------------------- layout

  function conTacto() {
    return window.matchMedia("(pointer: coarse)").matches || "ontouchstart" in window ||
      navigator.maxTouchPoints > 0;
  }

  // The scale of the picture in a space of ancho x alto CSS pixels: a whole
  // number of device pixels per game pixel where that is near enough the
  // fitted size, else the fitted size itself (nearest-neighbour).
  function escalaPara(ancho, alto, dpr) {
    var ajustada = Math.min(ancho / ANCHO, alto / ALTO);
    var entera = Math.floor(ajustada * dpr + 1e-6);
    if (entera >= 1 && entera / (ajustada * dpr) >= PARTE_ENTERA - 1e-6) {
      return { css: entera / dpr, dispositivo: entera };
    }
    return { css: ajustada, dispositivo: null };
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
    var w = raiz.clientWidth, h = raiz.clientHeight;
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
    colocar(marco, enPixeles(zona.x + (zona.w - ancho) / 2, dpr),
            enPixeles(zona.y + (zona.h - alto) / 2, dpr));
    var mover = document.getElementById("g-mover");
    var accion = document.getElementById("g-accion");
    tactil.style.setProperty("--b", b + "px");
    completa.style.setProperty("--f", (botones ? b : 40) + "px");
    if (modo === "lado") {
      var abajo = h - MARGEN - grupo;
      colocar(mover, MARGEN, abajo);
      colocar(accion, w - MARGEN - grupo, abajo);
      colocar(completa, w - MARGEN - (grupo + lleno) / 2, Math.max(MARGEN, abajo - HUECO - lleno));
    } else if (modo === "debajo") {
      var y = h - MARGEN - grupo;
      colocar(mover, MARGEN, y);
      colocar(accion, w - MARGEN - grupo, y);
      colocar(completa, (w - lleno) / 2, y + (grupo - lleno) / 2);
    } else {
      colocar(completa, w - 44, 4);
    }
    cuerpo.setAttribute("data-disposicion", modo);
    cuerpo.setAttribute("data-escala", escala.dispositivo ? String(escala.dispositivo) : "ajustada");
  }

  // ---------------------------------------------------------------- input

  function pulsar(tecla, abajo) {
    if (Module.allegroKey) {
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
  // at load (a frame in a portal, a tab opened behind), it waits behind
  // "Click to play" and the board does not move until then.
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
      enfocar();
      if (!hayMensaje) {
        fijarEstado("cargando");
        Module.removeRunDependency("atencion");
      }
    };
    enfocar();
    if (document.hasFocus() && !document.hidden) {
      empezado = true;
      return;
    }
    Module.addRunDependency("atencion");
    Module.paginaLista = function () {
      if (!empezado && !hayMensaje) {
        clic.hidden = false;
        fijarEstado("clic");
      }
    };
    clic.addEventListener("click", empezar);
    clic.addEventListener("touchend", function (e) { e.preventDefault(); empezar(); },
                          { passive: false });
    window.addEventListener("focus", alEnfocar);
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

  // Each font into the game's working folder; one that cannot be fetched is
  // left out, and the game then says it cannot load its fonts.
  function cargarFuentes(promesas) {
    Module.addRunDependency("fuentes");
    Promise.all(promesas.map(function (p, i) {
      return p.then(function (datos) {
        Module.FS.writeFile("/" + FUENTES[i], new Uint8Array(datos));
      }, function () { /* not fetched: left out */ });
    })).then(function () {
      Module.removeRunDependency("fuentes");
      if (Module.paginaLista) {
        Module.paginaLista();
      }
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
    document.getElementById("fin").hidden = false;
    document.getElementById("otra-vez").focus({ preventScroll: true });
  }

  document.getElementById("otra-vez").addEventListener("click", function () {
    window.location.reload();
  });

  // ---------------------------------------------------------------- start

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
    fallo("The game stopped: " + (e.message || "an error") + ".");
  });
  window.addEventListener("unhandledrejection", function (e) {
    if (e.reason && e.reason.name === "ExitStatus") {
      return;
    }
    fallo("The game stopped: " + (e.reason && e.reason.message || e.reason) + ".");
  });

  // The page's address gives what the desktop game's environment does:
  // ?GRAVANE_SEMILLA=N fixes the draw of pieces, as the variable does there.
  function entornoDeLaDireccion() {
    var semilla = new URLSearchParams(window.location.search).get("GRAVANE_SEMILLA");
    if (semilla !== null) {
      Module.ENV.GRAVANE_SEMILLA = semilla;
    }
  }

  var fuentes = FUENTES.map(function (nombre) { return traer(nombre, 4096); });
  var wasm = traer("gravane.wasm", 400000);
  var guion = traer("gravane.js", 80000);

  window.Module = {
    canvas: lienzo,
    arguments: [],
    preRun: [entornoDeLaDireccion, function () { cargarFuentes(fuentes); }, esperarAtencion],
    instantiateWasm: instanciar(wasm),
    allegroMessage: mostrarMensaje,
    onAllegroFrame: function () {
      if (!hayMensaje) {
        fijarEstado("jugando");
      }
    },
    onExit: terminar,
    onAbort: function (que) {
      fallo("The game stopped: " + que);
    },
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); }
  };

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
  enfocar();

  guion.then(function (datos) {
    ejecutarGuion(new TextDecoder().decode(datos));
  }, function (e) {
    fallo(e.message);
  });

  if ("serviceWorker" in navigator && window.isSecureContext) {
    navigator.serviceWorker.register("sw.js").catch(function () { /* plays online */ });
  }
})();
