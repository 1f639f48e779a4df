// The page in real browsers: the built site (build-web/site) served on 127.0.0.1 and played in
// Chromium and in Firefox, headless, reading the canvas as a player sees it.
'use strict';
const {describe, it, before, after} = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {serve} = require('./serve.js');
const {engines} = require('./browsers.js');
const {root, site, sleep, waitFor, gameOn, readGame, chase, canvasRgb, readPpm, clickDesign} = require('./game.js');

const chosen = (process.env.MOROFIN_BROWSERS || 'chromium,firefox').split(',');
const GAME = 'モロフィン！';
const TITLE = 'モロフィン！V1.00';
// Where the title's buttons are on the canvas (design pixels): 易しいモード, and the quit button.
const EASY = {x: 379, y: 156};
const QUIT = {x: 381, y: 292};

for (const name of chosen) {
  describe(name, () => {
    let server, browser;
    before(async () => {
      server = await serve(site, {
        '/tall.html': '<!DOCTYPE html><html><body style="margin:0">' +
          '<div style="height:2000px">above</div><iframe id="game" src="/" width="800" ' +
          'height="400"></iframe><div style="height:3000px">below</div></body></html>',
        // A page that forgot the canvas, and a site whose program's code cannot be fetched.
        '/nocanvas.html': '<!DOCTYPE html><title>x</title><script src="/morofin-page.js">' +
          '</script><script src="/morofin.js"></script>',
        '/broken/': 'index.html', '/broken/morofin-page.js': 'morofin-page.js',
        '/broken/morofin.js': 'morofin.js', '/broken/morofin.wasm': null});
      browser = await engines[name]();
    });
    after(async () => {
      if (browser) await browser.close();
      if (server) await server.close();
    });

    // A new page on the title, with the storage of earlier tests cleared; `init` runs in the page
    // before the game's own scripts.
    async function openTitle({init, viewport, keepStorage} = {}) {
      const page = await browser.newPage(viewport);
      if (init) await page.addInitScript(init);
      await page.goto(server.url);
      if (!keepStorage) {
        await page.evaluate(() => localStorage.clear());
      }
      await waitFor(page, (t) => document.title === t, TITLE);
      await sleep(100);
      return page;
    }


    for (const scale of [1, 2]) {
      it(`draws the title as Linux does, every pixel, at scale ${scale}`, async () => {
        const page = await openTitle(scale === 2 ? {viewport: {width: 1600, height: 900}} : {});
        const want = readPpm(path.join(root, `build-web-tools/title-${scale}.ppm`));
        const got = await page.evaluate(canvasRgb);
        assert.equal(got.width, want.width);
        assert.equal(got.height, want.height);
        const rgb = Buffer.from(got.rgb, 'base64');
        let differ = 0;
        for (let i = 0; i < rgb.length; ++i) differ += rgb[i] !== want.rgb[i];
        assert.equal(differ, 0, `${differ} channel values differ`);
        await page.close();
      });
    }

    it('starts a game in place from a click on a mode button', async () => {
      const page = await openTitle();
      await clickDesign(page, EASY);
      const s = await gameOn(page);
      assert.ok(s.wobo, 'the wobo is on the field');
      assert.equal(await page.evaluate(() => document.title), GAME);
      await page.close();
    });

    it('starts a game from Tab and Space, the focus moving as on the desktop', async () => {
      const page = await openTitle();
      await page.press('Tab');
      await page.press('Space');
      await waitFor(page, (g) => document.title === g, GAME);
      // Tab moved the focus from the first mode to the second: the normal mode's game.
      const s = await gameOn(page);
      assert.ok(s.wobo);
      await page.close();
    });

    it('moves the wobo with the arrows and pauses once a press of Space', async () => {
      const page = await openTitle();
      await clickDesign(page, EASY);
      const a = await gameOn(page);
      await page.keyDown('ArrowRight');
      await sleep(300);
      await page.keyUp('ArrowRight');
      const b = await page.evaluate(readGame);
      assert.ok(b.wobo.x > a.wobo.x + 30, `moved from ${a.wobo.x} to ${b.wobo.x}`);
      await page.keyDown('ArrowDown');
      await sleep(200);
      await page.keyUp('ArrowDown');
      const c = await page.evaluate(readGame);
      assert.ok(c.wobo.y > b.wobo.y + 20, `moved down from ${b.wobo.y} to ${c.wobo.y}`);
      // Space held a long while: the game pauses once and stays paused.
      await page.keyDown('Space');
      await gameOn(page, 's.paused');
      await sleep(600);
      const held = await page.evaluate(readGame);
      await page.keyUp('Space');
      assert.ok(held.paused, 'paused while Space is held');
      await sleep(200);
      assert.ok((await page.evaluate(readGame)).paused, 'still paused after Space is let go');
      await page.press('Space');
      await sleep(200);
      const d = await page.evaluate(readGame);
      assert.ok(!d.paused, 'the next press resumes');
      await page.close();
    });

    it('lets every key go when the page loses the focus: the wobo stops', async () => {
      const page = await openTitle();
      await clickDesign(page, EASY);
      await gameOn(page);
      await page.keyDown('ArrowRight');
      await sleep(100);
      await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
      await sleep(50);
      const a = await page.evaluate(readGame);
      await sleep(300);
      const b = await page.evaluate(readGame);
      await page.keyUp('ArrowRight');
      assert.equal(b.wobo.x, a.wobo.x, 'the wobo stood still with the key held in another window');
      await page.close();
    });

    it('plays a whole game with a chasing player, back to the title, the score kept', async () => {
      const page = await openTitle();
      await clickDesign(page, EASY);
      await gameOn(page);
      const end = await chase(page);
      assert.ok(end.over, 'the game ended');
      const score = await page.evaluate(() => localStorage.getItem('morofin:data/e.dat'));
      assert.match(score, /^[1-9][0-9]*\r\n$/, 'a new high score was kept');
      await page.press('Space');
      await waitFor(page, (t) => document.title === t, TITLE);
      await page.reload();
      await waitFor(page, (t) => document.title === t, TITLE);
      assert.equal(await page.evaluate(() => localStorage.getItem('morofin:data/e.dat')), score);
      await page.close();
    });

    it('goes on when the storage throws, and says once that the score was not saved', async () => {
      const page = await openTitle({
        init: () => {
          Storage.prototype.setItem = () => { throw new DOMException('no room', 'QuotaExceededError'); };
          Storage.prototype.getItem = () => { throw new DOMException('refused', 'SecurityError'); };
        },
        keepStorage: true});
      await clickDesign(page, EASY);
      await gameOn(page);
      const end = await chase(page);
      assert.ok(end.over);
      await page.press('Space');
      await waitFor(page, (t) => document.title === t, TITLE);
      const said = page.logs.filter((l) => /not saved/.test(l));
      assert.equal(said.length, 1, page.logs.join('\n'));
      assert.equal(page.logs.filter((l) => /storage cannot be read/.test(l)).length, 1);
      await page.close();
    });

    it('never scrolls a taller page it is embedded in, on the arrows and Space', async () => {
      const page = await browser.newPage();
      await page.goto(server.url + 'tall.html');
      await page.evaluate(() => document.getElementById('game').scrollIntoView());
      await waitFor(page, () => {
        const f = document.getElementById('game').contentDocument;
        return f && f.title === 'モロフィン！V1.00';
      });
      await page.evaluate(() => document.getElementById('game').contentDocument
        .getElementById('morofin').focus());
      const before = await page.evaluate(() => scrollY);
      for (const k of ['ArrowDown', 'ArrowDown', 'Space', 'ArrowUp', 'ArrowRight']) {
        await page.press(k);
        await sleep(50);
      }
      assert.equal(await page.evaluate(() => scrollY), before);
      await page.close();
    });

    it('says so on the console when the page has no canvas for the game', async () => {
      const page = await browser.newPage();
      await page.goto(server.url + 'nocanvas.html');
      const until = Date.now() + 10000;
      while (!page.logs.some((l) => /no 2D canvas/.test(l)) && Date.now() < until) await sleep(50);
      assert.ok(page.logs.some((l) => /no 2D canvas with the id "morofin"/.test(l)),
        page.logs.join('\n'));
      await page.close();
    });

    it('shows on the page that the game stopped when its program cannot be loaded', async () => {
      const page = await browser.newPage();
      await page.goto(server.url + 'broken/');
      const shown = await waitFor(page, () => {
        const p = document.getElementById('problem');
        return !p.hidden && !document.getElementById('ended').hidden && p.textContent;
      });
      assert.match(shown, /The game stopped/);
      await page.close();
    });

    it('says the game has ended after the quit button, with a way to start again', async () => {
      const page = await openTitle();
      await clickDesign(page, QUIT);
      await waitFor(page, () => !document.getElementById('ended').hidden);
      // The keys are the page's again: Enter on the focused button starts again.
      await page.press('Enter');
      await waitFor(page, (t) => document.title === t, TITLE);
      await page.close();
    });
  });
}
