// The page's music and sound effects, heard on analysers the page taps on its output: started
// by the first click under the browsers' autoplay rule, paused and resumed, looped, the messages
// our sequencer sends equal to the desktop's, "get.wav" on a catch, what a page without sound
// does, and the bytes of a first visit.
'use strict';
const {describe, it, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {serve} = require('./serve.js');
const {engines} = require('./browsers.js');
const {root, site, sleep, waitFor, gameOn, readGame, chase, clickDesign} = require('./game.js');

const chosen = (process.env.MOROFIN_BROWSERS || 'chromium,firefox').split(',');
const TITLE = 'モロフィン！V1.00';
const EASY = {x: 379, y: 156};  // the easy mode's button, which plays bgm_e.mid
const DESKTOP_RATE = 44100;
const LOUD = 1e-3;  // a peak above this on an analyser is sound

// In the page: waits up to `ms` for sound on an analyser of window.morofinAudio; the time from
// the last click or key (or from now) to it, or null.
async function heard([which, ms]) {
  const a = window.morofinAudio[which];
  const buf = new Float32Array(a.fftSize);
  const from = window.morofinGesture || performance.now();
  while (performance.now() - from < ms) {
    a.getFloatTimeDomainData(buf);
    let peak = 0;
    for (const v of buf) peak = Math.max(peak, Math.abs(v));
    if (peak > 1e-3) return performance.now() - from;
    await new Promise((r) => setTimeout(r, 5));
  }
  return null;
}

// In the page: the loudest peak on an analyser over `ms`.
async function peakOver([which, ms]) {
  const a = window.morofinAudio[which];
  const buf = new Float32Array(a.fftSize);
  const until = performance.now() + ms;
  let peak = 0;
  while (performance.now() < until) {
    a.getFloatTimeDomainData(buf);
    for (const v of buf) peak = Math.max(peak, Math.abs(v));
    await new Promise((r) => setTimeout(r, 5));
  }
  return peak;
}

// Marks the time of each first click or key, before the page's own handlers see it.
function markGestures() {
  for (const type of ['mousedown', 'keydown'])
    window.addEventListener(type, () => { window.morofinGesture = performance.now(); }, true);
}

function medianOf(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

for (const name of chosen) {
  describe(`${name}: sound`, () => {
    let server, browser;
    const firefoxWithoutServer = name === 'firefox' && !process.env.PULSE_SERVER;
    before(async () => {
      if (firefoxWithoutServer) return;
      server = await serve(site);
      // Chromium plays into its own silent output rather than the private sound server, whose
      // first stream can take over a second to start on a busy machine: the bound is the page's.
      const pulse = process.env.PULSE_SERVER;
      if (name === 'chromium') delete process.env.PULSE_SERVER;
      try {
        // The autoplay rule as Chromium ships it: no sound before the player's click or key.
        // (Its older rule, user-gesture-required, holds back media elements, not audio contexts.)
        browser = await engines[name](
            name === 'chromium' ? ['--autoplay-policy=document-user-activation-required'] : []);
      } finally {
        if (pulse !== undefined) process.env.PULSE_SERVER = pulse;
      }
    });
    after(async () => {
      if (browser) await browser.close();
      if (server) await server.close();
    });

    async function openTitle({route, init} = {}) {
      const page = await browser.newPage();
      await page.addInitScript(markGestures);
      if (init) await page.addInitScript(init);
      if (route) await route(page.raw);
      await page.goto(server.url);
      await waitFor(page, (t) => document.title === t, TITLE);
      await sleep(100);
      return page;
    }

    it('plays the music within 1 s of a mode click, silent while paused, again on resume',
       {skip: firefoxWithoutServer && 'Firefox sounds only beside a sound server (tools/with-pulse.sh)'},
       async () => {
         const page = await openTitle();
         assert.notEqual(await page.evaluate(() => window.morofinAudio.context.state), 'running',
                         'no sound before the first click');
         // Firefox opens its first sound stream beside a sound server in 1 to 1.6 s here, before
         // which no page of it sounds; its bound is the page's own for a start (3 s).
         const bound = name === 'firefox' ? 3000 : 1000;
         const firstNote = page.evaluate(heard, ['musicAnalyser', bound]);
         await clickDesign(page, EASY);
         const ms = await firstNote;
         const t = await page.evaluate(() => ({...window.morofinAudio.times, click: window.morofinGesture}));
         console.log(`# ${name}: the first note ${ms === null ? 'not' : Math.round(ms) + ' ms'} after the click; the audio ` +
                     `clock ran ${Math.round(t.running - t.click)} ms and the synthesizer was ready ` +
                     `${Math.round(t.synthesizer - t.click)} ms after it`);
         assert.ok(ms !== null, `the music is heard within ${bound} ms of the click`);
         await gameOn(page);
         await page.press('Space');
         await gameOn(page, 's.paused');
         await sleep(100);
         assert.ok(await page.evaluate(peakOver, ['musicAnalyser', 400]) < 1e-4, 'silent while paused');
         await page.evaluate(() => { window.morofinGesture = 0; });
         const again = page.evaluate(heard, ['musicAnalyser', 1000]);
         await page.press('Space');
         assert.ok(await again !== null, 'heard again within 1 s of the resume');
         await page.close();
       });

    if (name !== 'chromium') return;

    it('sends the desktop sequencer\'s messages for a whole pass of the tune, then loops at its end',
       async () => {
         const want = execFileSync(path.join(root, 'build-web-tools/morofin_tune_messages'),
                                   [path.join(site, 'sound/bgm_e.mid')], {encoding: 'utf8'})
             .trim().split('\n').map((l) => l.split(' ').map(Number));
         const endSeconds = want[want.length - 1][0] / DESKTOP_RATE;
         const page = await openTitle();
         await waitFor(page, () => window.morofinAudio.musicAnalyser);
         await page.evaluate(() => window.morofinAudio.record(true));
         await clickDesign(page, EASY);
         await gameOn(page);
         await sleep(endSeconds * 1000 + 1500);
         const {got, rate} = await page.evaluate(async () => ({
           got: await window.morofinAudio.messages(), rate: window.morofinAudio.context.sampleRate}));
         // As the desktop's list: times from the tune's first message, messages exact.
         const start = got[0][0] - Math.round(want[0][0] / DESKTOP_RATE * rate);
         const pass = got.slice(0, want.length);
         const ms = (frames, r) => frames / r * 1000;
         assert.deepEqual(pass.map((m) => m[2]), want.map((m) => m[1]), 'the same messages in order');
         for (let i = 0; i < want.length; ++i) {
           const diff = Math.abs(ms(pass[i][0] - start, rate) - ms(want[i][0], DESKTOP_RATE));
           assert.ok(diff < 1, `message ${i} due ${diff.toFixed(3)} ms off the desktop's`);
         }
         // The restart follows the end within one of the game's ticks (10 ms).
         const restart = got.slice(want.length).find((m) => m[2] >= 0);
         assert.ok(restart, 'the tune starts again');
         assert.equal(restart[2], want[0][1]);
         const seam = ms(restart[0] - start, rate) - ms(want[want.length - 1][0], DESKTOP_RATE) -
                      ms(want[0][0], DESKTOP_RATE);
         assert.ok(seam >= 0 && seam <= 10, `the seam is ${seam.toFixed(2)} ms`);
         const late = got.map((m) => ms(m[1] - m[0], rate));
         console.log(`# messages taken after their frame: median ${medianOf(late).toFixed(2)} ms, ` +
                     `most ${Math.max(...late).toFixed(2)} ms; the seam ${seam.toFixed(2)} ms`);
         await page.close();
       });

    // Chromium neither hides nor freezes a headless page that plays sound, so the page is told it
    // is hidden as a browser tells it: document.hidden and a visibilitychange event.
    function setHidden(hidden) {
      for (const [k, v] of [['hidden', hidden], ['visibilityState', hidden ? 'hidden' : 'visible']])
        Object.defineProperty(document, k, {configurable: true, get: () => v});
      document.dispatchEvent(new Event('visibilitychange'));
    }

    it('holds the music still while the page is hidden, and goes on after', async () => {
      const page = await openTitle();
      await waitFor(page, () => window.morofinAudio.musicAnalyser);
      await page.evaluate(() => window.morofinAudio.record(true));
      await clickDesign(page, EASY);
      await gameOn(page);
      assert.ok(await page.evaluate(heard, ['musicAnalyser', 1000]) !== null, 'the music plays');
      const frame = () => window.Module.morofinSound.frame();
      const froze = await page.evaluate(frame);
      await page.evaluate(setHidden, true);
      await sleep(1500);
      const thawed = await page.evaluate(frame);
      await page.evaluate(setHidden, false);
      await page.evaluate(() => { window.morofinGesture = 0; });
      assert.ok(await page.evaluate(heard, ['musicAnalyser', 1000]) !== null, 'the music goes on');
      const {got, rate} = await page.evaluate(async () => ({
        got: await window.morofinAudio.messages(), rate: window.morofinAudio.context.sampleRate}));
      // Nothing played while the page stood, beyond the moment it froze (a message in flight).
      const during = got.filter((m) => m[1] > froze + 0.1 * rate && m[1] < thawed && m[2] >= 0);
      assert.deepEqual(during, [], 'no note while hidden');
      // The tune went on from where it stood: no message of it was dropped or sent twice.
      const notes = got.filter((m) => m[2] >= 0).map((m) => m[2]);
      const want = execFileSync(path.join(root, 'build-web-tools/morofin_tune_messages'),
                                [path.join(site, 'sound/bgm_e.mid')], {encoding: 'utf8'})
          .trim().split('\n').map((l) => Number(l.split(' ')[1])).filter((m) => m >= 0);
      assert.deepEqual(notes, want.slice(0, notes.length), 'the tune as it is, across the hold');
      await page.close();
    });

    it('plays get.wav on a catch', async () => {
      const page = await openTitle();
      await clickDesign(page, EASY);
      await gameOn(page);
      // Watches for the first get.wav and the wave output's loudest peak in the 100 ms after it.
      const caught = page.evaluate(async () => {
        const a = window.morofinAudio;
        const until = performance.now() + 30000;
        while (!a.waves.some((w) => w.name === 'get.wav') && performance.now() < until)
          await new Promise((r) => setTimeout(r, 2));
        const buf = new Float32Array(a.waveAnalyser.fftSize);
        let peak = 0;
        const end = performance.now() + 100;
        while (performance.now() < end) {
          a.waveAnalyser.getFloatTimeDomainData(buf);
          for (const v of buf) peak = Math.max(peak, Math.abs(v));
          await new Promise((r) => setTimeout(r, 2));
        }
        return {played: a.waves.some((w) => w.name === 'get.wav'), peak};
      });
      await chase(page, 12000);
      const c = await caught;
      assert.ok(c.played, 'a catch plays get.wav');
      assert.ok(c.peak > LOUD, `get.wav is heard (peak ${c.peak})`);
      await page.close();
    });

    it('shows the title and plays before the soundfont has arrived, the music once it has',
       async () => {
         let release;
         const gate = new Promise((r) => { release = r; });
         const page = await openTitle({
           route: (p) => p.route('**/synth/morofin-gm.sf2', async (r) => {
             await gate;
             await r.continue();
           })});
         await clickDesign(page, EASY);
         await gameOn(page);
         assert.ok(await page.evaluate(peakOver, ['musicAnalyser', 300]) < 1e-4, 'no music yet');
         await page.evaluate(() => { window.morofinGesture = 0; });
         const music = page.evaluate(heard, ['musicAnalyser', 1000]);
         release();
         assert.ok(await music !== null, 'the music within 1 s of the soundfont');
         assert.ok(!(await page.evaluate(readGame)).over, 'the game went on meanwhile');
         await page.close();
       });

    // What a player meets on a page that cannot sound: one line on the console, a brief notice,
    // and the game as ever.
    const failures = [
      {what: 'a browser without an AudioWorklet', said: /no AudioWorklet/,
       init: () => { delete window.AudioWorkletNode; }},
      {what: 'an audio context that will not start', said: /did not let the sound start/,
       init: () => { AudioContext.prototype.resume = () => new Promise(() => {}); }},
      {what: 'a soundfont that does not arrive', said: /music could not be loaded/,
       route: (p) => p.route('**/synth/morofin-gm.sf2', (r) => r.fulfill({status: 404}))},
      {what: 'a missing wave', said: /cannot play .*wait\.wav \(no such file\)/, quiet: true,
       route: (p) => p.route('**/sound/wait.wav', (r) => r.fulfill({status: 404}))},
      {what: 'a broken wave', said: /cannot play .*wait\.wav \(not a wave file it can play\)/,
       quiet: true,
       route: (p) => p.route('**/sound/wait.wav', (r) => r.fulfill({status: 200, body: 'RIFF?'}))},
    ];
    for (const f of failures) {
      it(`goes on with ${f.what}, saying so once`, async () => {
        const page = await openTitle(f);
        await clickDesign(page, EASY);
        await gameOn(page);
        await page.press('Space');  // wait.wav
        await gameOn(page, 's.paused');
        await sleep(300);
        await page.press('Space');
        await gameOn(page, '!s.paused');
        // A context that will not start is given up 3 s after the click.
        for (let t = 0; t < 50 && !page.logs.some((l) => f.said.test(l)); ++t) await sleep(100);
        await sleep(300);
        const said = page.logs.filter((l) => f.said.test(l));
        assert.equal(said.length, 1, page.logs.join('\n'));
        if (!f.quiet) {
          assert.ok(await page.evaluate(() => !!document.getElementById('sound-notice')),
                    'a notice on the page');
        }
        await page.close();
      });
    }

    it('loads at most 3 MB on a first visit, gzipped as a static host serves it', async () => {
      server.served.clear();
      const page = await openTitle();
      await clickDesign(page, EASY);
      await gameOn(page);
      await waitFor(page, () => window.Module.morofinSound.state() === 1);
      let raw = 0, gzip = 0;
      for (const p of server.served.keys()) {
        const bytes = fs.readFileSync(path.join(site, p === '/' ? 'index.html' : p));
        raw += bytes.length;
        gzip += zlib.gzipSync(bytes, {level: 6}).length;
      }
      assert.ok(server.served.has('/synth/morofin-gm.sf2'), 'the soundfont is loaded');
      assert.ok(gzip <= 3e6, `${gzip} bytes gzipped`);
      console.log(`# a first visit: ${raw} bytes, ${gzip} gzipped`);
      await page.close();
    });
  });
}
