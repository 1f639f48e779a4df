// The page's sound, for the game's sound backend (platform/html5/web_sound.cpp): one audio
// context, made when the page opens and started by the player's first click or key (browsers
// let no page sound before one); the synthesizer in its audio thread (morofin-sound-worklet.js)
// with the soundfont; the waves fetched and decoded once. A page that cannot sound says so once,
// on the console and briefly on the page, and the game goes on silent.
// Loaded after morofin-page.js (which makes Module) and before the program.
'use strict';

(function () {
  var TUNES = ['bgm_e.mid', 'bgm_n.mid', 'bgm_h.mid', 'bgm_d.mid'];
  var WAVES = ['get.wav', 'wait.wav', 'end.wav'];
  // After the player's first click or key the audio clock must run within this long, else the
  // page is silent for good. Firefox's first sound beside a sound server can take over a second.
  var START_MS = 3000;

  var ctx = null, node = null, master = null, waveBus = null;
  var dead = false, answered = false, heldByPage = false, watching = false;
  var buffers = {};  // wave name: AudioBuffer, null while it loads, false when it cannot play
  var playing = null;
  var said = {};

  // For tests and figures: the context, analysers on the whole output, the music and the waves,
  // the waves started, and the messages the synthesizer took (record(true), then messages()).
  var hooks = {waves: [], context: null, analyser: null, musicAnalyser: null, waveAnalyser: null,
               times: {}};
  window.morofinAudio = hooks;

  function notice(text) {
    var box = document.createElement('div');
    box.setAttribute('role', 'status');
    box.id = 'sound-notice';
    box.textContent = text;
    box.style.cssText = 'position:fixed;left:50%;bottom:1em;transform:translateX(-50%);' +
      'font:14px sans-serif;background:#ffe;border:1px solid #cc9;padding:.4em .8em;';
    (document.body || document.documentElement).appendChild(box);
    setTimeout(function () { box.remove(); }, 6000);
  }

  function sayOnce(key, text, onPage) {
    if (said[key]) return;
    said[key] = true;
    console.warn('morofin: ' + text);
    if (onPage) {
      if (document.body) notice(onPage);
      else window.addEventListener('DOMContentLoaded', function () { notice(onPage); });
    }
  }

  function silence(why) {
    if (dead) return;
    dead = true;
    sayOnce('silent', why + '; the game goes on without sound',
            '音が出ません (' + why + ')。 No sound: ' + why + '.');
    if (ctx) ctx.close().catch(function () {});
  }

  // The waves as the server has them also go into the game's file system, so that the game's
  // complaint about one it cannot play says whether it is missing or broken.
  var fsReady = false, waveBytes = {};
  function keepWave(name, bytes) {
    if (!fsReady) {
      waveBytes[name] = bytes;
      return;
    }
    try {
      Module.FS.writeFile('/morofin/sound/' + name, new Uint8Array(bytes));
    } catch (e) {}
  }

  // The tunes the game opens, in its file system before it starts (a few kilobytes).
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    var FS = Module.FS;
    FS.mkdirTree('/morofin/sound');
    fsReady = true;
    Object.keys(waveBytes).forEach(function (name) { keepWave(name, waveBytes[name]); });
    Module.addRunDependency('tunes');
    Promise.all(TUNES.map(function (name) {
      return fetch('sound/' + name).then(function (r) {
        if (!r.ok) return;  // the game says it cannot open it, and goes on
        return r.arrayBuffer().then(function (b) {
          FS.writeFile('/morofin/sound/' + name, new Uint8Array(b));
        });
      }).catch(function () {});
    })).then(function () { Module.removeRunDependency('tunes'); });
  });

  Module.morofinSound = {
    state: function () {
      if (dead) return -1;
      return ctx.state === 'running' && answered ? 1 : 0;
    },
    rate: function () { return ctx ? ctx.sampleRate : 44100; },
    frame: function () { return Math.round(ctx.currentTime * ctx.sampleRate); },
    send: function (list) {
      if (node) node.port.postMessage({events: list}, [list.buffer]);
    },
    wave: function (path) {
      var name = path.split(/[\/\\]/).pop();
      var b = buffers[name];
      if (b === false || b === undefined) return 0;
      if (!b || ctx.state !== 'running') return 1;  // not heard, as a sound on a muted machine
      // A new wave cuts the one still playing, as on the desktop.
      if (playing) {
        try { playing.stop(); } catch (e) {}
      }
      playing = ctx.createBufferSource();
      playing.buffer = b;
      playing.connect(waveBus);
      playing.start();
      hooks.waves.push({name: name, at: performance.now()});
      return 1;
    },
  };

  if (typeof AudioContext === 'undefined' || typeof AudioWorkletNode === 'undefined') {
    silence('this browser has no AudioWorklet');
    return;
  }
  try {
    ctx = new AudioContext({latencyHint: 'interactive'});
    if (!ctx.audioWorklet) throw new Error('no AudioWorklet');
  } catch (e) {
    silence('the browser gave no audio context (' + e.message + ')');
    return;
  }
  ctx.addEventListener('statechange', function () {
    if (ctx.state === 'running' && !hooks.times.running) hooks.times.running = performance.now();
  });
  master = ctx.createGain();
  master.connect(ctx.destination);
  waveBus = ctx.createGain();
  waveBus.connect(master);
  hooks.context = ctx;
  hooks.analyser = ctx.createAnalyser();
  master.connect(hooks.analyser);
  hooks.waveAnalyser = ctx.createAnalyser();
  waveBus.connect(hooks.waveAnalyser);

  // The waves: fetched and decoded once, while the title shows. One that cannot be played is
  // said by the game, once, when it first plays it.
  WAVES.forEach(function (name) {
    buffers[name] = null;
    fetch('sound/' + name).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.arrayBuffer();
    }).then(function (b) {
      keepWave(name, b.slice(0));
      return ctx.decodeAudioData(b);
    }).then(function (audio) {
      buffers[name] = audio;
    }).catch(function () {
      buffers[name] = false;
    });
  });

  // The synthesizer, and the soundfont fetched meanwhile.
  var soundfont = fetch('synth/morofin-gm.sf2').then(function (r) {
    if (!r.ok) throw new Error('HTTP ' + r.status);
    return r.arrayBuffer();
  });
  function musicLost(why) {
    answered = true;
    sayOnce('music', 'the music could not be loaded (' + why + '); the effects still play',
            '音楽を読み込めませんでした。 The music could not be loaded; the effects still play.');
  }
  ctx.audioWorklet.addModule('synth/libfluidsynth-2.4.6.js').then(function () {
    return ctx.audioWorklet.addModule('synth/js-synthesizer.worklet.min.js');
  }).then(function () {
    return ctx.audioWorklet.addModule('synth/morofin-sound-worklet.js');
  }).then(function () {
    node = new AudioWorkletNode(ctx, 'morofin-sound', {numberOfInputs: 0, outputChannelCount: [2]});
    node.connect(master);
    hooks.musicAnalyser = ctx.createAnalyser();
    node.connect(hooks.musicAnalyser);
    node.port.onmessage = function (e) {
      if (e.data.ready) {
        answered = true;
        hooks.times.synthesizer = performance.now();
      }
      if (e.data.failed) musicLost(e.data.failed);
      if (e.data.dump && hooks.onDump) hooks.onDump(e.data.dump);
    };
    return soundfont.then(function (b) {
      node.port.postMessage({soundfont: b}, [b]);
    }, function (e) { musicLost(e.message || String(e)); });
  }).catch(function (e) {
    silence('the synthesizer could not start (' + (e.message || e) + ')');
  });

  // For tests: the messages the synthesizer took, as [due frame, frame taken, message].
  hooks.record = function (on) { if (node) node.port.postMessage({record: on}); };
  hooks.messages = function () {
    return new Promise(function (resolve) {
      hooks.onDump = resolve;
      node.port.postMessage({dump: true});
    });
  };

  // The first click or key starts the audio clock, before the game sees it.
  function gesture() {
    if (dead || heldByPage || ctx.state === 'running') return;
    ctx.resume().catch(function () {});
    if (watching) return;
    watching = true;
    setTimeout(function () {
      watching = false;
      if (!dead && !heldByPage && ctx.state !== 'running' && !document.hidden)
        silence('the browser did not let the sound start');
    }, START_MS);
  }
  ['keydown', 'mousedown', 'pointerdown', 'touchend'].forEach(function (type) {
    window.addEventListener(type, gesture, true);
  });

  // A hidden or frozen page holds the game still, and its music with it: the game's sequencer
  // takes back what it sent ahead and the audio clock stops; both go on when the page is back.
  var holds = {};
  function hold(why, on) {
    if (dead) return;
    holds[why] = on;
    var held = holds.hidden || holds.frozen;
    if (Module._morofin_sound_hold) Module._morofin_sound_hold(held ? 1 : 0);
    if (held && ctx.state === 'running') {
      heldByPage = true;
      ctx.suspend();
    } else if (!held && heldByPage) {
      heldByPage = false;
      ctx.resume();
    }
  }
  document.addEventListener('visibilitychange', function () { hold('hidden', document.hidden); });
  document.addEventListener('freeze', function () { hold('frozen', true); });
  document.addEventListener('resume', function () { hold('frozen', false); });
})();
