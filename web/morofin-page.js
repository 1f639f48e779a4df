// The page around the game: the first scores put where the program reads them, the canvas given
// the keyboard, and what the page shows when the game has ended or met an error.
'use strict';

var Module = {
  canvas: document.getElementById('morofin'),
  // Where a player who changed the first scores on the server finds them; one file a mode.
  firstScores: ['e', 'n', 'h', 'd'],
  preRun: [function () {
    var FS = Module.FS;
    FS.mkdirTree('/morofin/data');
    Module.addRunDependency('first scores');
    Promise.all(Module.firstScores.map(function (mode) {
      return fetch('data/' + mode + '.dat').then(function (r) {
        if (!r.ok) return;  // no first score: the mode starts from 0
        return r.arrayBuffer().then(function (b) {
          FS.writeFile('/morofin/data/' + mode + '.dat', new Uint8Array(b));
        });
      }).catch(function () {});
    })).then(function () { Module.removeRunDependency('first scores'); });
  }],
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
  // The console has said it already; a page of someone else's may lack our boxes.
  showError: function (text) {
    var box = document.getElementById('problem');
    if (!box) return;
    box.textContent = text;
    box.hidden = false;
  },
  showEnded: function () {
    var canvas = document.getElementById('morofin');
    var ended = document.getElementById('ended');
    if (!ended) return;
    if (canvas) canvas.hidden = true;
    ended.hidden = false;
    document.getElementById('again').focus();
  },
  onAbort: function (what) {
    Module.showError('The game stopped: ' + what);
    Module.showEnded();
  },
};

(function () {
  var canvas = document.getElementById('morofin');
  if (!canvas) return;  // the program says so
  // The game has the keyboard when the page opens and after a click on it.
  canvas.addEventListener('mousedown', function () { canvas.focus({preventScroll: true}); });
  window.addEventListener('load', function () { canvas.focus({preventScroll: true}); });
  canvas.focus({preventScroll: true});
  // A page the browser freezes to save power stands still as a hidden one does.
  document.addEventListener('freeze', function () {
    if (Module._morofin_page_frozen) Module._morofin_page_frozen(1);
  });
  document.addEventListener('resume', function () {
    if (Module._morofin_page_frozen) Module._morofin_page_frozen(0);
  });
  window.addEventListener('error', function (e) {
    Module.showError('The game stopped: ' + (e.message || e));
  });
  document.getElementById('again').addEventListener('click', function () { location.reload(); });
})();
