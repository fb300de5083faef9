// The web build in Debian's Chromium, headless: the title loads and plays into scene 2 under real
// mouse and touch input, the picture is the expected one, a preference outlives a reload, and the
// page plays offline once it has loaded. Run from tests/web with `npm test` after tools/web/build.sh;
// LOAF_UPDATE_EXPECTED=1 writes the expected picture anew.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.join(root, 'build/web/site');
const expectedTitle = path.join(root, 'tests/web/expected/title.png');
const hasScene2 = fs.existsSync(path.join(root, 'assets/scenes/scene_2.json'));
const viewport = { width: 1280, height: 720 };
// A page that hangs (a blocked main loop) fails its test rather than stalling the run.
const limit = { timeout: 90_000 };

let server;
let address;
let browser;

// Debian's Chromium, wherever PATH has it.
function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (apt-get install chromium)');
}

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), 'no web build: run tools/web/build.sh');
  server = spawn('python3', [path.join(root, 'tools/web/serve.py'), site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  address = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) resolve(m[1]);
    });
    server.on('exit', (code) => reject(new Error(`the server stopped (${code})`)));
  });
  // WebGL on the CPU, as a headless machine has no GPU; sound held back until a gesture, as on phones.
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--enable-unsafe-swiftshader', '--autoplay-policy=document-user-activation-required'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

// Waits for the first frame by the page's console: the test reaches into the page only after it, as
// everything it evaluates counts as a gesture of the player's and would let the sound start early.
async function open(context, query = '?trace') {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' || /^loaf:/.test(m.text())) problems.push(m.text());
  });
  const first = page.waitForEvent('console', { predicate: (m) => /first frame/.test(m.text()), timeout: 30000 });
  await page.goto(address + query);
  await first;
  return { page, problems };
}

async function waitFirstFrame(page) {
  await page.waitForFunction(() => window.loafFirstFrameMs !== undefined, null, { timeout: 30000 });
  return page.evaluate(() => window.loafFirstFrameMs);
}

const traceHas = (page, line) =>
  page.waitForFunction((l) => (window.loafTraceLines || []).some((t) => t.endsWith(' ' + l)), line, { timeout: 15000 });
const traceCount = (page, line) =>
  page.evaluate((l) => (window.loafTraceLines || []).filter((t) => t.endsWith(' ' + l)).length, line);
const where = async (page, name) => {
  const p = await page.evaluate((n) => window.loafModule.loafObjectPoint(n), name);
  assert.ok(p, `no object "${name}" on the canvas`);
  return p;
};

// The share of 16-pixel blocks whose mean colour differs from the expected picture's by more than
// `level` in some channel: birds and sparkles move with the real clock, the scene does not.
async function differingBlocks(page, actualPng, expectedPng, level = 24) {
  const other = await page.context().newPage();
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

test('the title shows as expected; a click on play starts the sound and goes to scene 2', limit, async () => {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  const fetched = new Map();
  context.on('response', (r) => {
    if (!r.url().startsWith(address)) return;
    const file = new URL(r.url()).pathname.replace(/\/$/, '/index.html');
    fetched.set(file, fs.statSync(path.join(site, file)).size);
  });
  const { page, problems } = await open(context);
  const firstFrame = await page.evaluate(() => window.loafFirstFrameMs);
  console.log(`first frame: ${Math.round(firstFrame)} ms after the page was asked for`);
  // The intro's tweens have ended two seconds into the game, however slowly the machine draws.
  await page.waitForFunction(() => window.loafModule.loafTime() >= 2.0, null, { timeout: 30000 });
  const shot = await page.screenshot();
  if (process.env.LOAF_UPDATE_EXPECTED === '1') fs.writeFileSync(expectedTitle, shot);
  const share = await differingBlocks(page, shot, fs.readFileSync(expectedTitle));
  assert.ok(share < 0.03, `${(share * 100).toFixed(1)}% of the title differs from tests/web/expected/title.png`);

  // A phone on a slow line: the whole page stays under 5 MB.
  const bytes = [...fetched.values()].reduce((a, b) => a + b, 0);
  console.log(`download: ${bytes} bytes in ${fetched.size} files`);
  assert.ok(bytes < 5_000_000, `the page took ${bytes} bytes`);
  const sound = () => page.evaluate(() => window.loafModule.SDL2.audioContext.state);
  assert.equal(await sound(), 'suspended');
  const play = await where(page, 'play');
  await page.mouse.click(play.x, play.y);
  await page.waitForFunction(() => window.loafModule.SDL2.audioContext.state === 'running', null, { timeout: 5000 });
  await traceHas(page, 'step scene_1 play');
  await traceHas(page, 'load 2');
  if (hasScene2) {
    await traceHas(page, 'start 2');
    assert.equal(await page.evaluate(() => window.loafModule.loafScene()), 2);
    assert.deepEqual(problems, []);
  } else {
    // Until scene 2 exists the game reports it and stays on the title.
    assert.equal(await page.evaluate(() => window.loafModule.loafScene()), 0);
  }
  await context.close();
});

test('a finger taps a button once, as the mouse does', limit, async () => {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1, hasTouch: true });
  const { page, problems } = await open(context);
  // The play button has slid into place half a second in.
  await page.waitForFunction(() => window.loafModule.loafTime() >= 1.2, null, { timeout: 30000 });
  const play = await where(page, 'play');
  await page.touchscreen.tap(play.x, play.y);
  await traceHas(page, 'step scene_1 play');
  if (hasScene2) await traceHas(page, 'start 2');
  // The browser's copy of a touch as a mouse click would tap a second time.
  await page.waitForTimeout(300);
  assert.equal(await traceCount(page, 'tap play'), 1);
  if (hasScene2) assert.deepEqual(problems, []);
  await context.close();
});

