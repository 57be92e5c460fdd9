// A performance trace of a busy run in headless Chromium, and where its frames' time went: the
// page on the e2e test's phone viewport (390 x 844 at density 2, touch), a run the bot plays
// (autoplay), traced for --seconds once it is going. Prints the page's own figures over that
// stretch (the wasm work of each frame, the intervals between frames), then from the trace:
// each browser thread's processor time, the renderer's main-thread work per animation frame,
// the garbage collections, and the frames the compositor presented and dropped. The trace goes
// to --out, for a performance panel. --flag passes a switch to Chromium (again for more), to
// tell the browser's own scheduling from the page's cost. No player service: the page plays
// offline, as it does without one.
// Usage: node web/tests/trace.mjs --site DIR [--seconds 20] [--out FILE] [--flag SWITCH]...
//        [--chromium PATH] [--query 'seed=3&lang=ko'] [--detail]

import { spawn } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { chromium } from 'playwright-core';
import { spread } from './spread.mjs';

const { values: opts } = parseArgs({
  options: {
    site: { type: 'string' },
    seconds: { type: 'string', default: '20' },
    out: { type: 'string', default: path.join(os.tmpdir(), 'reefdash-trace.json') },
    flag: { type: 'string', multiple: true, default: [] },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
    query: { type: 'string', default: 'seed=3' },
    detail: { type: 'boolean', default: false },
  },
});
// Enough for the frames, the threads' tasks and the collections; --detail adds Blink's and
// Skia's own events (each draw call), which slow the page they measure.
const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline',
                    'disabled-by-default-devtools.timeline.frame', 'toplevel', 'cc', 'viz', 'gpu', 'benchmark',
                    'v8', 'disabled-by-default-v8.gc'];
const DETAIL = ['blink', 'disabled-by-default-skia'];
const here = path.dirname(fileURLToPath(import.meta.url));
const seconds = Number(opts.seconds);
let server;
function fail(why) {
  console.error(`trace: ${why}`);
  server?.kill('SIGTERM');
  process.exit(1);
}
if (!opts.site || !existsSync(path.join(opts.site, 'reefdash.wasm'))) {
  fail('usage: trace.mjs --site DIR (a built page: bash tools/web.sh --build-only) [--seconds N] [--out FILE] ' +
       '[--flag SWITCH]...');
}
if (!(seconds > 0)) fail(`--seconds takes a positive number, not ${opts.seconds}`);

const freePort = () => new Promise((resolve) => {
  const s = net.createServer().listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
});
const portAnswers = (port) => new Promise((resolve) => {
  const c = net.connect(port, '127.0.0.1', () => c.end(resolve(true))).on('error', () => resolve(false));
});
const pagePort = await freePort();
server = spawn(process.execPath, [path.join(here, '..', 'serve.mjs'), '--site', opts.site,
                                  '--port', String(pagePort), '--bind', '127.0.0.1'],
               { stdio: ['ignore', 'ignore', 'inherit'] });
for (let i = 0; i < 100 && !(await portAnswers(pagePort)); i++) await new Promise((r) => setTimeout(r, 100));
if (!(await portAnswers(pagePort))) fail(`the page server (web/serve.mjs) did not start on port ${pagePort}`);
// A port nobody listens on, for the player service.
const noService = await freePort();

const browser = await chromium.launch({ executablePath: opts.chromium, args: opts.flag })
  .catch((e) => fail(`cannot start Chromium at ${opts.chromium}: ${e.message.split('\n')[0]}`));
const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2,
                                           isMobile: true, hasTouch: true, locale: 'en-US' });
const page = await context.newPage();
page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
await page.goto(`http://127.0.0.1:${pagePort}/?no-intro&autoplay&${opts.query}` +
                `&service-url=http://127.0.0.1:${noService}`);
const shown = () => page.evaluate(() => globalThis.ReefdashHost?.canvas.shownTexts ?? []);
async function waitFor(test, what) {
  for (let waited = 0; waited < 30000; waited += 200) {
    if (test(await shown())) return;
    await page.waitForTimeout(200);
  }
  fail(`${what} did not show (the last frame showed ${JSON.stringify(await shown())})`);
}
await waitFor((t) => t.some((line) => /^Best \d+$/.test(line) || line.startsWith('최고 기록')), 'the lobby');
// The play button, the middle of the canvas 280 units below its centre, through the letterbox.
const scale = Math.min(390 / 720, 844 / 1280);
await page.touchscreen.tap(195, 844 / 2 + 280 * scale);
const inRun = (t) => t.includes('Score') || t.includes('점수');
await waitFor(inRun, 'the run');
await page.waitForTimeout(2000); // past the run's first frames, which load its pictures

