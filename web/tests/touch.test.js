// The page on a phone held sideways (Chromium's touch emulation): the on-screen keys around the
// canvas, a tap on a mode button, fingers held on the arrows steering the wobo, Space tapped. On a
// computer with a mouse the page shows no such keys.
'use strict';
const {describe, it, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {serve} = require('./serve.js');
const {engines} = require('./browsers.js');
const {site, sleep, waitFor, gameOn, readGame, standing, wayGone} =
  require('./game.js');

const TITLE = 'モロフィン！V1.00';
const EASY = {x: 379, y: 156};  // 易しいモード on the title, in design pixels
const KEYS = ['Left', 'Right', 'Up', 'Down', 'Space'];
const phone = {hasTouch: true, isMobile: true, deviceScaleFactor: 3,
               viewport: {width: 844, height: 390}};

async function openTitle(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.evaluate(() => localStorage.clear());
  await waitFor(page, (t) => document.title === t, TITLE);
  return page;
}

// Where things are on the page (CSS pixels): a design pixel of the canvas, an on-screen key.
function designPoint(page, p) {
  return page.evaluate((p) => {
    const c = document.getElementById('morofin');
    const r = c.getBoundingClientRect();
    return {x: r.left + p.x * r.width / 756, y: r.top + p.y * r.height / 323};
  }, p);
}
function keyPlace(page, name) {
  return page.evaluate((name) => {
    const r = document.querySelector(`[aria-label="${name}"]`).getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2, width: r.width, height: r.height,
            left: r.left, right: r.right, top: r.top, bottom: r.bottom};
  }, name);
}

// Fingers on the screen, as the touch screen reports them: every finger down now, each time.
async function fingers(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, i) => ({x: p.x, y: p.y, id: i + 1}))});
}

describe('chromium, a phone held sideways', () => {
  let server, browser;
  before(async () => {
    server = await serve(site);
    browser = await engines.chromium([], phone);
  });
  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
  });

  it('fits the game and the keys on the screen, the keys large enough for a thumb', async () => {
    const page = await openTitle(browser, server.url);
    // The screens, and what each shows: design pixels as whole blocks of device pixels where a
    // whole scale fits, else the canvas smaller than its pixels and smoothed; the keys beside the
    // game held sideways, under it held upright.
    const screens = [
      {size: {width: 844, height: 390}, whole: true, keys: 'beside'},
      {size: {width: 390, height: 844}, whole: true, keys: 'under'},
      {size: {width: 480, height: 270}, whole: false, keys: 'beside'},
    ];
    for (const {size, whole, keys} of screens) {
      await page.raw.setViewportSize(size);
      const canvas = await waitFor(page, (size) => {
        const c = document.getElementById('morofin');
        const r = c.getBoundingClientRect();
        // Once the game has placed its canvas for this screen, in the room it has.
        const room = document.getElementById('morofin-stage').getBoundingClientRect();
        if (innerWidth !== size.width || r.left < room.left || r.right > room.right ||
            r.top < room.top || r.bottom > room.bottom)
          return null;
        return {pixels: c.width, left: r.left, right: r.right, top: r.top, bottom: r.bottom,
                width: r.width, smooth: getComputedStyle(c).imageRendering === 'auto'};
      }, size);
      const what = `${size.width} x ${size.height}: ${JSON.stringify(canvas)}`;
      assert.ok(canvas.left >= 0 && canvas.top >= 0, what);
      if (whole) {
        assert.equal(canvas.pixels % 756, 0, what);
        assert.equal(canvas.width * 3, canvas.pixels, what);
        assert.ok(!canvas.smooth, what);
      } else {
        assert.equal(canvas.pixels, 756, what);
        assert.ok(canvas.width * 3 < canvas.pixels && canvas.smooth, what);
      }
      for (const name of KEYS) {
        const k = await keyPlace(page, name);
        assert.ok(k.width >= 48 && k.height >= 48, `${name}: ${k.width} x ${k.height}`);
        assert.ok(k.left >= 0 && k.top >= 0 && k.right <= size.width && k.bottom <= size.height,
                  `${name} is on the screen (${what})`);
        const beside = k.right <= canvas.left || k.left >= canvas.right;
        assert.ok(keys === 'beside' ? beside : k.top >= canvas.bottom, `${name} ${keys} (${what})`);
      }
    }
    await page.close();
  });

  it('starts a game from a tap on a mode button, and steers with fingers held', async () => {
    const page = await openTitle(browser, server.url);
    const cdp = await page.cdp();
    const easy = await designPoint(page, EASY);
    await page.raw.touchscreen.tap(easy.x, easy.y);
    await gameOn(page);
    const place = {};
    for (const name of KEYS) place[name] = await keyPlace(page, name);
    // Fingers down one after the other, then all up; the way the wobo must go (sign of x, y).
    const holds = [
      {keys: ['Right'], way: [1, 0]},
      {keys: ['Right', 'Down'], way: [1, 1]},
      {keys: ['Up', 'Left'], way: [-1, -1]},
      {keys: ['Down'], way: [0, 1]},
    ];
    for (const {keys, way} of holds) {
      const from = await standing(page);
      const down = [];
      for (const k of keys) {
        down.push(place[k]);
        await fingers(cdp, 'touchStart', down);
      }
      const moved = await gameOn(page, `Math.abs(s.wobo.x - ${from.wobo.x}) + ` +
                                       `Math.abs(s.wobo.y - ${from.wobo.y}) > 40`);
      await fingers(cdp, 'touchEnd', []);
      const to = await standing(page);
      assert.deepEqual(wayGone(from, to), way, `${keys}: from ${JSON.stringify(from.wobo)} to ` +
                       `${JSON.stringify(to.wobo)} (past ${JSON.stringify(moved.wobo)})`);
    }
    await page.close();
  });

  it('pauses once for a tap of Space, however long the finger stays', async () => {
    const page = await openTitle(browser, server.url);
    const cdp = await page.cdp();
    const easy = await designPoint(page, EASY);
    await page.raw.touchscreen.tap(easy.x, easy.y);
    await gameOn(page);
    const space = await keyPlace(page, 'Space');
    await fingers(cdp, 'touchStart', [space]);
    await gameOn(page, 's.paused');
    await sleep(500);
    await fingers(cdp, 'touchEnd', []);
    await sleep(200);
    assert.ok((await page.evaluate(readGame)).paused, 'still paused: the hold was one press');
    await page.raw.touchscreen.tap(space.x, space.y);
    await gameOn(page, '!s.paused');
    await page.close();
  });
});

describe('chromium, a computer with a mouse', () => {
  let server, browser;
  before(async () => {
    server = await serve(site);
    browser = await engines.chromium();
  });
  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
  });

  it('shows no on-screen keys', async () => {
    const page = await openTitle(browser, server.url);
    const found = await page.evaluate(
      (names) => names.filter((n) => document.querySelector(`[aria-label="${n}"]`)), KEYS);
    assert.deepEqual(found, []);
    await page.close();
  });
});
