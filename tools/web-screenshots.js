// Screenshots of the page in headless Chromium for the documents: docs/web-title.png (the title)
// and docs/web-game.png (a game a chasing player is playing). Run after tools/make-web.sh:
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
  await site.close();
})();
