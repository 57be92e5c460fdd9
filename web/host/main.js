// The page's start: the game's fonts as web fonts, the host the C++ side calls
// (globalThis.ReefdashHost), then the compiled game, started with the options the address
// gives (see OPTIONS). The loading indicator stays until the first frame is drawn.

import { GameAudio } from './audio.js';
import { GameCanvas } from './canvas.js';
import { gameCrypto } from './crypto.js';
import { GameInput } from './input.js';
import { GameNet } from './net.js';
import { GamePrefs, device } from './storage.js';

// Address parameters and the game options they give; anything else is ignored.
const OPTIONS = {
  autoplay: (v) => (v ? [`--autoplay=${v}`] : ['--autoplay']),
  'autoplay-mode': (v) => [`--autoplay-mode=${v}`],
  lang: (v) => ['--lang', v],
  seed: (v) => ['--seed', v],
  'no-intro': () => ['--no-intro'],
  'service-url': (v) => ['--service-url', v],
  'signed-in': (v) => ['--signed-in', v],
  frames: (v) => ['--frames', v],
};

const loading = document.getElementById('loading');
const loadingText = document.getElementById('loading-text');

function gameArguments(search) {
  const args = [];
  for (const [name, value] of new URLSearchParams(search)) {
    if (Object.hasOwn(OPTIONS, name)) args.push(...OPTIONS[name](value));
  }
  // The player service on the page's host at its own port (tools/web.sh starts it there, with
  // CORS for the page's origin) unless the address names another.
  if (!args.includes('--service-url'))
    args.push('--service-url', `${location.protocol}//${location.hostname}:8484`);
  return args;
}

async function loadFonts() {
  const faces = [
    new FontFace('Reefdash', 'url(fonts/NanumSquareRoundR.ttf)', { weight: '400' }),
    new FontFace('Reefdash', 'url(fonts/NanumSquareRoundB.ttf)', { weight: '700' }),
  ];
  await Promise.all(faces.map(async (face) => document.fonts.add(await face.load())));
}

function showError(message) {
  loading.style.display = 'flex';
  loading.classList.add('failed');
  loadingText.textContent = message;
}

const hiddenListeners = [];
const canvas = new GameCanvas(document.getElementById('game'), {
  regular: 'Reefdash, sans-serif',
  bold: 'Reefdash, sans-serif',
});
const host = {
  canvas,
  input: new GameInput(canvas),
  prefs: new GamePrefs(),
  device,
  crypto: gameCrypto,
  net: new GameNet(),
  audio: new GameAudio(),
  showError,
  onHidden(listener) {
    hiddenListeners.push(listener);
  },
  // The work of each frame and the time from the previous frame's start, in milliseconds (the
  // last 2,000 of each), for the page's figures.
  frameTimes: [],
  frameGaps: [],
  lastFrameEnd: 0,
  frameTook(ms) {
    if (host.frameTimes.push(ms) > 2000) host.frameTimes.shift();
    const now = performance.now();
    if (host.lastFrameEnd && host.frameGaps.push(now - host.lastFrameEnd) > 2000) host.frameGaps.shift();
    host.lastFrameEnd = now;
  },
  firstFrameDrawn() {
    loading.style.display = 'none';
    performance.mark('reefdash-first-frame');
    window.reefdashFirstFrame = performance.now();
  },
};
globalThis.ReefdashHost = host;
// Saved whenever the page may not come back: hidden (switched away, locked) or closed.
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') hiddenListeners.forEach((l) => l());
});
addEventListener('pagehide', () => hiddenListeners.forEach((l) => l()));

// The intro clip in the page's own video element while the game loads; the game then starts
// past its intro. A clip that cannot play is skipped, as the desktop skips a movie it cannot
// decode; a tap skips it too.
async function playIntro() {
  const video = document.getElementById('intro');
  video.src = 'generated-assets/Intro/720x1280.webm';
  video.style.display = 'block';
  loading.style.visibility = 'hidden';
  try {
    await video.play();
    await new Promise((resolve) => {
      video.onended = video.onerror = video.onpointerdown = resolve;
    });
  } catch {
    // no clip, or the browser refuses to play it: straight on to the game
  }
  video.pause();
  video.style.display = 'none';
  loading.style.visibility = '';
}

const fonts = loadFonts().catch((e) => console.warn(`Reefdash: the game font did not load (${e})`));
const args = gameArguments(location.search);
const intro = args.includes('--no-intro') ? Promise.resolve() : playIntro();
if (!args.includes('--no-intro')) args.push('--no-intro'); // played here already
globalThis.Module = {
  noInitialRun: true,
  print: (line) => console.log(line),
  printErr: (line) => console.warn(line),
  setStatus: (status) => {
    if (status) loadingText.textContent = status.replace(/\.\.\..*/, '…');
  },
  onRuntimeInitialized: async () => {
    await Promise.all([fonts, intro]);
    Module.callMain(args);
  },
  onAbort: (what) => showError(`The game stopped: ${what}`),
};
const script = document.createElement('script');
script.src = 'reefdash.js';
script.onerror = () => showError('The game could not be loaded.');
document.body.appendChild(script);
