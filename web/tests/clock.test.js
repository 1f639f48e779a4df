// Time as the game counts it, in real browsers: a whole game in the fastest mode lasts its 1220
// ticks of 10 ms, whatever the rate of the page's frames, and a page hidden or frozen holds the
// game still. The bounds are generous (the machine is shared): see each test.
'use strict';
const {describe, it, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {serve} = require('./serve.js');
const {engines} = require('./browsers.js');
const {site, sleep, waitFor} = require('./game.js');

// Waits in the page itself, so that the test asks nothing of it meanwhile.
function gameOver(page) {
  return page.evaluate(() => new Promise((done) => {
    const t = setInterval(() => {
      if (!window.morofinWatch.over) return;
      clearInterval(t);
      done(window.morofinWatch);
    }, 100);
  }));
}

const chosen = (process.env.MOROFIN_BROWSERS || 'chromium,firefox').split(',');
const TITLE = 'モロフィン！V1.00';
const FASTEST = {x: 379, y: 252};
// The clock counts 61 steps of 20 ticks in the fastest mode, the last one ending the game.
const GAME_MS = 1220 * 10;
const ALLOWED_DRIFT = 0.005;

// Runs in the page before the game: frames at `hz` instead of the display's, and a watch that
// notes when the game screen first shows and when "GameOver..." is first drawn.
function watch(hz) {
  if (hz) {
    const period = 1000 / hz;
    const start = performance.now();
    window.requestAnimationFrame = (cb) => {
      const now = performance.now();
      const next = start + Math.ceil((now - start + 0.01) / period) * period;
      return setTimeout(() => cb(performance.now()), next - now);
    };
    window.cancelAnimationFrame = (id) => clearTimeout(id);
  }
  window.morofinWatch = {};

  const w = window.morofinWatch;
  const look = () => {
    // The provider notes each pass that fires timers: [real ms, the game's ms it fired for, n].
    if (window.Module && !window.Module.morofinPasses) window.Module.morofinPasses = [];
    const c = document.getElementById('morofin');
    // The page's own title is the game's caption until the program runs: the game screen is
    // the one shown after the title screen.
    if (document.title === 'モロフィン！V1.00') w.sawTitle = true;
    if (w.sawTitle && !w.start && document.title === 'モロフィン！') w.start = performance.now();
    if (w.start && !w.over && c) {
      // A line through "GameOver..." over the field: a small read, so that watching costs the
      // page next to nothing.
      const d = c.getContext('2d').getImageData(152, 136, 335, 1).data;
      let red = 0;
      for (let i = 0; i < d.length; i += 4) red += d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0;
      if (red > 40) w.over = performance.now();
    }
  };
  setInterval(look, 5);
}

for (const name of chosen) {
  describe(name, () => {
    let server, browser;
    before(async () => {
      server = await serve(site);
      browser = await engines[name]();
    });
    after(async () => {
      if (browser) await browser.close();
      if (server) await server.close();
    });

    async function fastestGame(hz) {
      const page = await browser.newPage();
      await page.addInitScript(watch, hz);
      await page.goto(server.url);
      await waitFor(page, (t) => document.title === t, TITLE);
      const r = await page.evaluate(() => {
        const b = document.getElementById('morofin').getBoundingClientRect();
        return {x: b.left, y: b.top};
      });
      await page.click(r.x + FASTEST.x, r.y + FASTEST.y);
      await waitFor(page, () => window.morofinWatch.start);
      return page;
    }

    for (const hz of [30, 144]) {
      // The ticks of a whole game against the real clock: from the pass that fired the first to
      // the one that fired the last (each notes when it ran and for which moment of the game).
      // The game's end as the player sees it, "GameOver..." drawn, is watched on the canvas too.
      it(`keeps 100 ticks a second over a whole game with frames at ${hz} Hz`, async () => {
        const page = await fastestGame(hz);
        const w = await gameOver(page);
        const passes = await page.evaluate(() => Module.morofinPasses);
        const first = passes.findIndex((p) => p[0] >= w.start - 50);
        const ticks = passes.slice(first);
        const realMs = ticks[ticks.length - 1][0] - ticks[0][0];
        const gameMs = ticks[ticks.length - 1][1] - ticks[0][1];
        const seen = w.over - w.start;
        const frame = 1000 / hz;
        console.log(`${name} at ${hz} Hz: ${ticks.length} passes, the game's ${gameMs.toFixed(1)} ` +
                    `ms in ${realMs.toFixed(1)} ms real; start to "GameOver..." on screen ` +
                    `${seen.toFixed(1)} ms for ${GAME_MS} (first tick ${(ticks[0][0] - w.start).toFixed(1)} ms ` +
                    `after the start was seen, "GameOver..." seen ` +
                    `${(w.over - ticks[ticks.length - 1][0]).toFixed(1)} ms after the last)`);
        assert.ok(Math.abs(realMs - gameMs) <= GAME_MS * ALLOWED_DRIFT,
          `${gameMs} ms of the game in ${realMs} ms real`);
        // As the player sees it: from the game screen to "GameOver...", a frame at each end.
        assert.ok(Math.abs(seen - GAME_MS) <= GAME_MS * ALLOWED_DRIFT + 2 * frame, `${seen} ms`);
        await page.close();
      });
    }

    // The page hidden (another tab) for a while, then frozen by the browser for a while: the game
    // stands still both times and then goes on, so it ends that much later. The page is told as a
    // browser tells it: its visibility and the freeze and resume events.
    it('holds the game still while the page is hidden or frozen, and goes on with no jump',
      async () => {
        const page = await fastestGame(0);
        await sleep(2000);
        const hide = (hidden) => {
          Object.defineProperty(document, 'hidden', {value: hidden, configurable: true});
          Object.defineProperty(document, 'visibilityState',
            {value: hidden ? 'hidden' : 'visible', configurable: true});
          document.dispatchEvent(new Event('visibilitychange'));
        };
        const t0 = Date.now();
        await page.evaluate(hide, true);
        await sleep(1500);
        await page.evaluate(hide, false);
        await sleep(1000);
        const t1 = Date.now();
        await page.evaluate(() => document.dispatchEvent(new Event('freeze')));
        await sleep(1000);
        await page.evaluate(() => document.dispatchEvent(new Event('resume')));
        const heldMs = (t1 - t0 - 1000) + (Date.now() - t1);
        const w = await gameOver(page);
        const took = w.over - w.start - heldMs;
        console.log(`${name}: held for ${heldMs} ms; the game took ${took.toFixed(1)} ms besides`);
        // Had the game gone on meanwhile it would have ended 2.5 s sooner; the hold's own ends
        // are timed from outside the page, a few tens of milliseconds each.
        assert.ok(Math.abs(took - GAME_MS) < 500, `${took} ms`);
        await page.close();
      });
  });
}
