// On a phone or a tablet, which has no keyboard: the arrows and Space on the screen around the
// canvas, held while a finger is on them, as the keys are. Each finger holds the control it went
// down on (sliding off lets go, sliding onto another takes that), so two fingers make a diagonal.
// A tap on the canvas reaches the game as a click, as a mouse's does. Nothing shows on a computer
// with a mouse.
'use strict';

(function () {
  var canvas = document.getElementById('morofin');
  if (!canvas || !window.matchMedia) return;
  // A finger as the main pointer. A touch screen beside a mouse (a laptop's) keeps the keyboard's
  // page; "(hover: none)" is not asked too, as some phones claim to hover.
  var fingers = matchMedia('(pointer: coarse)');
  var keys = [  // the game's keys: their names, the system's key numbers, where each is drawn
    {name: 'Up', vk: 38, side: 'arrows', shape: '12,4 20,16 4,16'},
    {name: 'Left', vk: 37, side: 'arrows', shape: '4,12 16,4 16,20'},
    {name: 'Right', vk: 39, side: 'arrows', shape: '20,12 8,4 8,20'},
    {name: 'Down', vk: 40, side: 'arrows', shape: '12,20 4,8 20,8'},
    {name: 'Space', vk: 32, side: 'space'},
  ];
  var layout = null;
  var controls = [];

  function tell(key, down) {
    // Before the program has loaded there is no game to hold anything for.
    if (typeof Module !== 'undefined' && Module._morofin_touch_key)
      Module._morofin_touch_key(key.vk, down ? 1 : 0);
  }

  function take(control, pointer) {
    if (control.fingers.has(pointer)) return;
    control.fingers.add(pointer);
    if (control.fingers.size > 1) return;
    control.el.classList.add('held');
    tell(control.key, true);
  }

  function drop(control, pointer) {
    if (!control.fingers.delete(pointer) || control.fingers.size) return;
    control.el.classList.remove('held');
    tell(control.key, false);
  }

  function dropAll() {
    controls.forEach(function (c) {
      c.fingers.forEach(function (p) { drop(c, p); });
    });
  }

  function make(key) {
    var el = document.createElement('div');
    el.className = 'touch-key touch-' + key.name.toLowerCase();
    el.setAttribute('role', 'button');
    el.setAttribute('aria-label', key.name);
    if (key.shape) {
      el.innerHTML = '<svg viewBox="0 0 24 24" aria-hidden="true"><polygon points="' + key.shape +
                     '"/></svg>';
    } else {
      el.textContent = key.name;
    }
    var control = {el: el, key: key, fingers: new Set()};
    el.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      // A finger is held by what it touched first; let go, so that sliding off is leaving.
      if (el.hasPointerCapture(e.pointerId)) el.releasePointerCapture(e.pointerId);
      take(control, e.pointerId);
    });
    el.addEventListener('pointerenter', function (e) {
      if (e.buttons & 1) take(control, e.pointerId);
    });
    ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
      el.addEventListener(type, function (e) { drop(control, e.pointerId); });
    });
    // No focus taken from the canvas, no text selected, no menu on a long press.
    ['mousedown', 'contextmenu', 'selectstart'].forEach(function (type) {
      el.addEventListener(type, function (e) { e.preventDefault(); });
    });
    el.addEventListener('touchstart', function (e) { e.preventDefault(); }, {passive: false});
    controls.push(control);
    return el;
  }

  // The canvas's stage between the arrows and Space; the game fits its canvas into the stage.
  function build() {
    layout = document.createElement('div');
    layout.id = 'morofin-touch';
    var sides = {arrows: document.createElement('div'), space: document.createElement('div')};
    var stage = document.createElement('div');
    stage.id = 'morofin-stage';
    sides.arrows.className = 'touch-side touch-arrows';
    sides.space.className = 'touch-side touch-space';
    keys.forEach(function (key) { sides[key.side].appendChild(make(key)); });
    canvas.parentNode.insertBefore(layout, canvas);
    stage.appendChild(canvas);
    layout.append(sides.arrows, stage, sides.space);
  }

  function update() {
    var on = fingers.matches && navigator.maxTouchPoints > 0;
    if (on && !layout) build();
    if (!layout) return;
    document.body.classList.toggle('touch', on);
    if (!on) dropAll();
    // The game measures its room again.
    window.dispatchEvent(new Event('resize'));
  }

  if (fingers.addEventListener) fingers.addEventListener('change', update);
  // The game lets its keys go when the page is left; so do the fingers.
  window.addEventListener('blur', dropAll);
  document.addEventListener('visibilitychange', dropAll);
  update();
})();
