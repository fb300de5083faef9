// The web build in Debian's Chromium, headless, as a parent's tablet would meet it: the pop-up blocker
// and the back-forward cache on (Playwright turns both off by default), touch through real touch events
// (CDP's Input.dispatchTouchEvent), and nothing that counts as a gesture of the player's before a tap:
// the page is read through a CDP session's Runtime.evaluate, which is no user gesture (Playwright's own
// evaluate and screenshots are, and they hid the full-screen and pop-up faults). Each test that depends
// on it checks that the page has seen no gesture before its first tap.
// Run from tests/web with `npm test` after tools/web/build.sh; LOAF_UPDATE_EXPECTED=1 writes the
// expected picture anew.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { findChromium, serve as serveFolder } from './host.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.join(root, 'build/web/site');
const emscriptenOut = path.join(root, 'build/web/out');
const expectedTitle = path.join(root, 'tests/web/expected/title.png');
const hasScene2 = fs.existsSync(path.join(root, 'assets/scenes/scene_2.json'));
const desktop = { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 };
// The tablets and phones a parent may hold, with and without bars around the picture.
const tablet = { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
// A page that hangs (a blocked main loop) fails its test rather than stalling the run.
const limit = { timeout: 90_000 };
// What a phone on a slow line should have to fetch, compressed as served, at most.
const downloadGoal = 1_200_000;

let browser;
const servers = [];

// Every server a test starts, stopped at the end.
async function serve(folder) {
  const server = await serveFolder(folder, { log: true });
  servers.push(server);
  return server;
}

let main;
before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), 'no web build: run tools/web/build.sh');
  main = await serve(site);
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // The browser a parent has: pages may not open tabs without a gesture, and Back keeps the page.
    ignoreDefaultArgs: ['--disable-popup-blocking', '--disable-back-forward-cache'],
    // WebGL on the CPU through ANGLE's SwiftShader, as a headless machine has no GPU (Chromium's other
    // software GL here keeps a page that draws from starting a new service worker for a minute); sound
    // held back until a gesture, as on phones.
    args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--use-gl=angle',
           '--autoplay-policy=document-user-activation-required'],
  });
});

after(async () => {
  if (browser) await browser.close();
  for (const s of servers) s.child.kill();
});

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// One page of the game, read without gestures and touched with real touch events.
class Game {
  static async open(context, { address = main.address, query = '?trace', firstFrame = true, from = null } = {}) {
    const page = await context.newPage();
    if (from) await page.goto(from);
    const game = new Game(page, await context.newCDPSession(page));
    page.on('pageerror', (e) => game.problems.push(e.message));
    page.on('console', (m) => {
      game.console.push(m.text());
      if (m.type() === 'error' || /^loaf:/.test(m.text())) game.problems.push(m.text());
    });
    const first = firstFrame &&
      page.waitForEvent('console', { predicate: (m) => /first frame/.test(m.text()), timeout: 30000 });
    await page.goto(address + query);
    if (first) await first;
    return game;
  }

  constructor(page, cdp) {
    this.page = page;
    this.cdp = cdp;
    this.problems = [];
    this.console = [];
  }

