// The web build's figures, in headless Chromium from a local server (a bench, not a test):
//   start to the title on screen; the renderer's CPU while a game plays against a page that only
//   runs a 10 ms timer; the bytes a first visit loads; the tick period's median and 99th percentile.
// Run after tools/make-web.sh:  node bench/web_figures.js [seconds of play, default 5]
'use strict';
const path = require('node:path');
const web = path.resolve(__dirname, '../web');
const {serve} = require(path.join(web, 'tests/serve.js'));
const {engines} = require(path.join(web, 'tests/browsers.js'));
const {waitFor, sleep} = require(path.join(web, 'tests/game.js'));

const TITLE = 'モロフィン！V1.00';
const seconds = Number(process.argv[2] || 5);
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const pct = (a, p) => [...a].sort((x, y) => x - y)[Math.min(a.length - 1, Math.floor(a.length * p))];

// Renderer main-thread busy time over `ms`, as a share of that time.
async function busy(page, ms) {
  const cdp = await page.cdp();
  await cdp.send('Performance.enable');
  const get = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics
    .map((m) => [m.name, m.value]));
  const a = await get();
  await sleep(ms);
  const b = await get();
  return (b.TaskDuration - a.TaskDuration) / (ms / 1000);
}

(async () => {
  const site = await serve(path.resolve(__dirname, '../build-web/site'), {
    '/timer.html': '<!DOCTYPE html><title>timer</title><script>setInterval(() => {}, 10);</script>'});
  const browser = await engines.chromium();

  // Start to title: from the navigation's start to the first title frame on the canvas.
  const starts = [];
  let bytes = 0;
  for (let i = 0; i < 5; ++i) {
    site.served.clear();
    const page = await browser.newPage();
    await page.addInitScript(() => {
      const t = setInterval(() => {
        const c = document.getElementById('morofin');
        if (document.title !== 'モロフィン！V1.00' || !c) return;
        // The title's first button (cyan) is on the canvas.
        const d = c.getContext('2d').getImageData(300, 155, 1, 1).data;
        if (d[0] === 192 && d[1] === 255 && d[2] === 255) {
          window.morofinTitleAt = performance.now();
          clearInterval(t);
        }
      }, 1);
    });
    await page.goto(site.url + '?' + i);
    starts.push(await waitFor(page, () => window.morofinTitleAt));
    if (i === 0) bytes = [...site.served.values()].reduce((x, y) => x + y, 0);
    await page.close();
  }

  // A game playing (the fastest mode, nobody at the keys) and the passes that fire its ticks.
  const page = await browser.newPage();
  await page.goto(site.url);
  await waitFor(page, (t) => document.title === t, TITLE);
  const r = await page.evaluate(() => {
    const b = document.getElementById('morofin').getBoundingClientRect();
    return {x: b.left, y: b.top};
  });
  await page.click(r.x + 379, r.y + 252);
  await waitFor(page, () => document.title === 'モロフィン！');
  await page.evaluate(() => { Module.morofinPasses = []; });
  const gameBusy = await busy(page, Math.min(seconds, 10) * 1000);
  const passes = await page.evaluate(() => Module.morofinPasses);
  await page.close();
  const periods = [];
  for (let i = 1; i < passes.length; ++i) periods.push(passes[i][0] - passes[i - 1][0]);

  const idle = await browser.newPage();
  await idle.goto(site.url + 'timer.html');
  const timerBusy = await busy(idle, Math.min(seconds, 10) * 1000);
  await idle.close();

  await browser.close();
  await site.close();
  const f = (x, d = 1) => x.toFixed(d);
  console.log(`start to title on screen: median ${f(median(starts))} ms of 5 loads ` +
              `(${starts.map((s) => f(s, 0)).join(', ')})`);
  console.log(`bytes of a first visit: ${bytes} (${f(bytes / 1024, 0)} KiB)`);
  console.log(`renderer main thread busy while playing: ${f(gameBusy * 100, 2)} % ` +
              `(a page with only a 10 ms timer: ${f(timerBusy * 100, 2)} %)`);
  console.log(`tick period: median ${f(median(periods), 2)} ms, 99th percentile ` +
              `${f(pct(periods, 0.99), 2)} ms, ${periods.length} ticks`);
})();
