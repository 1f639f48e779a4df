// Reading the game from the page's canvas, as a player sees it, and playing it.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '../..');
const site = path.join(root, 'build-web/site');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(page, fn, arg, ms = 10000) {
  const until = Date.now() + ms;
  for (;;) {
    let v = null;
    try {
      v = await page.evaluate(fn, arg);
    } catch (e) {
      // The page is between two documents (a reload, the start-again button): ask the next one.
      if (!/context|navigat|destroyed|discarded/i.test(String(e && e.message))) throw e;
    }
    if (v) return v;
    if (Date.now() > until) throw new Error('timed out waiting for ' + fn.toString().slice(0, 80));
    await sleep(20);
  }
}

// What the canvas shows of the game (in design pixels, one canvas pixel a block at any scale): the
// wobo (the larger shape in the body colour #80FFFF in the field), the zekas (the smaller ones),
// and whether "Pause" (blue) or "GameOver..." (red) is written over the field.
function readGame() {
  const c = document.getElementById('morofin');
  if (!c || c.hidden) return {ended: true};
  const title = document.title;
  if (title !== 'モロフィン！') return {title};
  const W = 642, H = 322;
  const n = Math.max(1, Math.round(c.width / 756));
  const d = c.getContext('2d').getImageData(0, 0, W * n, H * n).data;
  const mask = new Uint8Array(W * H);
  let red = 0, blue = 0;
  for (let i = 0; i < W * H; ++i) {
    const at = 4 * ((((i / W) | 0) * W * n + (i % W)) * n);
    const r = d[at], g = d[at + 1], b = d[at + 2];
    if (r === 0x80 && g === 0xFF && b === 0xFF) mask[i] = 1;
    else if (r === 255 && g === 0 && b === 0) ++red;
    else if (r === 0 && g === 0 && b === 255) ++blue;
  }
  const shapes = [];
  const stack = [];
  for (let i = 0; i < W * H; ++i) {
    if (mask[i] !== 1) continue;
    let n = 0, sx = 0, sy = 0;
    stack.push(i);
    mask[i] = 2;
    while (stack.length) {
      const j = stack.pop();
      const x = j % W, y = (j / W) | 0;
      ++n; sx += x; sy += y;
      for (const k of [j - 1, j + 1, j - W, j + W, j - W - 1, j - W + 1, j + W - 1, j + W + 1])
        if (k >= 0 && k < W * H && mask[k] === 1) { mask[k] = 2; stack.push(k); }
    }
    shapes.push({n, x: sx / n, y: sy / n});
  }
  shapes.sort((a, b) => b.n - a.n);
  return {title, wobo: shapes[0] || null, zekas: shapes.slice(1), paused: blue > 300,
          over: red > 1500};
}

// Waits for the game screen with the wobo on it (or `pred` of what it shows); its reading.
function gameOn(page, pred = 'true', ms = 10000) {
  return waitFor(page, ([src, p]) => {
    const s = eval('(' + src + ')')();
    return s.wobo && eval('(s) => ' + p)(s) ? s : null;
  }, [readGame.toString(), pred], ms);
}

// Waits until the wobo has stood still for a few readings in a row; its reading then.
async function standing(page, ms = 10000) {
  const until = Date.now() + ms;
  let last = null;
  for (let same = 0; ; await sleep(50)) {
    const s = await page.evaluate(readGame);
    same = last && s.wobo.x === last.wobo.x && s.wobo.y === last.wobo.y ? same + 1 : 0;
    if (same === 3) return s;
    if (Date.now() > until) throw new Error('the wobo never stood still');
    last = s;
  }
}

// Which way the wobo went between two readings, as the signs of x and y, ignoring the few pixels
// its shape shifts by as it turns.
function wayGone(from, to) {
  const way = (d) => (Math.abs(d) < 10 ? 0 : Math.sign(d));
  return [way(to.wobo.x - from.wobo.x), way(to.wobo.y - from.wobo.y)];
}

const arrows = {left: 'ArrowLeft', right: 'ArrowRight', up: 'ArrowUp', down: 'ArrowDown'};

// Plays until the game is over: holds the arrow towards the nearest zeka, across first.
async function chase(page, maxMs = 40000) {
  let held = null;
  const until = Date.now() + maxMs;
  for (;;) {
    const s = await page.evaluate(readGame);
    if (s.over || !s.wobo || Date.now() > until) {
      if (held) await page.keyUp(held);
      return s;
    }
    let want = null;
    const z = s.zekas.sort((a, b) => Math.hypot(a.x - s.wobo.x, a.y - s.wobo.y) -
                                     Math.hypot(b.x - s.wobo.x, b.y - s.wobo.y))[0];
    if (z) {
      const dx = z.x - s.wobo.x, dy = z.y - s.wobo.y;
      if (Math.abs(dx) > 6) want = dx < 0 ? arrows.left : arrows.right;
      else if (Math.abs(dy) > 6) want = dy < 0 ? arrows.up : arrows.down;
    }
    if (want !== held) {
      if (held) await page.keyUp(held);
      if (want) await page.keyDown(want);
      held = want;
    }
    await sleep(15);
  }
}

// The canvas's pixels as RGB rows.
function canvasRgb() {
  const c = document.getElementById('morofin');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let s = '';
  for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
  return {width: c.width, height: c.height, rgb: btoa(s)};
}

// A binary PPM written by build-web-tools/morofin_draw_title.
function readPpm(file) {
  const b = fs.readFileSync(file);
  const header = b.subarray(0, 32).toString('latin1').match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  return {width: +header[1], height: +header[2], rgb: b.subarray(header[0].length)};
}

// Clicks the design's pixel p ({x, y}) of the canvas at scale 1.
async function clickDesign(page, p) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('morofin').getBoundingClientRect();
    return {x: b.left, y: b.top};
  });
  await page.click(r.x + p.x, r.y + p.y);
}

module.exports = {clickDesign, root, site, sleep, waitFor, gameOn, readGame, standing, wayGone, chase, canvasRgb,
                  readPpm};
