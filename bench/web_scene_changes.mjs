// How long the page is blocked at each scene change of a play-through, in Debian's Chromium, headless,
// on the tablet shape (1024x768 CSS pixels at 2x, 2048x1536 drawn, touch). Walks the play-through the
// autoplay takes (0, 2, 1, 3 ... 20): in each scene it waits DWELL game seconds, as a child would look
// before finishing it, then goes on to the scene the game expects next (the page's loafGoOn hook, what
// finishing the scene does); the loading scene goes on by itself, and a full-screen ad is closed as soon
// as its close control works (loafCloseAd). Every task of the page over 50 ms is
// recorded (PerformanceObserver 'longtask'), and per change it prints the longest one from a second
// before the new scene shows until 2.5 s after.
//
//   node bench/web_scene_changes.mjs [--site DIR] [--throttle N] [--dwell S] [--json]
//
// Needs the web build (tools/web/build.sh) and tests/web's playwright-core (tests/web/run.sh installs it).
// --throttle N slows the page's CPU N times (CDP Emulation.setCPUThrottlingRate), as on a cheap tablet.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { findChromium, serve } from '../tests/web/host.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const { chromium } = require('playwright-core');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const site = path.resolve(option('--site', path.join(root, 'build/web/site')));
const throttle = Number(option('--throttle', '1'));
const dwell = Number(option('--dwell', '4'));
const json = args.includes('--json');
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

const server = await serve(site);
const browser = await chromium.launch({
  executablePath: findChromium(),
  headless: true,
  // As the browser tests run it: WebGL on the CPU through ANGLE's SwiftShader.
  args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--use-gl=angle'],
});
let code = 0;
try {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2,
                                             isMobile: true, hasTouch: true });
  await context.addInitScript(() => {
    window.benchTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.benchTasks.push({ start: e.startTime, ms: e.duration });
    }).observe({ type: 'longtask', buffered: true });
    // When each scene first shows: read before every repaint, after the game's own frame.
    window.benchScenes = [];
    const watch = () => {
      // Asked again first: a call before the game is up may throw, and the watch must go on.
      requestAnimationFrame(watch);
      const m = window.loafModule;
      const scene = m && m._loaf_current_scene ? m._loaf_current_scene() : -1;
      const last = window.benchScenes[window.benchScenes.length - 1];
      if (scene >= 0 && (!last || last.scene !== scene)) window.benchScenes.push({ scene, t: performance.now() });
    };
    requestAnimationFrame(watch);
  });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  if (throttle > 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
  const probe = async (expression) => {
    const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description}`);
    return r.result.value;
  };
  const until = async (expression, what, timeout = 120000) => {
    const end = Date.now() + timeout;
    for (;;) {
      const v = await probe(expression).catch(() => undefined);
      if (v) return v;
      if (Date.now() > end) throw new Error(`waited ${timeout} ms for ${what}`);
      await sleep(50);
    }
  };
  const first = page.waitForEvent('console', { predicate: (m) => /first frame/.test(m.text()), timeout: 120000 });
  await page.goto(server.address);
  await first;
  const end = 20;  // the end scene
  for (let changes = 0; changes < 40; ++changes) {
    const scene = await probe('window.loafModule.loafScene()');
    if (scene === end) break;
    const since = await probe('window.loafModule.loafTime()');
    // The loading scene goes on by itself; any other waits for the child. A full-screen ad is closed as
    // soon as it may be, as a parent would.
    await until(`window.loafModule.loafCloseAd() ? false : window.loafModule.loafScene() !== ${scene} ||
                 window.loafModule.loafTime() >= ${since + dwell}`, `${dwell} s in scene ${scene}`);
    if ((await probe('window.loafModule.loafScene()')) === scene) await probe('window.loafModule.loafGoOn()');
    await until(`window.loafModule.loafScene() !== ${scene}`, `scene ${scene} to end`);
  }
  // The last scene's first seconds.
  const shown = await probe('window.loafModule.loafTime()');
  await until(`window.loafModule.loafTime() >= ${shown + 2.5}`, 'the end scene');
  await sleep(500);
  // The wasm heap only grows: its size at the end is the most the play-through needed at once.
  const { tasks, scenes, heap } = await probe(
    '({ tasks: window.benchTasks, scenes: window.benchScenes, heap: window.loafModule.HEAP8.length })');
  const rows = [];
  for (let i = 1; i < scenes.length; ++i) {
    const from = scenes[i].t - 1000, to = scenes[i].t + 2500;
    const inside = tasks.filter((t) => t.start + t.ms >= from && t.start <= to);
    const longest = inside.reduce((a, t) => Math.max(a, t.ms), 0);
    rows.push({ change: `${scenes[i - 1].scene} -> ${scenes[i].scene}`, longest: Math.round(longest),
                over100: inside.filter((t) => t.ms > 100).length });
  }
  const worst = tasks.reduce((a, t) => Math.max(a, t.ms), 0);
  const sorted = rows.map((r) => r.longest).sort((a, b) => a - b);
  const median = sorted.length ? sorted[Math.floor(sorted.length / 2)] : 0;
  const summary = { site, throttle, dwell, changes: rows.length, worstTask: Math.round(worst),
                    medianOfLongest: median, tasksOver100: tasks.filter((t) => t.ms > 100).length,
                    tasksOver50: tasks.length, heapMB: Math.round(heap / 1048576) };
  // The tasks over 100 ms, each with the scene it came in (-1: before the first frame).
  const sceneAt = (t) => scenes.filter((s) => s.t <= t).map((s) => s.scene).pop() ?? -1;
  const long = tasks.filter((t) => t.ms > 100).map((t) => ({ at: Math.round(t.start), ms: Math.round(t.ms),
                                                              scene: sceneAt(t.start) }));
  summary.firstFrameAt = Math.round(scenes.length ? scenes[0].t : 0);
  if (json) {
    console.log(JSON.stringify({ summary, rows, long, scenes: scenes.map((x) => [x.scene, Math.round(x.t)]) }));
  } else {
    console.log(`scene changes at 1024x768 at 2x, CPU throttled ${throttle}x, ${dwell} game seconds a scene (${site})`);
    console.log('change      longest task ms   tasks over 100 ms');
    for (const r of rows) console.log(`${r.change.padEnd(12)}${String(r.longest).padStart(15)}${String(r.over100).padStart(20)}`);
    console.log(`tasks over 100 ms (ms after the page began; the first frame at ${summary.firstFrameAt}): ` +
                (long.map((t) => `${t.ms} ms at ${t.at} in scene ${t.scene}`).join(', ') || 'none'));
    console.log(`worst task of the run ${summary.worstTask} ms; median of the changes' longest ${median} ms; ` +
                `${summary.tasksOver100} tasks over 100 ms, ${summary.tasksOver50} over 50 ms; wasm heap ${summary.heapMB} MB`);
  }
} catch (e) {
  console.error(`bench/web_scene_changes: ${e.message}`);
  code = 1;
} finally {
  await browser.close();
  server.child.kill();
}
process.exit(code);
