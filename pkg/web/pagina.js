// The page around the game: loads it with its fonts, scales the canvas by
// whole multiples, gives keys and touch buttons to the library's keyboard
// driver and says when the game has ended. <body data-estado> tells where
// the page is: cargando, jugando (first frame shown), terminado (the game
// ended), mensaje (the game's message is shown), error, sin-wasm; and
// <body data-salida> the game's exit status once it has ended.
"use strict";

(function () {
  var ANCHO = 680;
  var ALTO = 480;
  var FUENTES = ["fuente.pcx", "fuente2.pcx"];

  var cuerpo = document.body;
  var lienzo = document.getElementById("pantalla");
  var tactil = document.getElementById("tactil");
  var hayMensaje = false;

  function fijarEstado(estado) {
    cuerpo.setAttribute("data-estado", estado);
  }

  function mostrarMensaje(texto) {
    var mensaje = document.getElementById("mensaje");
    mensaje.textContent = texto;
    mensaje.hidden = false;
    hayMensaje = true;
    fijarEstado("mensaje");
  }

  // The largest whole multiple of the game's size that fits, never below 1.
  function escalar() {
    var raiz = document.documentElement;
    var libreAlto = raiz.clientHeight - (tactil.hidden ? 0 : tactil.offsetHeight + 12);
    var k = Math.floor(Math.min(raiz.clientWidth / ANCHO, libreAlto / ALTO));
    if (!(k >= 1)) {
      k = 1;
    }
    lienzo.style.width = ANCHO * k + "px";
    lienzo.style.height = ALTO * k + "px";
  }

  function conTacto() {
    return window.matchMedia("(pointer: coarse)").matches || "ontouchstart" in window ||
      navigator.maxTouchPoints > 0;
  }

  // A held button holds its key down; the library repeats it as a held key.
  function prepararBotones() {
    var botones = tactil.querySelectorAll("button[data-tecla]");
    Array.prototype.forEach.call(botones, function (boton) {
      var tecla = boton.getAttribute("data-tecla");
      var soltar = function () {
        if (boton.classList.contains("pulsado")) {
          boton.classList.remove("pulsado");
          if (Module.allegroKey) {
            Module.allegroKey(tecla, false);
          }
        }
      };
      boton.addEventListener("pointerdown", function (e) {
        e.preventDefault();
        if (boton.setPointerCapture) {
          try { boton.setPointerCapture(e.pointerId); } catch (x) { /* a synthetic pointer */ }
        }
        boton.classList.add("pulsado");
        if (Module.allegroKey) {
          Module.allegroKey(tecla, true);
        }
      });
      boton.addEventListener("pointerup", soltar);
      boton.addEventListener("pointercancel", soltar);
      boton.addEventListener("lostpointercapture", soltar);
      boton.addEventListener("contextmenu", function (e) { e.preventDefault(); });
    });
    var mostrar = function () {
      if (tactil.hidden) {
        tactil.hidden = false;
        escalar();
      }
    };
    if (conTacto()) {
      mostrar();
    }
    // A touch screen that did not say so shows the buttons at its first touch.
    window.addEventListener("touchstart", mostrar, { passive: true });
  }

  // Keys reach the game once the page has the focus; where the browser
  // did not give it, a click does.
  function pedirFoco() {
    lienzo.focus();
    var clic = document.getElementById("clic");
    var quitar = function () {
      clic.hidden = true;
      lienzo.focus();
    };
    if (!document.hasFocus()) {
      clic.hidden = false;
      clic.addEventListener("click", quitar);
      window.addEventListener("focus", quitar);
    }
  }

  // Each font into the game's working folder; one that cannot be fetched is
  // left out, and the game then says it cannot load its fonts.
  function cargarFuentes() {
    Module.addRunDependency("fuentes");
    Promise.all(FUENTES.map(function (nombre) {
      return fetch(nombre).then(function (r) {
        return r.ok ? r.arrayBuffer() : null;
      }).then(function (datos) {
        if (datos !== null) {
          Module.FS.writeFile("/" + nombre, new Uint8Array(datos));
        }
      }, function () { /* not fetched: left out */ });
    })).then(function () {
      Module.removeRunDependency("fuentes");
    });
  }

  // The game's exit status goes on <body data-salida> as a desktop reports it:
  // 0 after Esc, 255 after its message.
  function terminar(salida) {
    cuerpo.setAttribute("data-salida", String(salida & 255));
    if (hayMensaje) {
      return;
    }
    fijarEstado("terminado");
    document.getElementById("fin").hidden = false;
    document.getElementById("otra-vez").focus();
  }

  document.getElementById("otra-vez").addEventListener("click", function () {
    window.location.reload();
  });

  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    fijarEstado("sin-wasm");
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

  window.Module = {
    canvas: lienzo,
    arguments: [],
    preRun: [cargarFuentes],
    allegroMessage: mostrarMensaje,
    onAllegroFrame: function () {
      fijarEstado("jugando");
    },
    onExit: terminar,
    onAbort: function (que) {
      if (!hayMensaje) {
        mostrarMensaje("The game stopped: " + que);
        fijarEstado("error");
      }
    },
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); }
  };

  prepararBotones();
  escalar();
  window.addEventListener("resize", escalar);
  pedirFoco();

  var guion = document.createElement("script");
  guion.src = "gravane.js";
  guion.onerror = function () {
    mostrarMensaje("The game's script could not be loaded.");
    fijarEstado("error");
  };
  document.body.appendChild(guion);
})();
