// Figures of the page's sound (not a test): the page's CPU while a game plays with its music
// against the same page kept silent, the bytes of a first visit by kind, raw and gzipped, and the
// time from a mode click to the first note heard (and from a wave's start to its sound).
// Headless Chromium (with the browsers' autoplay rule) on the built site, served on 127.0.0.1.
//   node bench/web_sound.js [runs]      (after tools/make-web.sh)
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const root = path.resolve(__dirname, '..');
const {serve} = require(path.join(root, 'web/tests/serve.js'));
const {engines} = require(path.join(root, 'web/tests/browsers.js'));
const {site, sleep, waitFor, gameOn} = require(path.join(root, 'web/tests/game.js'));

const runs = Number(process.argv[2] || 5);
const TITLE = 'モロフィン！V1.00';
const EASY = {x: 379, y: 156};
const CPU_SECONDS = 10;
const TICK = 100;  // the kernel's clock ticks a second, as /proc counts CPU time

// The CPU time (s) of this process's descendants: the browser and all its helpers.
function descendantsCpu() {
  const parent = new Map(), cpu = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(+d, +f[1]);
      cpu.set(+d, (+f[11] + +f[12]) / TICK);
    } catch (e) {}
  }
  let sum = 0;
  for (const [pid, t] of cpu) {
    for (let p = pid; p > 1; p = parent.get(p) || 0) {
      if (p === process.pid && pid !== process.pid) {
        sum += t;
        break;
      }
    }
  }
  return sum;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function kindOf(p) {
  if (p.startsWith('/synth/morofin-gm')) return 'soundfont';
  if (p.startsWith('/synth/')) return 'synthesizer';
  if (p.startsWith('/sound/')) return 'sounds';
  if (/morofin\.(js|wasm)$/.test(p)) return 'program';
  if (p.startsWith('/data/')) return 'first scores';
  return 'page';
}

async function main() {
  const server = await serve(site);
  const browser = await engines.chromium(['--autoplay-policy=document-user-activation-required']);
  async function open(init) {
    const page = await browser.newPage();
    await page.addInitScript(() => {
      for (const type of ['mousedown', 'keydown'])
        window.addEventListener(type, () => { window.morofinGesture = performance.now(); }, true);
    });
    if (init) await page.addInitScript(init);
    await page.goto(server.url);
    await waitFor(page, (t) => document.title === t, TITLE);
    await sleep(300);
    return page;
  }
  async function click(page) {
    const r = await page.evaluate(() => {
      const b = document.getElementById('morofin').getBoundingClientRect();
      return {x: b.left, y: b.top};
    });
    await page.click(r.x + EASY.x, r.y + EASY.y);
  }

  // The bytes of a first visit, once the music plays.
  server.served.clear();
  let page = await open();
  await click(page);
  await gameOn(page);
  await waitFor(page, () => window.Module.morofinSound.state() === 1);
  const kinds = {};
  for (const p of server.served.keys()) {
    const bytes = fs.readFileSync(path.join(site, p === '/' ? 'index.html' : p));
    const k = (kinds[kindOf(p)] ||= {raw: 0, gzip: 0});
    k.raw += bytes.length;
    k.gzip += zlib.gzipSync(bytes, {level: 6}).length;
  }
  await page.close();
  let raw = 0, gzip = 0;
  console.log('a first visit, by kind (bytes raw, gzipped):');
  for (const [k, v] of Object.entries(kinds)) {
    console.log(`  ${k.padEnd(13)} ${String(v.raw).padStart(9)} ${String(v.gzip).padStart(9)}`);
    raw += v.raw;
    gzip += v.gzip;
  }
  console.log(`  ${'all'.padEnd(13)} ${String(raw).padStart(9)} ${String(gzip).padStart(9)}`);

  // The click to the first note, and a wave's start to its sound.
  const first = [], wave = [];
  let latency = null;
  for (let i = 0; i < runs; ++i) {
    page = await open();
    const heard = page.evaluate(async () => {
      const a = window.morofinAudio;
      const buf = new Float32Array(a.musicAnalyser.fftSize);
      for (;;) {
        if (window.morofinGesture) {
          a.musicAnalyser.getFloatTimeDomainData(buf);
          if (buf.some((v) => Math.abs(v) > 1e-3)) return performance.now() - window.morofinGesture;
        }
        await new Promise((r) => setTimeout(r, 1));
      }
    });
    await click(page);
    first.push(await heard);
    await gameOn(page);
    // Space pauses the game and plays wait.wav.
    const waveHeard = page.evaluate(async () => {
      const a = window.morofinAudio;
      const buf = new Float32Array(a.waveAnalyser.fftSize);
      for (;;) {
        const w = a.waves.find((x) => x.name === 'wait.wav');
        if (w) {
          a.waveAnalyser.getFloatTimeDomainData(buf);
          if (buf.some((v) => Math.abs(v) > 1e-3)) return performance.now() - w.at;
        }
        await new Promise((r) => setTimeout(r, 1));
      }
    });
    await page.press('Space');
    wave.push(await waveHeard);
    latency = await page.evaluate(() => {
      const c = window.morofinAudio.context;
      return {base: c.baseLatency * 1000, output: (c.outputLatency || 0) * 1000, rate: c.sampleRate};
    });
    await page.close();
  }
  console.log(`a mode click to the first note heard on the analyser: median ${median(first).toFixed(0)} ms ` +
              `(${first.map((x) => x.toFixed(0)).join(', ')})`);
  console.log(`wait.wav started to heard on the analyser: median ${median(wave).toFixed(1)} ms; ` +
              `the context's base latency ${latency.base.toFixed(1)} ms, output latency ` +
              `${latency.output.toFixed(1)} ms, ${latency.rate} Hz`);

  // The CPU of a game playing (the wobo still), with music and silent.
  for (const [what, init] of [['with music', null],
                              ['silent (no AudioWorklet)', () => { delete window.AudioWorkletNode; }]]) {
    const shares = [];
    for (let i = 0; i < Math.max(1, Math.floor(runs / 2)); ++i) {
      page = await open(init);
      await click(page);
      await gameOn(page);
      await sleep(1000);
      const t0 = descendantsCpu(), w0 = Date.now();
      await sleep(CPU_SECONDS * 1000);
      shares.push((descendantsCpu() - t0) / ((Date.now() - w0) / 1000) * 100);
      await page.close();
    }
    console.log(`the browser's CPU while a game plays, ${what}: median ${median(shares).toFixed(1)} % ` +
                `of one core (${shares.map((x) => x.toFixed(1)).join(', ')})`);
  }
  await browser.close();
  await server.close();
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