test('a preference is still there after a reload', limit, async () => {
  const context = await browser.newContext({ viewport });
  const { page } = await open(context);
  assert.equal(await page.evaluate(() => window.loafModule.loafGetPref('IsRated', -1)), -1);
  await page.evaluate(() => window.loafModule.loafSetPref('IsRated', 1));
  await page.waitForFunction(() => window.loafPrefsSaved >= 1, null, { timeout: 10000 });
  await page.reload();
  await waitFirstFrame(page);
  assert.equal(await page.evaluate(() => window.loafModule.loafGetPref('IsRated', -1)), 1);
  await context.close();
});

test('once loaded, the page plays offline', limit, async () => {
  const context = await browser.newContext({ viewport });
  const { page } = await open(context);
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((ok) => navigator.serviceWorker.addEventListener('controllerchange', ok, { once: true }));
  });
  await context.setOffline(true);
  await page.reload();
  await waitFirstFrame(page);
  await traceHas(page, 'button play on');
  await context.close();
});

test('the canvas follows the screen as it turns, and the scene stays centred in it', limit, async () => {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 2 });
  const { page, problems } = await open(context);
  await page.waitForFunction(() => window.loafModule.loafTime() >= 1.0, null, { timeout: 30000 });
  const cases = [
    { width: 720, height: 1280 },
    { width: 1024, height: 768 },
    { width: 1280, height: 720 },
  ];
  for (const size of cases) {
    await page.setViewportSize(size);
    // Drawn at the screen's own pixels, two per CSS pixel here.
    await page.waitForFunction(
      ({ width, height }) => {
        const c = document.getElementById('canvas');
        return c.width === width * 2 && c.height === height * 2;
      },
      size, { timeout: 10000 });
    // The play button sits on the middle line of the scene, whatever its bars.
    await page.waitForFunction((w) => {
      const p = window.loafModule.loafObjectPoint('play');
      return p && Math.abs(p.x - w / 2) < 2;
    }, size.width, { timeout: 10000 });
    const play = await where(page, 'play');
    assert.ok(play.y > 0 && play.y < size.height, `play at ${play.y} outside a ${size.height} high canvas`);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('out of sight the game stops, and it plays on when it is back', limit, async () => {
  const context = await browser.newContext({ viewport });
  const { page, problems } = await open(context);
  await page.waitForFunction(() => window.loafModule.loafTime() >= 0.5, null, { timeout: 30000 });
  // What the browser says when the tab goes to the back and comes to the front again.
  const seen = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await seen(true);
  await page.waitForTimeout(300);
  const away = await page.evaluate(() => window.loafModule.loafTime());
  await page.waitForTimeout(500);
  assert.equal(await page.evaluate(() => window.loafModule.loafTime()), away);
  await seen(false);
  await page.waitForFunction((t) => window.loafModule.loafTime() > t + 0.2, away, { timeout: 10000 });
  assert.deepEqual(problems, []);
  await context.close();
});
