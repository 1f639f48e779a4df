// The two browser engines the page is tested in, headless, each driven by its own npm client:
// Debian's Chromium by playwright-core, Debian's Firefox ESR by puppeteer-core over WebDriver
// BiDi. Both give a page the same few calls, wrapped here.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const chromiumFlags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
  '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync'];

// `moreFlags`: Chromium's own; `device`: more of Playwright's context options, such as a phone's
// (touch, its screen).
async function launchChromium(moreFlags = [], device = {}) {
  const {chromium} = require('playwright-core');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'morofin-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', args: [...chromiumFlags, ...moreFlags], headless: true,
    viewport: {width: 1280, height: 720}, ...device});
  return {
    name: 'chromium',
    async newPage(viewport) {
      const page = await context.newPage();
      if (viewport) await page.setViewportSize(viewport);
      return wrapPlaywright(page, context);
    },
    async close() {
      await context.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// One face for a page of either driver: `keys` names a key as the driver does, `init` adds a
// script that runs before the page's own, `cdp` opens Chromium's DevTools session (none in
// Firefox).
function wrapPage(page, {keys = (k) => k, init, cdp = null}) {
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('pageerror: ' + e.message));
  return {
    raw: page, logs,
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    addInitScript: init,
    keyDown: (k) => page.keyboard.down(keys(k)),
    keyUp: (k) => page.keyboard.up(keys(k)),
    press: (k) => page.keyboard.press(keys(k)),
    click: (x, y) => page.mouse.click(x, y),
    screenshot: (file) => page.screenshot({path: file}),
    cdp,
    close: () => page.close(),
  };
}

function wrapPlaywright(page, context) {
  return wrapPage(page, {
    init: (fn, arg) => page.addInitScript(fn, arg),
    cdp: () => context.newCDPSession(page),
  });
}

async function launchFirefox() {
  const puppeteer = require('puppeteer-core');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'morofin-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', protocol: 'webDriverBiDi', executablePath: '/usr/bin/firefox-esr',
    headless: true, userDataDir: profile, defaultViewport: {width: 1280, height: 720}});
  return {
    name: 'firefox',
    async newPage(viewport) {
      const page = await browser.newPage();
      if (viewport) await page.setViewport(viewport);
      return wrapPuppeteer(page);
    },
    async close() {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

function wrapPuppeteer(page) {
  return wrapPage(page, {
    keys: (k) => (k === 'Space' ? ' ' : k),
    init: (fn, arg) => page.evaluateOnNewDocument(fn, arg),
  });
}

const engines = {chromium: launchChromium, firefox: launchFirefox};

module.exports = {engines};
