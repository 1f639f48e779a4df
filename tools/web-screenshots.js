// Screenshots of the page in headless Chromium for the documents: docs/web-title.png (the title),
// docs/web-game.png (a game a chasing player is playing) and docs/web-phone.png (a game on a phone
// held sideways, a finger on the right arrow). Run after tools/make-web.sh:
//   node tools/web-screenshots.js
'use strict';
const path = require('node:path');
const web = path.resolve(__dirname, '../web');
const {serve} = require(path.join(web, 'tests/serve.js'));
const {engines} = require(path.join(web, 'tests/browsers.js'));
const {waitFor, gameOn, chase, sleep} = require(path.join(web, 'tests/game.js'));

(async () => {
  const docs = path.resolve(__dirname, '../docs');
  const site = await serve(path.resolve(__dirname, '../build-web/site'));
  const browser = await engines.chromium();
  const page = await browser.newPage({width: 900, height: 420});
  await page.goto(site.url);
  await waitFor(page, () => document.title === 'モロフィン！V1.00');
  await sleep(300);
  await page.screenshot(path.join(docs, 'web-title.png'));
  const r = await page.evaluate(() => {
    const b = document.getElementById('morofin').getBoundingClientRect();
    return {x: b.left, y: b.top};
  });
  await page.click(r.x + 379, r.y + 188);
  await gameOn(page);
  await chase(page, 4000);
  await page.screenshot(path.join(docs, 'web-game.png'));
  await browser.close();

  const phone = await engines.chromium([], {hasTouch: true, isMobile: true, deviceScaleFactor: 3,
                                            viewport: {width: 844, height: 390}});
  const held = await phone.newPage();
  await held.goto(site.url);
  await waitFor(held, () => document.title === 'モロフィン！V1.00');
  const at = (selector, x, y) => held.evaluate(([s, x, y]) => {
    const b = document.querySelector(s).getBoundingClientRect();
    return {x: b.left + x * b.width, y: b.top + y * b.height};
  }, [selector, x, y]);
  const easy = await at('#morofin', 379 / 756, 156 / 323);
  await held.raw.touchscreen.tap(easy.x, easy.y);
  await gameOn(held);
  const right = await at('[aria-label="Right"]', 0.5, 0.5);
  const cdp = await held.cdp();
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [right]});
  await sleep(400);
  await held.screenshot(path.join(docs, 'web-phone.png'));
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await phone.close();
  await site.close();
})();
