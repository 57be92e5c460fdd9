// The web build end to end, in Debian's headless Chromium through playwright-core, on a phone's
// viewport with touch: the page loads without console errors; the lobby draws (screenshots in
// English and Korean, written to --out for a person to look at; the Korean one after the intro
// clip); a tap on play starts a run, the bot plays it (autoplay) and the score rises; the
// results show; a reload keeps the best; the cloud save reaches the player service, and a
// second browser profile, the same player on a new browser, gets the best back through the
// lobby's cloud button; the preferences one build writes, the other reads (the same protected
// format); the analytics events of a page whose upload address refuses them are kept over a
// reload and reach the page server's /analytics after it, each once. Prints the figures the
// page measured: navigation to the first lobby frame, and the frame times of the run.
// Usage: node web/tests/e2e.mjs --site DIR --service PLAYER_SERVICE_BINARY --prefs WEBPREFS_TOOL
//        [--out DIR]

import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { chromium } from 'playwright-core';
import { spread } from './spread.mjs';

const { values: opts } = parseArgs({
  options: { site: { type: 'string' }, service: { type: 'string' }, prefs: { type: 'string' },
             out: { type: 'string' },
             chromium: { type: 'string', default: '/usr/bin/chromium' } },
});
const here = path.dirname(fileURLToPath(import.meta.url));
const out = opts.out || path.join(os.tmpdir(), 'reefdash-web-e2e');
mkdirSync(out, { recursive: true });
const scratch = mkdtempSync(path.join(os.tmpdir(), 'reefdash-web-e2e-'));
const children = [];
let failures = 0;

