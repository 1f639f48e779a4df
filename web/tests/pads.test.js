// Gamepads in the page, through a stand-in for the Gamepad API (a scripted pad the page reads as
// a real one, plugged in and out by the test): the title's buttons worked from the pad, the wobo
// steered by the D-pad and the stick, and a pad pulled out letting go.
'use strict';
const {describe, it, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {serve} = require('./serve.js');
const {engines} = require('./browsers.js');
const {site, sleep, waitFor, gameOn, readGame, standing, wayGone, canvasRgb} = require('./game.js');

const chosen = (process.env.MOROFIN_BROWSERS || 'chromium,firefox').split(',');
const TITLE = 'モロフィン！V1.00';
const GAME = 'モロフィン！';
// The standard mapping's buttons.
const A = 0, UP = 12, DOWN = 13, LEFT = 14, RIGHT = 15;

// In the page before its scripts: navigator.getGamepads shows one pad while it is plugged in;
// window.standInPad plugs it, unplugs it and sets its buttons and axes.
function standIn() {
  const pad = {id: 'stand-in', index: 0, connected: true, mapping: 'standard', timestamp: 0,
               axes: [0, 0, 0, 0],
               buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
  let plugged = false;
  Object.defineProperty(navigator, 'getGamepads', {
    configurable: true, value: () => [plugged ? pad : null, null, null, null]});
  window.standInPad = {
    plug(on) {
      plugged = on;
      pad.connected = on;
      dispatchEvent(new Event(on ? 'gamepadconnected' : 'gamepaddisconnected'));
    },
    set({buttons = {}, stick}) {
      for (const [n, on] of Object.entries(buttons))
        pad.buttons[n] = {pressed: on, touched: on, value: on ? 1 : 0};
      if (stick) pad.axes = [stick[0], stick[1], 0, 0];
      pad.timestamp += 1;
    },
  };
}

const plug = (page, on) => page.evaluate((on) => window.standInPad.plug(on), on);
const setPad = (page, state) => page.evaluate((s) => window.standInPad.set(s), state);
// The canvas as it shows now, to compare; and the next picture other than `before`.
const shown = async (page) => (await page.evaluate(canvasRgb)).rgb;
async function shownAfter(page, before) {
  const until = Date.now() + 10000;
  for (;;) {
    const now = await shown(page);
    if (now !== before) return now;
    if (Date.now() > until) throw new Error('the canvas never changed');
    await sleep(20);
  }
}

for (const name of chosen) {
  describe(`${name}, a gamepad`, () => {
    let server, browser;
    before(async () => {
      server = await serve(site);
      browser = await engines[name]();
    });
    after(async () => {
      if (browser) await browser.close();
      if (server) await server.close();
    });

    async function openTitle() {
      const page = await browser.newPage();
      await page.addInitScript(standIn);
      await page.goto(server.url);
      await page.evaluate(() => localStorage.clear());
      await waitFor(page, (t) => document.title === t, TITLE);
      await plug(page, true);
      return page;
    }

    it('moves the title\'s focus with the D-pad as Tab does, and clicks with A on release',
      async () => {
        // What Tab shows: the focus on the second mode.
        const keyboard = await browser.newPage();
        await keyboard.goto(server.url);
        await waitFor(keyboard, (t) => document.title === t, TITLE);
        await sleep(100);
        const untouched = await shown(keyboard);
        await keyboard.press('Tab');
        const tabbed = await shownAfter(keyboard, untouched);
        await keyboard.close();

        const page = await openTitle();
        await sleep(100);
        assert.equal(await shown(page), untouched);
        await setPad(page, {buttons: {[DOWN]: true}});
        assert.equal(await shownAfter(page, untouched), tabbed, 'the focus moved as Tab moves it');
        await setPad(page, {buttons: {[DOWN]: false}});
        // A held: the button is pushed in, the title stays; let go, the game starts.
        await setPad(page, {buttons: {[A]: true}});
        await shownAfter(page, tabbed);
        await sleep(300);
        assert.equal(await page.evaluate(() => document.title), TITLE, 'A clicks on release');
        await setPad(page, {buttons: {[A]: false}});
        await gameOn(page);
        assert.equal(await page.evaluate(() => document.title), GAME);
        // The press that clicked the button is not the game's: it does not pause.
        await sleep(300);
        assert.ok(!(await page.evaluate(readGame)).paused, 'the click did not pause the game');
        await page.close();
      });

    it('steers the wobo with the D-pad and the stick, and lets go when pulled out', async () => {
      const page = await openTitle();
      // The pad is read once a frame: A is let go once the page has seen it (the button pushed in).
      const title = await shown(page);
      await setPad(page, {buttons: {[A]: true}});
      await shownAfter(page, title);
      await setPad(page, {buttons: {[A]: false}});
      await gameOn(page);
      // What the pad holds, and the way the wobo goes (signs of x and y); none inside the dead zone.
      const holds = [
        {pad: {buttons: {[RIGHT]: true}}, way: [1, 0]},
        {pad: {buttons: {[DOWN]: true, [LEFT]: true}}, way: [-1, 1]},
        {pad: {stick: [0, -1]}, way: [0, -1]},
        {pad: {stick: [0.7, 0.7]}, way: [1, 1]},
        {pad: {stick: [0.2, -0.2]}, way: [0, 0]},
      ];
      const none = {buttons: {[UP]: false, [DOWN]: false, [LEFT]: false, [RIGHT]: false},
                    stick: [0, 0]};
      for (const {pad, way} of holds) {
        const from = await standing(page);
        await setPad(page, pad);
        if (way.some((w) => w))
          await gameOn(page, `Math.abs(s.wobo.x - ${from.wobo.x}) + ` +
                             `Math.abs(s.wobo.y - ${from.wobo.y}) > 40`);
        else
          await sleep(300);
        await setPad(page, none);
        const to = await standing(page);
        assert.deepEqual(wayGone(from, to), way,
          `${JSON.stringify(pad)}: from ${JSON.stringify(from.wobo)} to ${JSON.stringify(to.wobo)}`);
      }
      // Left held as the pad is pulled out: the wobo stops, far from the wall it would run into,
      // and stays.
      const from = await standing(page);
      await setPad(page, {buttons: {[LEFT]: true}});
      await gameOn(page, `s.wobo.x < ${from.wobo.x} - 20`);
      await plug(page, false);
      const stopped = await standing(page);
      assert.ok(stopped.wobo.x > from.wobo.x - 150, `from ${from.wobo.x} to ${stopped.wobo.x}`);
      await sleep(300);
      const later = await page.evaluate(readGame);
      assert.equal(later.wobo.x, stopped.wobo.x, 'the pad pulled out holds nothing');
      await page.close();
    });
  });
}