  async probe(expression) {
    const r = await this.cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description}`);
    return r.result.value;
  }

  async until(expression, what, timeout = 15000) {
    const end = Date.now() + timeout;
    for (;;) {
      const value = await this.probe(expression).catch(() => undefined);
      if (value) return value;
      if (Date.now() > end) throw new Error(`waited ${timeout} ms for ${what || expression}`);
      await sleep(50);
    }
  }

  traceHas(line, timeout) {
    return this.until(`(window.loafTraceLines || []).some((t) => t.endsWith(${JSON.stringify(' ' + line)}))`,
                      `the trace line "${line}"`, timeout);
  }

  async traceCount(line) {
    return this.probe(`(window.loafTraceLines || []).filter((t) => t.endsWith(${JSON.stringify(' ' + line)})).length`);
  }

  async traceLine(pattern, timeout) {
    const src = pattern.source;
    return this.until(`(window.loafTraceLines || []).find((t) => new RegExp(${JSON.stringify(src)}).test(t))`,
                      `a trace line like /${src}/`, timeout);
  }

  async where(name) {
    const p = await this.probe(`window.loafModule.loafObjectPoint(${JSON.stringify(name)})`);
    assert.ok(p, `no object "${name}" on the canvas`);
    return p;
  }

  gameTime() { return this.probe('window.loafModule.loafTime()'); }

  async noGestureYet() {
    assert.equal(await this.probe('navigator.userActivation.hasBeenActive'), false,
                 'the test itself gave the page a gesture before its first tap');
  }

  touch(type, point) {
    return this.cdp.send('Input.dispatchTouchEvent',
                         { type, touchPoints: point ? [{ x: point.x, y: point.y, id: 1 }] : [] });
  }

  async tap(point) {
    await this.touch('touchStart', point);
    await this.touch('touchEnd');
  }

  async tapObject(name) { await this.tap(await this.where(name)); }

  // Passes the parental gate as a grown-up does, by touch: the digits the card asks for when it asks
  // for digits, else the press and hold on its spot, after reading the card for `readMs` (long enough
  // and the gesture of the tap that brought the card up has run out).
  async passGate({ readMs = 0 } = {}) {
    const seen = (await this.probe('window.loafTraceLines.filter((t) => / gate passed$/.test(t)).length'));
    const line = await this.until(`(() => { const l = window.loafTraceLines.filter((t) => / gate open( \\d+)?$/.test(t));
      return l.length > ${seen} && l[l.length - 1]; })()`, 'the gate to open');
    const digits = / gate open (\d+)$/.exec(line)?.[1];
    await sleep(300);  // the card has come up
    if (digits) {
      for (const d of digits) await this.tapObject('gateKey' + d);
    } else {
      const spot = await this.where('gateHold');
      await sleep(readMs);
      await this.touch('touchStart', spot);
      await this.until(`window.loafTraceLines.filter((t) => / gate passed$/.test(t)).length > ${seen}`, 'the gate to pass');
      await this.touch('touchEnd');
    }
  }
}

// The share of 16-pixel blocks whose mean colour differs from the expected picture's by more than
// `level` in some channel: birds and sparkles move with the real clock, the scene does not.
async function differingBlocks(context, actualPng, expectedPng, level = 24) {
  const other = await context.newPage();
  const share = await other.evaluate(
    async ([a, b, lvl]) => {
      const load = (src) => new Promise((ok, no) => {
        const img = new Image();
        img.onload = () => ok(img);
        img.onerror = no;
        img.src = 'data:image/png;base64,' + src;
      });
      const [ia, ib] = await Promise.all([load(a), load(b)]);
      if (ia.width !== ib.width || ia.height !== ib.height) return 1;
      const pixels = (img) => {
        const c = document.createElement('canvas');
        c.width = img.width;
        c.height = img.height;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        return g.getImageData(0, 0, c.width, c.height).data;
      };
      const pa = pixels(ia), pb = pixels(ib), w = ia.width, h = ia.height, s = 16;
      let bad = 0, all = 0;
      for (let by = 0; by + s <= h; by += s) {
        for (let bx = 0; bx + s <= w; bx += s) {
          const sum = [0, 0, 0];
          for (let y = by; y < by + s; ++y) {
            for (let x = bx; x < bx + s; ++x) {
              const i = (y * w + x) * 4;
              for (let k = 0; k < 3; ++k) sum[k] += pa[i + k] - pb[i + k];
            }
          }
          ++all;
          if (sum.some((v) => Math.abs(v) / (s * s) > lvl)) ++bad;
        }
      }
      return bad / all;
    },
    [actualPng.toString('base64'), expectedPng.toString('base64'), level]);
  await other.close();
  return share;
}

test('the first visit: served compressed, within the download goal; a click starts the sound and the game', limit, async () => {
  const context = await browser.newContext(desktop);
  const from = main.log.length;
  const headers = new Map();
  context.on('response', (r) => {
    if (r.url().startsWith(main.address)) headers.set(new URL(r.url()).pathname, r.headers());
  });
  const game = await Game.open(context);
  await game.noGestureYet();
  // The offline copy is made from what the browser already holds: files named by their content are
  // not fetched again.
  await game.until('navigator.serviceWorker.controller !== null', 'the service worker');
  await game.until(`caches.keys().then((k) => k.length === 1)`, 'the offline copy');
  await sleep(300);
  const served = main.log.slice(from).filter((l) => l.method === 'GET');
  const bytes = served.reduce((a, l) => a + l.bytes, 0);
  const list = served.map((l) => `${l.file} ${l.status} ${l.bytes} ${l.encoding}`).join('\n');
  console.log(`download: ${bytes} bytes as served in ${served.length} answers\n${list}`);
  assert.ok(bytes <= downloadGoal, `the first visit took ${bytes} bytes (goal ${downloadGoal})`);
  for (const big of ['.wasm', '.data', '.js']) {
    const got = served.filter((l) => /^\/index\.[0-9a-f]{10}\./.test(l.file) && l.file.endsWith(big) && l.status === 200);
    assert.equal(got.length, 1, `${big} was fetched ${got.length} times`);
    assert.equal(got[0].encoding, 'br', `${big} was not sent as brotli`);
    const h = headers.get(got[0].file);
    assert.match(h['cache-control'], /immutable/, `${got[0].file} may not be kept`);
  }
  assert.match(headers.get('/')['cache-control'], /no-cache/);
  assert.equal(headers.get([...headers.keys()].find((f) => f.endsWith('.wasm')))['content-type'], 'application/wasm');

  // The intro's tweens have ended two seconds into the game, however slowly the machine draws.
  await game.until('window.loafModule.loafTime() >= 2.0', 'two seconds of game');
  assert.equal(await game.probe('window.loafModule.SDL2.audioContext.state'), 'suspended');
  const play = await game.where('play');
  await game.page.mouse.click(play.x, play.y);
  await game.until(`window.loafModule.SDL2.audioContext.state === 'running'`, 'the sound', 5000);
  // A mouse is a desktop's: the page stays a window.
  assert.equal(await game.probe('!!document.fullscreenElement'), false);
  await game.traceHas('step scene_1 play');
  await game.traceHas('load 2');
  if (hasScene2) {
    await game.traceHas('start 2');
    assert.equal(await game.probe('window.loafModule.loafScene()'), 2);
    assert.deepEqual(game.problems, []);
  }
  await context.close();
});

test('the title shows as expected, and F1 and F5 are the browser\'s keys', limit, async () => {
  const context = await browser.newContext(desktop);
  const game = await Game.open(context);
  await game.until('window.loafModule.loafTime() >= 2.0', 'two seconds of game');
  const shot = await game.page.screenshot();
  if (process.env.LOAF_UPDATE_EXPECTED === '1') fs.writeFileSync(expectedTitle, shot);
  const share = await differingBlocks(context, shot, fs.readFileSync(expectedTitle));
  assert.ok(share < 0.03, `${(share * 100).toFixed(1)}% of the title differs from tests/web/expected/title.png`);
  // F1 draws no developer's overlay over the game.
  await game.page.keyboard.press('F1');
  await sleep(300);
  const after = await differingBlocks(context, await game.page.screenshot(), shot);
  assert.ok(after < 0.03, `F1 changed ${(after * 100).toFixed(1)}% of the picture`);
  // F5 is no longer the game's scene reload (in a browser's window it reloads the page).
  await game.page.keyboard.press('F5');
  await sleep(300);
  assert.equal(await game.traceCount('start 0'), 1);
  assert.deepEqual(game.problems, []);
  await context.close();
});

test('a finger lands where it touches at every screen shape, bars or none', limit, async () => {
  // Tablets and phones at their own pixel densities, held either way, a squarish window, and a phone
  // with the browser's toolbar showing.
  const shapes = [
    { width: 1024, height: 768, dpr: 2 },
    { width: 1366, height: 1024, dpr: 2 },
    { width: 844, height: 390, dpr: 3 },
    { width: 390, height: 844, dpr: 3 },
    { width: 768, height: 1024, dpr: 2 },
    { width: 1000, height: 1000, dpr: 1 },
    { width: 844, height: 340, dpr: 3 },
  ];
  for (const s of shapes) {
    const shape = `${s.width}x${s.height} at ${s.dpr}x`;
    const context = await browser.newContext({ viewport: { width: s.width, height: s.height },
                                               deviceScaleFactor: s.dpr, isMobile: true, hasTouch: true });
    const game = await Game.open(context);
    if (s === shapes[0]) {
      const ms = await game.probe('window.loafFirstFrameMs');
      console.log(`first frame: ${Math.round(ms)} ms after the page was asked for (tablet ${shape}, cold)`);
    }
    await game.traceHas('button play on');
    await game.until('window.loafModule.loafTime() >= 1.0', 'the play button in place');
    const play = await game.where('play');
    // In the bars, if any, straight above the play button: nothing is there to tap.
    const barTop = await game.probe(`(() => {
      const c = document.getElementById('canvas');
      const w = c.clientWidth, h = c.clientHeight, pw = Math.min(w, h * 21 / 9), ph = Math.min(h, w * 3 / 4);
      return { x: (w - pw) / 2, y: (h - ph) / 2 };
    })()`);
    if (barTop.y > 4) await game.tap({ x: play.x, y: barTop.y / 2 });
    if (barTop.x > 4) await game.tap({ x: barTop.x / 2, y: play.y });
    await game.tap(play);
    await game.traceHas('tap play', 5000).catch(() => {
      throw new Error(`at ${shape} a finger on play (${play.x}, ${play.y}) did not reach it`);
    });
    await game.traceHas('load 2');
    await sleep(200);
    assert.equal(await game.traceCount('tap play'), 1, `at ${shape} play was tapped more than once`);
    const taps = await game.probe(`window.loafTraceLines.filter((t) => / tap /.test(t)).length`);
    assert.equal(taps, 1, `at ${shape} a finger in the bars reached something`);
    assert.deepEqual(game.problems, [], shape);
    await context.close();
  }
});

test('the whole screen comes at a finger\'s lift, is asked again while refused, and turns landscape', limit, async () => {
  const context = await browser.newContext(tablet);
  // A browser that refuses the first request (as one does while another dialog is up), and a record of
  // the landscape lock being asked.
  await context.addInitScript(() => {
    const ask = Element.prototype.requestFullscreen;
    let refuse = 1;
    Element.prototype.requestFullscreen = function (...a) {
      if (refuse-- > 0) return Promise.reject(new TypeError('refused'));
      return ask.apply(this, a);
    };
    if (screen.orientation) {
      const lock = screen.orientation.lock.bind(screen.orientation);
      screen.orientation.lock = (o) => { window.loafLocked = o; return lock(o).catch(() => {}); };
    }
  });
  const game = await Game.open(context);
  await game.noGestureYet();
  const sun = await game.where('sun');
  // A press alone is no gesture: nothing is asked until the finger lifts.
  await game.touch('touchStart', sun);
  await sleep(200);
  assert.equal(await game.probe('window.loafScreenAsked || 0'), 0);
  await game.touch('touchEnd');
  await game.until('window.loafScreenAsked === 1', 'the first request');
  await sleep(200);
  assert.equal(await game.probe('!!document.fullscreenElement'), false);
  // The next lift asks again, and this time the browser agrees.
  await game.tap(sun);
  await game.until('!!document.fullscreenElement', 'the whole screen');
  await game.until(`window.loafLocked === 'landscape'`, 'the landscape lock');
  assert.equal(await game.probe('window.loafScreenAsked'), 2);
  // Once it has the screen, a lift asks nothing more.
  await game.tap(sun);
  await sleep(200);
  assert.equal(await game.probe('window.loafScreenAsked'), 2);
  assert.deepEqual(game.problems, []);
  await context.close();
});

test('pages pass the gate by touch: opened inside the finger\'s gesture, a blocked one reported; the corner tells how to install', limit, async () => {
  const context = await browser.newContext(tablet);
  // The store's and the policy's pages are stood in for, so nothing leaves the machine.
  await context.route((url) => !url.href.startsWith(main.address), (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<title>elsewhere</title>' }));
  // The first page asked for is blocked, as by a stricter blocker than Chromium's.
  await context.addInitScript(() => {
    const open = window.open;
    let block = 1;
    window.open = function (...a) {
      window.loafOpensAsked = (window.loafOpensAsked || 0) + 1;
      return block-- > 0 ? null : open.apply(this, a);
    };
  });
  const game = await Game.open(context);
  await game.noGestureYet();
  await game.traceHas('button rate_us on');
  await game.until('window.loafModule.loafTime() >= 1.2', 'the buttons in place');

  // The grown-ups' corner, behind the gate, has the words on adding the game to the home screen.
  await game.tapObject('privacy');
  await game.passGate();
  await game.until(`window.loafModule.loafObjectPoint('noticeHome') !== null`, 'the home screen words');
  await game.tapObject('letsPlay');
  await sleep(300);

  // Blocked: the page says so, and the game goes on. The grown-up reads the card first, so no gesture
  // of the tap on the button is left when the gate passes.
  await game.tapObject('rate_us');
  await game.passGate({ readMs: 2500 });
  await game.until(`window.loafOpensAsked === 1`, 'the first page to be asked for');
  const blockedSeen = () => game.console.some((l) => /did not open/.test(l));
  for (let i = 0; i < 50 && !blockedSeen(); ++i) await sleep(100);
  assert.ok(blockedSeen(), 'a blocked page went unreported');
  assert.equal(await game.traceCount(`url ${'https://play.google.com/store/apps/details?id=org.fieldtoloaf.game'}`), 1);

  // Opened: the real pop-up blocker lets it through, as it comes inside the finger's gesture.
  await sleep(300);
  const popup = context.waitForEvent('page', { timeout: 20000 });
  await game.tapObject('rate_us');
  await game.passGate({ readMs: 2500 });
  const tab = await popup;
  assert.match(tab.url(), /^https:\/\/play\.google\.com\//);
  await sleep(300);
  assert.equal(game.console.filter((l) => /did not open/.test(l)).length, 1);
  const expected = game.problems.filter((p) => !/did not open/.test(p));
  assert.deepEqual(expected, []);
  await context.close();
});

test('Back and then Forward bring the game back playing', limit, async () => {
  const context = await browser.newContext(tablet);
  // The page the parent came from, then the game.
  const game = await Game.open(context, { from: 'data:text/html,<title>before</title>' });
  await game.traceHas('button play on');
  const notUsed = [];
  game.cdp.on('Page.backForwardCacheNotUsed', (e) => notUsed.push(e.notRestoredExplanations.map((x) => x.reason)));
  await game.cdp.send('Page.enable');
  await game.page.goBack({ waitUntil: 'commit' });
  await sleep(300);
  await game.page.goForward({ waitUntil: 'commit' });
  await game.until('window.loafRestored === 1', 'the page from the back-forward cache', 10000).catch(() => {
    throw new Error(`not kept by the back-forward cache: ${JSON.stringify(notUsed)}`);
  });
  const t = await game.gameTime();
  await game.until(`window.loafModule.loafTime() > ${t + 0.3}`, 'the game to go on');
  await game.until('window.loafModule.loafTime() >= 1.0', 'the play button in place');
  await game.tapObject('play');
  await game.traceHas('load 2');
  assert.deepEqual(game.problems, []);
  await context.close();
});

test('a preference is still there after a reload', limit, async () => {
  const context = await browser.newContext(desktop);
  const game = await Game.open(context);
  assert.equal(await game.probe(`window.loafModule.loafGetPref('IsRated', -1)`), -1);
  await game.probe(`window.loafModule.loafSetPref('IsRated', 1)`);
  await game.until('window.loafPrefsSaved >= 1', 'the preferences to be saved');
  await game.page.reload();
  await game.until('window.loafFirstFrameMs !== undefined', 'the first frame');
  assert.equal(await game.probe(`window.loafModule.loafGetPref('IsRated', -1)`), 1);
  await context.close();
});

test('once loaded, the page plays offline', limit, async () => {
  const context = await browser.newContext(desktop);
  const game = await Game.open(context);
  await game.until('navigator.serviceWorker.controller !== null', 'the service worker');
  await context.setOffline(true);
  await game.page.reload();
  await game.until('window.loafFirstFrameMs !== undefined', 'the first frame');
  await game.traceHas('button play on');
  await context.close();
});

test('a new build is found at a start, the parent told, and taken at the next start without fetching what did not change', limit, async (t) => {
  // The site in a folder of its own, so a new build can be put in its place.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'loaf-site-'));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'loaf-out-'));
  t.after(() => {
    fs.rmSync(folder, { recursive: true, force: true });
    fs.rmSync(work, { recursive: true, force: true });
  });
  fs.cpSync(site, folder, { recursive: true });
  const host = await serve(folder);
  const context = await browser.newContext(desktop);
  const game = await Game.open(context, { address: host.address });
  await game.until('navigator.serviceWorker.controller !== null', 'the service worker');
  await game.until(`caches.keys().then((k) => k.length === 1)`, 'the offline copy');
  const first = await game.probe('document.querySelector("script[src*=index]").src');

  // The new build: only the game's code changed.
  fs.cpSync(emscriptenOut, work, { recursive: true });
  fs.appendFileSync(path.join(work, 'index.js'), '\n// another build\n');
  const next = path.join(work, 'site');
  execFileSync('/usr/bin/python3', [path.join(root, 'tools/web/stamp_site.py'), work, path.join(root, 'src/platform/backends/web'),
                                    path.join(root, 'assets/art/app_icon.svg'), path.join(root, 'docs/screens'), next]);
  fs.cpSync(next, folder, { recursive: true });

  // The next start plays the build it has, finds the new one and takes it in behind the game.
  const from = host.log.length;
  await game.page.reload();
  await game.until('window.loafFirstFrameMs !== undefined', 'the first frame');
  await game.until(`(window.loafNotes || []).includes('newVersion')`, 'the note on the new version');
  assert.ok(host.log.slice(from).some((l) => l.file === '/sw.js'), 'this start did not look for a new build');
  assert.equal(await game.probe('document.querySelector("script[src*=index]").src'), first);
  assert.match(await game.probe('document.getElementById("note").textContent'), /new version/);
  const fetched = host.log.slice(from).filter((l) => l.status === 200).map((l) => l.file);
  for (const unchanged of fs.readdirSync(site).filter((f) => /\.(wasm|data)$/.test(f)))
    assert.ok(!fetched.includes('/' + unchanged), `${unchanged} did not change and was fetched again`);
  assert.ok(fetched.some((f) => /^\/index\.[0-9a-f]{10}\.js$/.test(f) && f !== new URL(first).pathname),
            'the new code was not fetched');

  // The start after that runs the new build.
  await game.page.reload();
  await game.until(`document.querySelector("script[src*=index]") && document.querySelector("script[src*=index]").src !== ${JSON.stringify(first)}`,
                   'the new build', 20000);
  await game.until('window.loafFirstFrameMs !== undefined', 'the first frame of the new build');
  await game.until('caches.keys().then((k) => k.length === 1)', 'the old build\'s files dropped');
  assert.deepEqual(game.problems, []);
  await context.close();
});

test('a first load that fails says so to a parent and tries again; without storage the game plays and says so once', limit, async () => {
  const files = fs.readdirSync(site);
  const named = (ext) => files.find((f) => new RegExp(`^index\\.[0-9a-f]{10}\\.${ext}$`).test(f));
  const cases = [
    { what: 'a cut download', file: named('data'), cut: true },
    { what: 'a missing wasm', file: named('wasm'), status: 404 },
    { what: 'no WebAssembly', init: () => { delete window.WebAssembly; }, says: /cannot run the game/ },
    { what: 'no IndexedDB', init: () => { delete window.indexedDB; }, plays: true },
    { what: 'an IndexedDB that never answers', plays: true, init: () => {
      indexedDB.open = () => ({ set onsuccess(f) {}, set onerror(f) {}, set onupgradeneeded(f) {} });
    } },
  ];
  for (const c of cases) {
    const context = await browser.newContext({ ...tablet, serviceWorkers: 'block' });
    if (c.init) await context.addInitScript(c.init);
    let broken = true;
    if (c.file) {
      await context.route(`**/${c.file}`, async (route) => {
        if (!broken) return route.continue();
        if (c.status) return route.fulfill({ status: c.status, body: 'not here' });
        // Half the file under the whole file's length: the line was cut.
        const whole = fs.readFileSync(path.join(site, c.file));
        return route.fulfill({ status: 200, headers: { 'content-length': String(whole.length) },
                               body: whole.subarray(0, whole.length >> 1) });
      });
    }
    const game = await Game.open(context, { firstFrame: false });
    if (c.plays) {
      await game.until('window.loafFirstFrameMs !== undefined', `the game to play with ${c.what}`, 20000);
      await game.until(`(window.loafNotes || []).includes('noStorage')`, `a word on ${c.what}`);
      await game.traceHas('button play on');
      assert.equal((await game.probe('window.loafNotes')).length, 1, `said more than once with ${c.what}`);
      await context.close();
      continue;
    }
    await game.until(`getComputedStyle(document.getElementById('message')).display !== 'none'`, `the message on ${c.what}`, 20000);
    const text = await game.probe(`document.querySelector('#message p').textContent`);
    assert.match(text, c.says || /could not load/, c.what);
    assert.equal(await game.probe(`getComputedStyle(document.getElementById('status')).display`), 'none',
                 `the loading bar stays with ${c.what}`);
    if (c.file) {
      // Tried again once the line is back: the game plays.
      broken = false;
      const again = game.page.waitForEvent('load');
      await game.tap(await game.probe(`(() => { const r = document.querySelector('#message button').getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`));
      await again;
      await game.until('window.loafFirstFrameMs !== undefined', `the game after ${c.what}`, 20000);
    }
    await context.close();
  }
});

test('without WebGL the software picture fills the canvas and takes taps where it shows them', limit, async () => {
  const context = await browser.newContext(tablet);
  await context.addInitScript(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...a) {
      return /webgl/.test(kind) ? null : get.call(this, kind, ...a);
    };
  });
  const game = await Game.open(context);
  await game.until('window.loafModule.loafTime() >= 1.0', 'the play button in place');
  // The picture covers the canvas: each quarter of it has the scene's colours, not the page's black.
  const quarters = await game.probe(`(() => {
    const c = document.getElementById('canvas');
    const g = c.getContext('2d');
    const out = [];
    for (const [fx, fy] of [[0.25, 0.25], [0.75, 0.25], [0.25, 0.75], [0.75, 0.75]]) {
      const d = g.getImageData(Math.floor(c.width * fx), Math.floor(c.height * fy), 1, 1).data;
      out.push(d[0] + d[1] + d[2]);
    }
    return { size: [c.width, c.height, c.clientWidth, c.clientHeight], out };
  })()`);
  assert.ok(quarters.out.every((v) => v > 60), `parts of the canvas are black: ${JSON.stringify(quarters)}`);
  assert.equal(quarters.size[0], quarters.size[2], 'the software picture is not the canvas\'s size');
  await game.tapObject('play');
  await game.traceHas('tap play', 5000);
  await game.traceHas('load 2');
  await context.close();
});

test('the canvas follows the screen as it turns, and the scene stays centred in it', limit, async () => {
  const context = await browser.newContext({ ...desktop, deviceScaleFactor: 2 });
  const game = await Game.open(context);
  await game.until('window.loafModule.loafTime() >= 1.0', 'the play button in place');
  for (const size of [{ width: 720, height: 1280 }, { width: 1024, height: 768 }, { width: 1280, height: 720 }]) {
    await game.page.setViewportSize(size);
    // Drawn at the screen's own pixels, two per CSS pixel here.
    await game.until(`(() => { const c = document.getElementById('canvas');
      return c.width === ${size.width * 2} && c.height === ${size.height * 2}; })()`, `the canvas at ${size.width}x${size.height}`);
    // The play button sits on the middle line of the scene, whatever its bars.
    await game.until(`(() => { const p = window.loafModule.loafObjectPoint('play');
      return p && Math.abs(p.x - ${size.width / 2}) < 2; })()`, 'play in the middle');
    const play = await game.where('play');
    assert.ok(play.y > 0 && play.y < size.height, `play at ${play.y} outside a ${size.height} high canvas`);
  }
  assert.deepEqual(game.problems, []);
  await context.close();
});

test('out of sight the game and its sound stop, and both go on when it is back; it asks to keep its storage', limit, async () => {
  const context = await browser.newContext(tablet);
  await context.addInitScript(() => {
    const persist = navigator.storage.persist.bind(navigator.storage);
    navigator.storage.persist = () => { window.loafPersistAsked = true; return persist(); };
  });
  const game = await Game.open(context);
  await game.until('window.loafPersistAsked === true', 'the storage to be asked to stay');
  // The sound starts with a finger's tap.
  await game.tapObject('sun');
  await game.until(`window.loafModule.SDL2.audioContext.state === 'running'`, 'the sound', 5000);
  // What the browser says when the tab goes to the back and comes to the front again.
  const seen = (hidden) => game.probe(`(() => {
    Object.defineProperty(document, 'hidden', { value: ${hidden}, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: '${hidden ? 'hidden' : 'visible'}', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  })()`);
  await seen(true);
  await game.until(`window.loafModule.SDL2.audioContext.state === 'suspended'`, 'the sound to stop');
  await sleep(300);
  const away = await game.gameTime();
  await sleep(500);
  assert.equal(await game.gameTime(), away);
  await seen(false);
  await game.until(`window.loafModule.SDL2.audioContext.state === 'running'`, 'the sound to go on');
  await game.until(`window.loafModule.loafTime() > ${away + 0.2}`, 'the game to go on');
  assert.deepEqual(game.problems, []);
  await context.close();
});

test('the page can be installed: manifest, icons and screenshots', limit, async () => {
  const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  const manifest = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest'), 'utf8'));
  assert.ok(manifest.id && manifest.description && manifest.start_url && manifest.display);
  const pngSize = (file) => {
    const b = fs.readFileSync(path.join(site, file));
    assert.equal(b.toString('latin1', 1, 4), 'PNG', `${file} is no PNG`);
    return `${b.readUInt32BE(16)}x${b.readUInt32BE(20)}`;
  };
  const icons = manifest.icons.filter((i) => i.type === 'image/png');
  for (const want of ['192x192 any', '512x512 any', '512x512 maskable'])
    assert.ok(icons.some((i) => `${i.sizes} ${i.purpose}` === want), `no ${want} icon`);
  for (const i of icons) assert.equal(pngSize(i.src), i.sizes, i.src);
  const touchIcon = /<link rel="apple-touch-icon" href="([^"]+)"/.exec(html)[1];
  assert.equal(pngSize(touchIcon), '180x180');
  assert.ok(manifest.screenshots.length >= 1, 'no screenshots');
  for (const s of manifest.screenshots) assert.equal(pngSize(s.src), s.sizes, s.src);
});
