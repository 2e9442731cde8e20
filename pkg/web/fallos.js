// Put before the game's script (--pre-js): every failure of the game reaches
// the page's Module.onAbort, with what went wrong. One after the game's first
// sleep (a trap, an error thrown on the way) comes back through a browser
// callback, where Emscripten calls no abort() but only quit_ with the error,
// and only the console would show it. The game's own exit passes as it was.
// The link fails if these are gone (pkg/web/comprobar_internos.py):
// Uses Emscripten's own: ABORT EXITSTATUS ExitStatus
Module["quit"] = (function (suya) {
  return function (estado, error) {
    if (!(error instanceof ExitStatus) && error !== "unwind" && !ABORT) {
      ABORT = true;
      EXITSTATUS = estado;
      if (Module["onAbort"]) {
        Module["onAbort"](String(error));
      }
    }
    if (suya) {
      suya(estado, error);
    } else {
      throw error;
    }
  };
})(Module["quit"]);