function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
  return ok;
}
function fail(why) {
  console.error(`e2e: ${why}`);
  cleanUp();
  process.exit(1);
}
function cleanUp() {
  for (const child of children) child.kill('SIGTERM');
  rmSync(scratch, { recursive: true, force: true });
}

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}
async function waitForPort(port, what) {
  for (let i = 0; i < 100; i++) {
    const up = await new Promise((resolve) => {
      const c = net.connect(port, '127.0.0.1', () => c.end(resolve(true))).on('error', () => resolve(false));
    });
    if (up) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  fail(`${what} did not start on port ${port}`);
}
function start(command, args, what, cwd) {
  const child = spawn(command, args, { cwd, stdio: ['ignore', 'ignore', 'inherit'] });
  child.on('error', (e) => fail(`cannot start ${what} (${command}): ${e.message}`));
  children.push(child);
}

if (!opts.site || !opts.service || !opts.prefs) {
  fail('usage: e2e.mjs --site DIR --service PLAYER_SERVICE_BINARY --prefs WEBPREFS_TOOL [--out DIR]');
}
if (!existsSync(path.join(opts.site, 'index.html')) || !existsSync(path.join(opts.site, 'reefdash.wasm'))) {
  fail(`no built page in ${opts.site}: build it with bash tools/web.sh --build-only`);
}
const servicePort = await freePort();
const pagePort = await freePort();
start(opts.service, ['--port', String(servicePort), '--db', path.join(scratch, 'players.sqlite'),
                     '--cors-origin', `http://127.0.0.1:${pagePort}`], 'the player service', scratch);
await waitForPort(servicePort, 'the player service');
const analyticsLog = path.join(scratch, 'analytics.jsonl');
start(process.execPath, [path.join(here, '..', 'serve.mjs'), '--site', opts.site, '--port', String(pagePort),
                         '--bind', '127.0.0.1', '--analytics-log', analyticsLog], 'the page server');
await waitForPort(pagePort, 'the page server');
const origin = `http://127.0.0.1:${pagePort}`;
// The page calls the service on its own port, as it would on a phone: CORS, no proxy.
const game = (query) => `${origin}/?${query ? `${query}&` : ''}service-url=http://127.0.0.1:${servicePort}`;

// The page server: an unchanged file costs a bodyless answer at the next visit; /analytics takes
// arrays of events and nothing else.
const pack = await fetch(`${origin}/reefdash.data`);
await pack.arrayBuffer();
const again = await fetch(`${origin}/reefdash.data`, { headers: { 'if-none-match': pack.headers.get('etag') } });
check(pack.status === 200 && again.status === 304,
      `the assets' pack is fetched once and then only revalidated (${pack.status}, then ${again.status})`);
const notEvents = await Promise.all(['{"name":"E"}', '[1]', 'not json'].map(async (body) =>
  (await fetch(`${origin}/analytics`, { method: 'POST', body })).status));
check(notEvents.every((status) => status === 400), `the page server refuses what is not events (${notEvents})`);

let browser;
try {
  browser = await chromium.launch({
    executablePath: opts.chromium,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
} catch (e) {
  fail(`cannot start Chromium at ${opts.chromium} (tools/setup.sh installs it): ${e.message.split('\n')[0]}`);
}

const VIEWPORT = { width: 390, height: 844 };
const REFUSING_ANALYTICS = '/no-analytics'; // the page server takes no POST there
const uploadedEvents = () => (existsSync(analyticsLog) ?
  readFileSync(analyticsLog, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line).name) : []);
const consoleErrors = [];
const savesAnswered = [];
async function phone(locale, deviceItems = {}) {
  const context = await browser.newContext({ viewport: VIEWPORT, deviceScaleFactor: 2, isMobile: true,
                                             hasTouch: true, locale });
  // A profile that is the same player on a new browser: the device's identifier, nothing else.
  await context.addInitScript((items) => {
    if (localStorage.length === 0) for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, deviceItems);
  const page = await context.newPage();
  // The game's own errors reach the console as its standard error (warnings) led by "error: ";
  // a thread the page cannot start shows there too, from whichever part asked for it.
  page.on('console', (m) => {
    // The upload address that refuses on purpose answers 405, which the browser reports.
    if (m.location().url.endsWith(REFUSING_ANALYTICS)) return;
    if (m.type() === 'error' || /^error: |thread constructor failed/.test(m.text()))
      consoleErrors.push(`${locale}: ${m.text()}`);
  });
  page.on('pageerror', (e) => consoleErrors.push(`${locale}: ${e.message}`));
  page.on('response', (r) => {
    if (r.url().includes(`:${servicePort}/player/set_meta`)) savesAnswered.push(r.status());
  });
  return { context, page };
}
const texts = (page) => page.evaluate(() => ReefdashHost.canvas.shownTexts);
async function waitForTexts(page, test, what, seconds = 30) {
  for (let waited = 0; waited < seconds * 1000; waited += 250) {
    const shown = await texts(page);
    if (test(shown)) return shown;
    await page.waitForTimeout(250);
  }
  check(false, `${what} (last frame showed ${JSON.stringify(await texts(page))})`);
  return null;
}
// A point of the 720 x 1280 canvas (y up) in the viewport's CSS pixels, through the letterbox.
function onScreen(x, y) {
  const scale = Math.min(VIEWPORT.width / 720, VIEWPORT.height / 1280);
  const left = (VIEWPORT.width - 720 * scale) / 2, top = (VIEWPORT.height - 1280 * scale) / 2;
  return [left + x * scale, top + (1280 - y) * scale];
}
const inLobby = (t) => t.includes('Choose your shark') && bestOf(t) !== undefined;
const PLAY = onScreen(360, 640 - 280), CLOUD = onScreen(360 + 280, 640 - 570);
// The best score shown: the lobby's "Best N", or the results' "Best" and the number after it.
const bestOf = (shown) => {
  if (!shown) return undefined;
  const line = shown.find((t) => /^Best \d+$/.test(t));
  if (line) return line.slice(5);
  const i = shown.indexOf('Best');
  return i >= 0 ? shown.slice(i + 1).find((t) => /^\d+$/.test(t)) : undefined;
};

// The first profile: the lobby, a run, the results, a reload.
const a = await phone('en-US');
await a.page.goto(game(`no-intro&seed=3&autoplay&signed-in=mina&analytics-url=${origin}${REFUSING_ANALYTICS}`));
await a.page.waitForFunction(() => window.reefdashFirstFrame !== undefined, null, { timeout: 30000 });
const firstFrame = await a.page.evaluate(() => window.reefdashFirstFrame);
const lobby = await waitForTexts(a.page, inLobby, 'the lobby draws');
await a.page.screenshot({ path: path.join(out, 'lobby-en.png') });
check(lobby && bestOf(lobby) === '0', `a new player's lobby shows its best, 0 (${bestOf(lobby)})`);

// A home screen takes the manifest's icons and the touch icon: each must load as the picture it
// says it is.
const icons = await a.page.evaluate(async () => {
  const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
  const listed = manifest.icons.map((i) => ({ src: new URL(i.src, location.href).href, sizes: i.sizes }));
  const touchIcon = document.querySelector('link[rel=apple-touch-icon]');
  listed.push({ src: touchIcon ? touchIcon.href : 'no apple-touch-icon link', sizes: '192x192' });
  return Promise.all(listed.map(async ({ src, sizes }) => {
    try {
      const picture = new Image();
      picture.src = src;
      await picture.decode();
      return { src, sizes, got: `${picture.naturalWidth}x${picture.naturalHeight}` };
    } catch (e) {
      return { src, sizes, got: `${e}` };
    }
  }));
});
const badIcons = icons.filter((i) => i.sizes !== 'any' ? i.got !== i.sizes : !/^\d+x\d+$/.test(i.got));
check(icons.length >= 4 && badIcons.length === 0,
      `the manifest's icons and the touch icon load (${JSON.stringify(badIcons.length ? badIcons : icons.map((i) => i.got))})`);

await a.page.touchscreen.tap(...PLAY);
await waitForTexts(a.page, (t) => t.includes('Score'), 'a tap on play starts a run');
await a.page.evaluate(() => ReefdashHost.frameTimes.splice(0) && ReefdashHost.frameGaps.splice(0));
const early = await waitForTexts(a.page, (t) => Number(t[t.indexOf('Score') + 1]) > 0, 'the score rises from 0');
const later = await waitForTexts(a.page, (t) => Number(t[t.indexOf('Score') + 1]) >= 10, 'the score reaches 10', 60);
check(early && later, 'the score rises while the run goes on');
await a.page.screenshot({ path: path.join(out, 'run.png') });
// The bot at full skill plays a run for minutes at times (the countdown ends most of them).
const results = await waitForTexts(a.page, (t) => t.includes('Try again'), 'the results show', 480);
const frames = await a.page.evaluate(() => ReefdashHost.frameTimes.slice());
const gaps = await a.page.evaluate(() => ReefdashHost.frameGaps.slice());
await a.page.screenshot({ path: path.join(out, 'results.png') });
const best = bestOf(results);
check(Number(best) >= 10, `the results show the run's best (${best})`);

check(uploadedEvents().length === 0, `no analytics event reached the page server while its address refused them (${uploadedEvents()})`);
// The page's own server's /analytics from here on, the page's default address.
await a.page.goto(game('no-intro&seed=3&signed-in=mina'));
const reloaded = await waitForTexts(a.page, inLobby, 'the lobby draws after a reload');
check(bestOf(reloaded) === best, `a reload keeps the best score (${bestOf(reloaded)} after ${best})`);
const FIRST_RUN = ['FN_RunApp', 'FN_InLobby', 'FN_FirstPlay', 'FN_FirstEnd'];
for (let waited = 0; waited < 30000 && !FIRST_RUN.every((e) => uploadedEvents().includes(e)); waited += 250)
  await a.page.waitForTimeout(250);
const uploaded = uploadedEvents();
check(FIRST_RUN.every((e) => uploaded.filter((name) => name === e).length === 1),
      `the first run's analytics events, kept over the reload, reach the page server each once (${uploaded})`);
check(savesAnswered.includes(200), `the cloud save reaches the player service (answers ${[...new Set(savesAnswered)]})`);
const device = await a.page.evaluate(() => Object.fromEntries(
  Object.entries(localStorage).filter(([k]) => k.startsWith('reefdash:device:'))));

// The same protected format: the page's store read by the desktop, a desktop store by the page.
// The lobby's best is the normal mode's, stored as BestScoreInCrazyMode (storage/UserDataManager.h).
const BEST = 'BestScoreInCrazyMode';
const tool = (...args) => execFileSync(opts.prefs, args, { encoding: 'utf8' }).trim();
const storeKey = await a.page.evaluate(() =>
  Object.keys(localStorage).find((k) => k.startsWith('reefdash:') && k.endsWith('prefs.sqlite')));
// The key holds the data folder's path: a page that moved the folder would lose every
// player's progress.
check(storeKey === 'reefdash:/home/web_user/.local/share/reefdash/prefs.sqlite',
      `the page keeps its preferences in localStorage where it always has (${storeKey})`);
writeFileSync(path.join(scratch, 'page.json'), await a.page.evaluate((k) => localStorage.getItem(k), storeKey));
tool('import', path.join(scratch, 'page.json'), path.join(scratch, 'from-page.sqlite'));
const desktopReads = tool('get', path.join(scratch, 'from-page.sqlite'), BEST);
check(desktopReads === best, `the desktop reads the page's best (${desktopReads}, the page's ${best})`);
tool('set', path.join(scratch, 'desktop.sqlite'), BEST, '321');
tool('export', path.join(scratch, 'desktop.sqlite'), path.join(scratch, 'desktop.json'));
const d = await phone('en-US', { [storeKey]: readFileSync(path.join(scratch, 'desktop.json'), 'utf8') });
await d.page.goto(game('no-intro'));
const fromDesktop = await waitForTexts(d.page, inLobby, 'the lobby draws from a desktop store');
check(bestOf(fromDesktop) === '321', `the page reads the desktop's best (${bestOf(fromDesktop)}, the desktop's 321)`);
await d.context.close();

// The second profile: the same player on a new browser restores the best from the service.
const b = await phone('en-US', device);
await b.page.goto(game('no-intro&seed=4&signed-in=mina'));
const fresh = await waitForTexts(b.page, inLobby, 'the second profile reaches the lobby');
check(fresh && bestOf(fresh) === '0', `the second profile starts with no best of its own (${bestOf(fresh)})`);
await b.page.touchscreen.tap(...CLOUD);
const restored = await waitForTexts(b.page, (t) => bestOf(t) === best, 'the cloud button brings the best back', 30);
check(restored !== null, `the second profile shows the restored best (${bestOf(restored)})`);
await b.page.screenshot({ path: path.join(out, 'restored.png') });

// Korean: a browser in Korean starts the game in Korean, after the intro clip.
const k = await phone('ko-KR');
await k.page.goto(game(''));
await waitForTexts(k.page, (t) => t.some((line) => line.startsWith('최고 기록')), 'the lobby draws in Korean for a Korean browser');
check(await k.page.evaluate(() => document.getElementById('intro').ended), 'the intro clip played to its end first');
await k.page.screenshot({ path: path.join(out, 'lobby-ko.png') });

check(consoleErrors.length === 0, `no console errors${consoleErrors.length ? `: ${consoleErrors.join(' | ')}` : ''}`);
console.log(`figures: navigation to the first lobby frame ${firstFrame.toFixed(0)} ms; ` +
            `run frames' work ${spread(frames)}; frame intervals ${spread(gaps)}; screenshots in ${out}`);
await browser.close();
cleanUp();
process.exit(failures ? 1 : 0);