// The page's figures cover the traced stretch only: cleared once tracing runs, read before it stops.
await browser.startTracing(page, { categories: CATEGORIES.concat(opts.detail ? DETAIL : []) });
await page.evaluate(() => ReefdashHost.frameTimes.splice(0) && ReefdashHost.frameGaps.splice(0));
await page.waitForTimeout(seconds * 1000);
const frames = await page.evaluate(() => ReefdashHost.frameTimes.slice());
const gaps = await page.evaluate(() => ReefdashHost.frameGaps.slice());
const stillRunning = inRun(await shown());
const trace = JSON.parse((await browser.stopTracing()).toString());
await browser.close();
server.kill('SIGTERM');
const events = trace.traceEvents ?? trace;
console.log(`flags: ${opts.flag.join(' ') || '(none)'}; ${seconds} s traced` +
            `${stillRunning ? '' : ' (the run ended inside it)'}`);
console.log(`page: frames' work ${spread(frames)}`);
console.log(`page: frame intervals ${spread(gaps)}`);

// Each thread's complete events, and its outermost ones (a nested event is inside its parent's
// time). Times are in microseconds; `tdur` is the thread's own processor time, which other
// programs on the machine do not stretch as they stretch `dur`.
const threadNames = new Map();
for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') threadNames.set(`${e.pid}/${e.tid}`, e.args.name);
const threads = new Map();
for (const e of events) {
  if (e.ph !== 'X' || !(e.dur >= 0)) continue;
  const key = `${e.pid}/${e.tid}`;
  if (!threads.has(key)) threads.set(key, { key, name: threadNames.get(key) ?? key, all: [] });
  threads.get(key).all.push(e);
}
function outermost(list) {
  const top = [];
  let end = -Infinity;
  for (const e of list) {
    if (e.ts >= end) {
      top.push(e);
      end = e.ts + e.dur;
    }
  }
  return top;
}
const cpu = (e) => e.tdur ?? e.dur;
const sum = (list, f) => list.reduce((s, e) => s + f(e), 0);
let first = Infinity, last = -Infinity;
for (const t of threads.values()) {
  t.all.sort((x, y) => x.ts - y.ts || y.dur - x.dur);
  t.top = outermost(t.all);
  t.cpu = sum(t.top, cpu);
  const end = t.top[t.top.length - 1];
  first = Math.min(first, t.all[0].ts);
  last = Math.max(last, end.ts + end.dur);
}
const span = last - first;
const ms = (us) => (us / 1000).toFixed(1);
const share = (us) => `${(100 * us / span).toFixed(0)}%`;
console.log(`threads by processor time over ${ms(span)} ms (wall time in brackets):`);
for (const t of [...threads.values()].sort((x, y) => y.cpu - x.cpu).slice(0, 8)) {
  const wall = ms(sum(t.top, (e) => e.dur));
  console.log(`  ${t.name.padEnd(28)} ${share(t.cpu).padStart(4)} ${ms(t.cpu).padStart(8)} ms (${wall})`);
}

// The page's frames on the renderer's main thread: the whole frame task, and in it the
// animation frame callback (the game's frame: wasm, the host script and the canvas calls it
// records) and the commit, where an unaccelerated canvas rasterises what was recorded. Garbage
// collections are pauses, in wall time.
const main = [...threads.values()].filter((t) => t.name === 'CrRendererMain').sort((x, y) => y.cpu - x.cpu)[0];
if (main) {
  const named = (name) => main.all.filter((e) => e.name === name);
  const beginFrames = named('ProxyMain::BeginMainFrame');
  const perFrame = (list) => spread(list.map((e) => cpu(e) / 1000));
  console.log('renderer main thread, per animation frame, in processor time:');
  console.log(`  whole frame         ${perFrame(beginFrames)}`);
  console.log(`    in wall time      ${spread(beginFrames.map((e) => e.dur / 1000))}`);
  console.log(`  animation callback  ${perFrame(named('FireAnimationFrame'))}`);
  console.log(`  commit, raster      ${perFrame(named('Commit'))}`);
  const other = sum(main.top, cpu) - sum(beginFrames, cpu);
  console.log(`  other tasks         ${ms(other)} ms in all, ${share(other)} of the time`);
  const gc = outermost(main.all.filter((e) => e.name === 'MinorGC' || e.name === 'MajorGC'));
  const minor = gc.filter((e) => e.name === 'MinorGC'), major = gc.filter((e) => e.name === 'MajorGC');
  const wall = (e) => e.dur;
  console.log(`  garbage collection  ${minor.length} minor ${ms(sum(minor, wall))} ms, ${major.length} major ` +
              `${ms(sum(major, wall))} ms (longest ${ms(Math.max(0, ...major.map(wall)))} ms)`);
}
// What the compositor made of the page's frames: presented, or dropped (a frame whose update
// was not ready by its deadline).
const states = new Map();
for (const e of events) {
  const r = e.name === 'PipelineReporter' && e.ph === 'b' && e.args?.frame_reporter;
  if (!r || r.frame_type === 'FORKED' || (main && e.pid !== Number(main.key.split('/')[0]))) continue;
  states.set(r.state, (states.get(r.state) || 0) + 1);
}
const stateNames = [...states].map(([state, n]) => `${state.replace('STATE_', '').toLowerCase()} ${n}`);
console.log(`compositor frames: ${stateNames.join(', ')}`);
writeFileSync(opts.out, JSON.stringify(trace));
console.log(`trace written to ${opts.out}`);
