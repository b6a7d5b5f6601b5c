// The browser page in Debian's headless Chromium, served from 127.0.0.1:
//   node page_test.js scenario NAME [DIR]  the scenario (tests/scenarios, or DIR) plays in
//                                     the page with the native runner's trace, event by
//                                     event, and its shots alike; a malformed script
//                                     is refused with status 2, naming its line
//   node page_test.js touch           real touch events on the canvas play the title, the
//                                     level selection and a station's first step
//   node page_test.js video [fails]   the page's rewarded video unlocks a level (or fails)
//   node page_test.js lifecycle       Escape and the back navigation as the back key, the
//                                     page's dialog answering the game, hiding and showing
//                                     the page as background and foreground
//   node page_test.js settings        the assets load behind the progress bar, and a
//                                     reload finds the settings the first load wrote
//   node page_test.js scenario-lost NAME LINE:SECONDS...  the scenario with its WebGL
//                                     context lost at those moments: the native run's
//                                     trace and shots without
//   node page_test.js in-a-row NAME...  scenarios one after another in one page, each with
//                                     its own native trace
//   node page_test.js context         the canvas's context lost and given back while the
//                                     title plays: the same picture again
//   node page_test.js tabs            two tabs on one storage: neither writes back a stale
//                                     copy of the settings over what the other stored
//   node page_test.js loading         each file and pack failing to download (404, a cut
//                                     connection, one dropped half-way, wrong bytes) is said,
//                                     and trying again starts the game
//   node page_test.js late            packs held back: the title and the level selection
//                                     wait behind the loading screen, then play
//   node page_test.js odd             odd storage entries and scripts that are no scripts
//                                     are refused while the game plays on
//   node page_test.js install         the manifest, the icons, the service worker, and a
//                                     reload with no network that plays a station
//   node page_test.js update          a new build served replaces the cached one whole
//   node page_test.js phone           a phone upright (the turn hint) and turned (the
//                                     drawing buffer at its density), in full screen
// Options come from the environment (tests/web/CMakeLists.txt): HDK_WEB (the built page),
// HDK_HOTDOG (the native executable), HDK_SCENARIOS, HDK_OUT (pictures and traces for review).
'use strict';
const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { serve } = require(path.join(__dirname, '../../tools/web_serve.js'));

const env = (name) => {
  if (!process.env[name]) throw new Error(`${name} is not set`);
  return process.env[name];
};
const out = env('HDK_OUT');
fs.mkdirSync(out, { recursive: true });

function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, 'chromium');
    if (fs.existsSync(p)) return p;
  }
  throw new Error('no chromium on PATH (tools/setup.sh installs it)');
}

// Runs `body(browser, url)` with a fresh browser and the page served (from `dir`, the
// built page by default).
async function withBrowser(body, dir = env('HDK_WEB')) {
  const { server, url } = await serve(dir);
  // Playwright gives the browser a fresh profile folder of its own.
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    chromiumSandbox: process.getuid() !== 0,  // no sandbox only where it cannot work: as root
    args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  try {
    await body(browser, url, server);
  } finally {
    await browser.close();
    server.close();
  }
}

// Opens the page in a new context of `browser`. `viewport` is the window's size; `storage`
// entries are in the browser's local storage before the page starts; `route(page)` runs
// before the page is opened; with `ready` the page's game is ready when this returns. With
// `silentUntilTouched` the page's audio contexts start suspended, as a browser keeps a page
// nobody touched (this one lets every page sound at once, treating it as touched).
// Returns {page, problems} (the errors thrown in the page).
async function openPage(browser, url, query, { viewport = { width: 1136, height: 640 }, storage = {}, ready = true,
                                               route, deviceScaleFactor = 1, isMobile = false, serviceWorkers = 'allow',
                                               silentUntilTouched = false } = {}) {
  const context = await browser.newContext({ viewport, hasTouch: true, deviceScaleFactor, isMobile, serviceWorkers });
  await context.addInitScript((entries) => {
    for (const [key, value] of Object.entries(entries)) if (localStorage.getItem(key) === null) localStorage.setItem(key, value);
  }, storage);
  if (silentUntilTouched) {
    await context.addInitScript(() => {
      const Real = window.AudioContext;
      window.AudioContext = function (options) {
        const ctx = new Real(options);
        ctx.suspend();
        return ctx;
      };
    });
  }
  const page = await context.newPage();
  // What the loading panel said, for the tests that look at it.
  await page.addInitScript(() => {
    window.loadingSeen = [];
    document.addEventListener('DOMContentLoaded', () => {
      const progress = document.getElementById('progress'), status = document.getElementById('status');
      new MutationObserver(() => window.loadingSeen.push([status.textContent, progress.style.width]))
        .observe(document.getElementById('loading'), { subtree: true, attributes: true, childList: true, characterData: true });
    });
  });
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') console.log(`page: ${m.text()}`); });
  if (route) await route(page);
  await page.goto(url + 'index.html' + query);
  if (ready) await page.evaluate(() => window.hotdog.ready);
  return { page, problems };
}

// Opens the page in a fresh browser (openPage's options) and runs `body(page)`.
async function withPage(query, body, options = {}) {
  await withBrowser(async (browser, url) => {
    const { page, problems } = await openPage(browser, url, query, options);
    await body(page);
    if (problems.length) throw new Error('errors in the page: ' + problems.join('; '));
  }, options.dir);
}

function native(script, data) {
  const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'hdk-native-'));
  const trace = path.join(shots, 'trace.jsonl');
  execFileSync(env('HDK_HOTDOG'), ['--headless', '--script', script, '--trace', trace, '--shots', shots,
                                   '--data', data || fs.mkdtempSync(path.join(os.tmpdir(), 'hdk-data-'))],
               { env: { ...process.env, SDL_AUDIODRIVER: 'dummy' }, stdio: ['ignore', 'ignore', 'inherit'] });
  return { trace: fs.readFileSync(trace, 'utf8'), shots };
}

function sameEvents(what, expected, actual) {
  const e = expected.split('\n').filter(Boolean), a = actual.split('\n').filter(Boolean);
  for (let i = 0; i < Math.max(e.length, a.length); ++i) {
    if (e[i] !== a[i])
      throw new Error(`${what}: event ${i + 1} differs\n  native: ${e[i] || '(none)'}\n  page:   ${a[i] || '(none)'}`);
  }
  console.log(`${what}: ${e.length} events, identical`);
}

// Compares two PNGs (base64) in the page. A pixel differs when a channel is off by more
// than 24 (rasterisers round edges and gradients a little differently); a few may.
async function comparePictures(page, name, expected, actual) {
  const r = await page.evaluate(async ([e, a]) => {
    const pixels = async (b64) => {
      const bmp = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
      const c = new OffscreenCanvas(bmp.width, bmp.height).getContext('2d');
      c.drawImage(bmp, 0, 0);
      return c.getImageData(0, 0, bmp.width, bmp.height);
    };
    const [x, y] = [await pixels(e), await pixels(a)];
    if (x.width !== y.width || x.height !== y.height) return { size: `${y.width}x${y.height}` };
    let off = 0, sum = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      let m = 0;
      for (let k = 0; k < 3; ++k) { const d = Math.abs(x.data[i + k] - y.data[i + k]); sum += d; m = Math.max(m, d); }
      if (m > 24) ++off;
    }
    return { off, share: off / (x.width * x.height), mean: sum / (x.width * x.height * 3) };
  }, [expected, actual]);
  if (r.size) throw new Error(`${name}: the page's shot is ${r.size}, not 1136x640`);
  console.log(`${name}: ${r.off} pixels differ (${(100 * r.share).toFixed(3)}%), mean difference ${r.mean.toFixed(3)}`);
  if (r.share > 0.005 || r.mean > 1.0) throw new Error(`${name}: the page's picture differs from the native one`);
}

// `played` is the script the page plays, when not the one the native run plays.
async function scenario(name, dir, played) {
  const file = path.join(dir || env('HDK_SCENARIOS'), name + '.script');
  const expected = native(file);
  await withPage('?scenario', async (page) => {
    const r = await page.evaluate((text) => window.hotdog.runScenario(text), fs.readFileSync(played || file, 'utf8'));
    fs.writeFileSync(path.join(out, name + '.trace'), r.trace);
    if (r.status !== 0) throw new Error(`the scenario ended with status ${r.status}: ${r.errors.join('\n')}`);
    sameEvents(name, expected.trace, r.trace);
    const names = fs.readdirSync(expected.shots).filter((f) => f.endsWith('.png')).sort();
    if (names.join() !== Object.keys(r.shots).sort().join())
      throw new Error(`shots: native ${names.join(' ')}; page ${Object.keys(r.shots).sort().join(' ')}`);
    const dir = path.join(out, 'shots-' + name);
    fs.mkdirSync(dir, { recursive: true });
    for (const shot of names) {
      fs.writeFileSync(path.join(dir, shot), Buffer.from(r.shots[shot], 'base64'));
      await comparePictures(page, shot, fs.readFileSync(path.join(expected.shots, shot)).toString('base64'), r.shots[shot]);
    }
    // A malformed script runs nothing and is refused as the runner refuses it.
    const bad = await page.evaluate(() => window.hotdog.runScenario('wait 1\njump 1 2\n'));
    if (bad.status !== 2 || bad.trace !== '' || !bad.errors.some((e) => e.includes('line 2')))
      throw new Error(`a malformed script gave status ${bad.status}, ${bad.trace.length} bytes of trace, ${JSON.stringify(bad.errors)}`);
  });
}

// The scenario with its WebGL context lost at some moments (LINE:SECONDS, as
// tests/scenarios/lost_context.py takes them): the trace and shots of the native run without.
async function scenarioLost(name, moments) {
  const played = path.join(out, name + '-lost.script');
  execFileSync('python3', [path.join(env('HDK_SCENARIOS'), 'lost_context.py'), '--emit', played,
                           '--script', path.join(env('HDK_SCENARIOS'), name + '.script'), ...moments]);
  await scenario(name, null, played);
}

// Scenarios one after another in one page: each gives the trace of its own native run, as
// every run is a launch of its own.
async function scenariosInARow(names) {
  const expected = names.map((n) => native(path.join(env('HDK_SCENARIOS'), n + '.script')).trace);
  await withPage('?scenario', async (page) => {
    for (let i = 0; i < names.length; ++i) {
      const text = fs.readFileSync(path.join(env('HDK_SCENARIOS'), names[i] + '.script'), 'utf8');
      const r = await page.evaluate((t) => window.hotdog.runScenario(t), text);
      if (r.status !== 0) throw new Error(`${names[i]} ended with status ${r.status}: ${r.errors.join('\n')}`);
      sameEvents(`${names[i]} (run ${i + 1} in the page)`, expected[i], r.trace);
    }
  });
}

// ---- the game played live ----------------------------------------------------------------
const events = async (page) =>
  (await page.evaluate(() => window.hotdog.sessionTrace())).split('\n').filter(Boolean).map((l) => JSON.parse(l));

async function until(page, what, test, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const evs = await events(page);
    const clock = await page.evaluate(() => window.hotdog.sessionClock());
    const found = test(evs, clock);
    if (found) return found;
    if (Date.now() > end) throw new Error(`waited ${seconds} s for ${what}; the trace so far:\n` +
                                          evs.slice(-8).map((e) => JSON.stringify(e)).join('\n'));
    await page.waitForTimeout(100);
  }
}

// Design points (origin bottom left) to the page's CSS pixels on the letterboxed canvas.
async function designToPage(page) {
  const box = await page.$eval('#canvas', (c) => c.getBoundingClientRect().toJSON());
  return (x, y, id = 0) => ({ x: box.x + x * box.width / 1136, y: box.y + (640 - y) * box.height / 640, id });
}

// Touches as a touch screen sends them (through the DevTools protocol), at design points.
async function touchScreen(page) {
  const cdp = await page.context().newCDPSession(page);
  const at = await designToPage(page);
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  const tap = async (x, y) => {
    await send('touchStart', [at(x, y)]);
    await send('touchEnd', []);
  };
  return { at, send, tap };
}

// From the launch to level 1 chosen: the title's play button, the interstitial, the level.
async function playToLevelOne(page, screen, titleShot) {
  const title = await until(page, 'the title', (evs) => evs.find((e) => e.name === 'MainScreen'));
  await until(page, 'the title with its play button risen', (evs, t) => t > title.t + 8.4);
  if (titleShot) await page.screenshot({ path: path.join(out, titleShot) });
  await screen.tap(514, 213);
  const levels = await until(page, 'the level selection', (evs) => evs.find((e) => e.name === 'LevelScreen'));
  // The page's simulated interstitial shows over the canvas for two seconds, then goes.
  await page.waitForSelector('#overlay >> text=Advertisement', { timeout: 5000 });
  await page.waitForSelector('#overlay', { state: 'hidden', timeout: 10000 });
  await until(page, 'the level selection to settle', (evs, t) => t > levels.t + 4.5);
  await screen.tap(582, 382);
}

async function touchCase() {
  await withPage('?trace&fixed-step', async (page) => {
    const first = await page.evaluate(() => window.hotdog.firstFrame);
    console.log(`first frame ${first.toFixed(0)} ms after the navigation began`);
    const screen = await touchScreen(page);
    const { at, send } = screen;
    await playToLevelOne(page, screen, 'live-title.png');
    const hint = await until(page, 'the first station\'s hint', (evs) => evs.find((e) => e.ev === 'label' && e.text === 'Add Flour'));
    await until(page, 'the station to take touches', (evs, t) => t > hint.t + 1.5);
    await page.screenshot({ path: path.join(out, 'live-station.png') });
    // The flour bag dragged onto the bowl, while a second finger rests on the table.
    await send('touchStart', [at(807, 400)]);
    await send('touchStart', [at(807, 400), at(200, 120, 1)]);
    for (let k = 1; k <= 20; ++k) {
      await send('touchMove', [at(807 + (430 - 807) * k / 20, 400), at(200, 120, 1)]);
      await page.waitForTimeout(20);
    }
    await send('touchMove', [at(430, 400)]);  // the second finger lifts first
    await send('touchEnd', []);
    await until(page, 'the flour to pour (the step advancing)', (evs) => evs.some((e) => e.ev === 'particle' && e.file === 'flour.plist'), 20);
    console.log('the touches played the title, the level selection and the first step');
  }, { viewport: { width: 960, height: 720 } });  // not the game's shape: the canvas is letterboxed
}

// Level 1 not yet unlocked by a video: choosing it plays the page's simulated rewarded
// video, which unlocks it when it ends, or (with ?video-fails) fails with a message.
async function videoCase(fails) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'hdk-data-'));
  const script = path.join(out, 'wait1.script');
  fs.writeFileSync(script, 'wait 1\n');
  native(script, data);  // a first launch's settings, as the page would have kept them
  const settings = JSON.parse(fs.readFileSync(path.join(data, 'settings.json'), 'utf8'));
  settings.VedioAd1.value = 0;
  await withPage('?trace&fixed-step' + (fails ? '&video-fails' : ''), async (page) => {
    const screen = await touchScreen(page);
    await playToLevelOne(page, screen);
    await until(page, 'the host asked for the video', (evs) => evs.some((e) => e.ev === 'host' && e.method === 'ShowRewardedVideo'));
    await page.waitForSelector('#overlay >> text=Rewarded video', { timeout: 5000 });
    await page.screenshot({ path: path.join(out, fails ? 'live-video-fails.png' : 'live-video.png') });
    if (fails) {
      await page.waitForSelector('#overlay >> text=Video Ads not available!', { timeout: 10000 });
      await page.click('#overlay button >> text=OK');
    } else {
      await until(page, 'the level unlocked', (evs) =>
        evs.some((e) => e.ev === 'setting' && e.key === 'VedioAd1' && e.value === 1), 10);
    }
    const unlocked = (await events(page)).some((e) => e.ev === 'setting' && e.key === 'VedioAd1' && e.value === 1);
    if (unlocked === fails) throw new Error(fails ? 'a failed video unlocked the level' : 'the video did not unlock the level');
    await until(page, 'the level to start all the same', (evs) => evs.some((e) => e.name === 'JScreen1'));
  }, { storage: { 'hotdog-kitchen:/data/settings.json': JSON.stringify(settings) } });
}

// The page's keys, history, visibility and dialog, as the phone's back key, background and
// foreground, and the host app's alert.
async function lifecycleCase() {
  await withPage('?trace&fixed-step', async (page) => {
    const alerts = (evs) => evs.filter((e) => e.ev === 'host' && e.method === 'showNativeAlert');
    const exitAlert = ['Alert', 'Are you sure you want exit?', 'NO', 'YES', ''];
    await until(page, 'the title', (evs, t) => t > 5 && evs.some((e) => e.name === 'MainScreen'));
    // The title's two effects (3.2 s and 4.2 s) came while the browser kept the page silent:
    // they are gone, not kept to sound together at the first touch.
    const silent = await page.evaluate(() => window.hotdog.audio());
    if (silent.effects !== 'suspended' || silent.effectsSounded !== 0)
      throw new Error(`before the first touch: ${JSON.stringify(silent)}`);
    await page.keyboard.press('Escape');  // also the touch that lets the page sound
    const sound = async (what, test) => {
      const end = Date.now() + 10000;
      let a;
      while (!test(a = await page.evaluate(() => window.hotdog.audio()))) {
        if (Date.now() > end) throw new Error(`the sound is not ${what}: ${JSON.stringify(a)}`);
        await page.waitForTimeout(50);
      }
    };
    await sound('playing the title music', (a) => a && a.musicPlaying && a.music === 'running' && a.effects === 'running');
    if ((await page.evaluate(() => window.hotdog.audio())).effectsSounded !== 0) throw new Error('an effect due before the touch sounded at it');
    const first = await until(page, 'the exit dialog', (evs) => alerts(evs)[0]);
    if (JSON.stringify(first.args) !== JSON.stringify(exitAlert)) throw new Error(`the alert asked ${JSON.stringify(first.args)}`);
    await page.screenshot({ path: path.join(out, 'live-dialog.png') });
    await page.click('#overlay button >> text=NO');
    await page.waitForSelector('#overlay', { state: 'hidden' });

    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await sound('paused in the background', (a) => a.music === 'suspended' && a.effects === 'suspended');
    await setHidden(false);
    await sound('resumed in the foreground', (a) => a.music === 'running' && a.effects === 'running');
    const tail = (evs, n) => evs.slice(-n).map((e) => e.ev + (e.what ? ' ' + e.what : '')).join(', ');
    const lifecycle = tail(await events(page), 6);
    if (lifecycle !== 'engine pause, music-pause, effects-pause-all, engine resume, music-resume, effects-resume-all')
      throw new Error(`hidden and shown again: ${lifecycle}`);

    // Back on the title from the level selection with the sound off: nothing a new launch
    // may inherit.
    const screen = await touchScreen(page);
    await until(page, 'the title\'s buttons to rise', (evs, t) => t > 11.5);
    await screen.tap(841, 224);  // the sound switch
    const off = await until(page, 'the sound off', (evs) => evs.find((e) => e.ev === 'volume' && e.channel === 'music' && e.value === 0));
    await until(page, 'the title to take touches again', (evs, t) => t > off.t + 0.5);
    await screen.tap(514, 213);  // play
    await until(page, 'the level selection', (evs) => evs.some((e) => e.name === 'LevelScreen'));
    await page.waitForSelector('#overlay', { state: 'hidden', timeout: 10000 });
    await page.keyboard.press('Escape');
    const back = await until(page, 'the title again', (evs) => evs.filter((e) => e.name === 'MainScreen')[1]);
    await until(page, 'its fade to end', (evs, t) => t > back.t + 2);
    await page.goBack();  // the browser's back navigation
    await until(page, 'the second exit dialog', (evs) => alerts(evs)[1]);
    await page.click('#overlay button >> text=YES');
    await until(page, 'the game to end', (evs) => evs.some((e) => e.ev === 'engine' && e.what === 'end'));
    await page.click('#overlay button >> text=Play again');
    // A launch like the first: the title again, not the level selection, with its sound on.
    const again = await until(page, 'the game to start again at its title', (evs) =>
      evs.length > 0 && !evs.some((e) => e.ev === 'engine' && e.what === 'end') && evs.some((e) => e.name === 'MainScreen') && evs);
    const wrong = again.filter((e) => e.name === 'LevelScreen' || (e.ev === 'volume' && e.value === 0));
    if (wrong.length) throw new Error(`played again: ${wrong.map((e) => JSON.stringify(e)).join(', ')}`);
    console.log('Escape and the back navigation asked to leave; NO stayed, YES ended; hiding paused, showing resumed');
  }, { silentUntilTouched: true });
}

// The canvas's WebGL context lost and given back by the browser (WEBGL_lose_context) while
// the title plays: the game plays on meanwhile, and the canvas shows the same picture again.
async function contextCase() {
  await withPage('?trace&fixed-step', async (page) => {
    await until(page, 'the title', (evs, t) => t > 5 && evs.some((e) => e.name === 'MainScreen'));
    // Paused, the title stands still (its particles too) while frames are still drawn.
    await page.evaluate(() => Module._hdk_background(1));
    const clock = () => page.evaluate(() => window.hotdog.sessionClock());
    const frames = async (n) => { const t = await clock(); await until(page, `${n} frames`, (evs, now) => now > t + n / 60); };
    await frames(3);
    const before = (await page.locator('#canvas').screenshot()).toString('base64');
    const seen = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      window.contextEvents = [];
      for (const type of ['webglcontextlost', 'webglcontextrestored'])
        canvas.addEventListener(type, (e) => window.contextEvents.push(type));
      window.loseContext = canvas.getContext('webgl').getExtension('WEBGL_lose_context');
      window.loseContext.loseContext();
      return window.loseContext !== null;
    });
    if (!seen) throw new Error('the browser offers no WEBGL_lose_context');
    await page.waitForFunction(() => window.contextEvents.includes('webglcontextlost'));
    await frames(30);  // the game plays on without a context
    await page.evaluate(() => window.loseContext.restoreContext());
    await page.waitForFunction(() => window.contextEvents.includes('webglcontextrestored'), null, { timeout: 10000 });
    await frames(3);
    const after = (await page.locator('#canvas').screenshot()).toString('base64');
    fs.writeFileSync(path.join(out, 'live-context-before.png'), Buffer.from(before, 'base64'));
    fs.writeFileSync(path.join(out, 'live-context-after.png'), Buffer.from(after, 'base64'));
    await comparePictures(page, 'the title after the context came back', before, after);
    await page.evaluate(() => Module._hdk_background(0));
    const evs = await events(page);
    if (!evs.some((e) => e.ev === 'engine' && e.what === 'resume')) throw new Error('the game did not resume');
    console.log('the context was lost and given back; the canvas shows the title again');
  });
}

// Two tabs on one storage: tab B opens first, tab A then shows its level selection and
// unlocks level 1 with the video. B, going on to its level selection, writes back no stale
// copy undoing A's unlock (it knows the selection was shown), and its level 1 needs no video.
async function tabsCase() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'hdk-data-'));
  const script = path.join(out, 'wait1.script');
  fs.writeFileSync(script, 'wait 1\n');
  native(script, data);
  const settings = JSON.parse(fs.readFileSync(path.join(data, 'settings.json'), 'utf8'));
  settings.VedioAd1.value = 0;
  const key = 'hotdog-kitchen:/data/settings.json';
  await withPage('?trace&fixed-step', async (b) => {
    await until(b, 'tab B at its title', (evs, t) => t > 1);
    const a = await b.context().newPage();
    await a.goto(b.url());
    await a.evaluate(() => window.hotdog.ready);
    await playToLevelOne(a, await touchScreen(a));
    await until(a, 'tab A unlocked level 1', (evs) => evs.some((e) => e.ev === 'setting' && e.key === 'VedioAd1' && e.value === 1), 20);
    // The player turns to tab B. (Headless, a tab behind another still counts as visible,
    // but the browser draws it not, and gives a page that draws nothing new a frame a second.)
    await b.bringToFront();
    const screen = await touchScreen(b);
    await until(b, 'tab B\'s play button', (evs, t) => t > 11.5);
    await screen.tap(514, 213);
    // Its level selection, shown first in this tab but not in the storage, has nothing to store.
    const levels = await until(b, 'tab B\'s level selection', (evs) => evs.find((e) => e.name === 'LevelScreen'));
    await until(b, 'a second of it', (evs, t) => t > levels.t + 1);
    const stored = JSON.parse(await b.evaluate((k) => localStorage.getItem(k), key));
    if (stored.VedioAd1.value !== 1 || stored.isScrollfirst.value !== true)
      throw new Error(`after tab B's level selection: VedioAd1 ${stored.VedioAd1.value}, isScrollfirst ${stored.isScrollfirst.value}`);
    await b.waitForSelector('#overlay', { state: 'hidden', timeout: 10000 });
    await until(b, 'its level selection to settle', (evs, t) => t > levels.t + 4.5);
    await screen.tap(582, 382);
    const played = await until(b, 'tab B\'s level 1', (evs) => evs.some((e) => e.name === 'JScreen1') && evs);
    if (played.some((e) => e.ev === 'host' && e.method === 'ShowRewardedVideo'))
      throw new Error('tab B asked for the video of a level tab A unlocked');
    console.log('tab B kept tab A\'s unlock when it stored its own settings, and played level 1 without a video');
  }, { storage: { [key]: JSON.stringify(settings) } });
}

async function settingsCase() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'hdk-data-'));
  const script = path.join(out, 'wait1.script');
  fs.writeFileSync(script, 'wait 1\n');
  const launch = (trace) => trace.split('\n').filter(Boolean).map((l) => JSON.parse(l)).filter((e) => e.t === 0)
    .map(({ t, ...rest }) => JSON.stringify(rest)).join('\n');
  const firstNative = launch(native(script, data).trace), secondNative = launch(native(script, data).trace);
  if (firstNative === secondNative) throw new Error('the native first and second launches do not differ: nothing to check');
  await withPage('?trace&fixed-step', async (page) => {
    const loading = await page.evaluate(() => window.loadingSeen);
    if (!loading.some(([text, width]) => /^Loading… \d+ MB$/.test(text) && parseFloat(width) === 100))
      throw new Error(`the loading panel showed no finished download: ${JSON.stringify(loading)}`);
    await until(page, 'a second of play', (evs, t) => t > 1);
    sameEvents('first launch', firstNative, launch(await page.evaluate(() => window.hotdog.sessionTrace())));
    await page.reload();
    await page.evaluate(() => window.hotdog.ready);
    await until(page, 'a second of play after the reload', (evs, t) => t > 1);
    sameEvents('after the reload', secondNative, launch(await page.evaluate(() => window.hotdog.sessionTrace())));
  });
}

// Each way a download fails, file by file: the loading panel says what happened in words
// and offers to try again, and trying again once the file can be had starts the game.
async function loadingCase() {
  const web = env('HDK_WEB');
  const truncated = (file) => (route) => {
    const body = fs.readFileSync(path.join(web, file));
    return route.fulfill({ status: 200, contentType: 'application/octet-stream', body: body.subarray(0, body.length >> 1) });
  };
  // The packs: the first one the game starts with, and those fetched while it plays.
  const packs = JSON.parse(fs.readFileSync(path.join(web, 'packs.json'))).map((p) => p.file);
  const failures = [];
  for (const file of ['files.json', 'hotdog.js', 'hotdog.wasm', ...packs]) {
    failures.push([file, 'a 404', (route) => route.fulfill({ status: 404, body: 'not here' }),
                   new RegExp(`\\(${file.replace('.', '\\.')}\\) is missing from the website \\(error 404\\)`)]);
    failures.push([file, 'a cut connection', (route) => route.abort('connectionreset'), /connection was lost/]);
  }
  for (const file of [packs[0], packs[packs.length - 1]])
    failures.push([file, 'half of it', truncated(file), new RegExp(`\\(${file.replace('.', '\\.')}\\) arrived damaged or incomplete`)]);
  // A list without packs, as a build before them wrote it.
  const { packs: _, ...unpacked } = JSON.parse(fs.readFileSync(path.join(web, 'files.json')));
  failures.push(['files.json', 'one without packs', (route) => route.fulfill({ status: 200, body: JSON.stringify(unpacked) }),
                 /\(files\.json\) arrived damaged or incomplete/]);
  failures.push(['hotdog.wasm', 'another build\'s', (route) => route.fulfill({ status: 200, body: Buffer.alloc(fs.statSync(path.join(web, 'hotdog.wasm')).size) }),
                 /\(hotdog\.wasm\) arrived damaged or incomplete/]);
  // A connection that drops half-way through a file, as a phone's does.
  const dropping = http.createServer((req, res) => {
    const body = fs.readFileSync(path.join(web, new URL(req.url, 'http://x').pathname));
    res.writeHead(200, { 'Content-Length': body.length });
    res.write(body.subarray(0, body.length >> 1), () => res.socket.destroy());
  });
  await new Promise((r) => dropping.listen(0, '127.0.0.1', r));
  for (const file of ['hotdog.js', 'hotdog.wasm', ...packs]) {
    failures.push([file, 'a connection dropped half-way',
                   (route) => route.continue({ url: `http://127.0.0.1:${dropping.address().port}/${file}` }), /connection was lost/]);
  }
  await withBrowser(async (browser, url) => {
    for (const [file, how, answer, said] of failures) {
      const what = `${file} as ${how}`;
      let failing = true;
      const { page, problems } = await openPage(browser, url, '', {
        ready: false, serviceWorkers: 'block',
        route: (p) => p.route((u) => new URL(u).pathname === '/' + file, (route) => (failing ? answer(route) : route.continue())),
      });
      await page.waitForSelector('#retry:visible', { timeout: 20000 });
      const text = await page.textContent('#status');
      if (!said.test(text)) throw new Error(`${what}: the page said "${text}"`);
      failing = false;
      await page.click('#retry');
      await page.evaluate(() => Promise.all([window.hotdog.ready, window.hotdog.firstFrame]));
      // Every pack there, the panel makes way for the game.
      await page.waitForSelector('#loading', { state: 'hidden', timeout: 20000 });
      const told = await page.evaluate(() => window.hotdog.troubles);
      if (JSON.stringify(told) !== JSON.stringify([text])) throw new Error(`${what}: the page told ${JSON.stringify(told)}`);
      if (problems.length) throw new Error(`${what}: errors in the page: ${problems.join('; ')}`);
      console.log(`${what}: "${text}"; trying again started the game`);
      await page.context().close();
    }
  });
  dropping.close();
}

// The packs after the first held back on the way: the loading screen plays on past its
// 3.1 s until the title's pack comes, and the level selection waits behind the loading
// screen until the last one does; then the title and level 1 play as ever, no asset amiss.
async function lateCase() {
  const held = {};  // pack -> lets it through
  const hold = (p) => p.route((u) => /^\/packs\/(title|kitchen)\.data$/.test(new URL(u).pathname),
                              (route) => { held[path.basename(new URL(route.request().url()).pathname, '.data')] = () => route.continue(); });
  await withPage('?trace&fixed-step', async (page) => {
    const scenes = (evs) => evs.filter((e) => e.ev === 'scene').map((e) => e.name);
    const waiting = await until(page, '6 s of the loading screen', (evs, t) => t > 6 && evs);
    if (scenes(waiting).join() !== 'LoadingScreen' || !held.title) throw new Error(`with the title's pack held: ${scenes(waiting)}`);
    held.title();
    const title = await until(page, 'the title once its pack came', (evs) => evs.find((e) => e.name === 'MainScreen'));
    await until(page, 'the title with its play button risen', (evs, t) => t > title.t + 8.4);
    const screen = await touchScreen(page);
    await screen.tap(514, 213);
    const loading = await until(page, 'the loading screen before the levels', (evs) => evs.filter((e) => e.name === 'LoadingScreen')[1]);
    const behind = await until(page, '6 s of it', (evs, t) => t > loading.t + 6 && evs);
    if (scenes(behind).includes('LevelScreen') || !held.kitchen) throw new Error(`with the last pack held: ${scenes(behind)}`);
    await page.waitForSelector('#overlay', { state: 'hidden', timeout: 10000 });  // the interstitial, over the wait
    held.kitchen();
    const levels = await until(page, 'the level selection once the last pack came', (evs) => evs.find((e) => e.name === 'LevelScreen'));
    await until(page, 'the level selection to settle', (evs, t) => t > levels.t + 4.5);
    await screen.tap(582, 382);
    await until(page, 'level 1\'s first station', (evs) => evs.find((e) => e.ev === 'label' && e.text === 'Add Flour'));
    const amiss = (await page.evaluate(() => window.hotdog.errors)).filter((e) => /cannot/.test(e));
    if (amiss.length) throw new Error(`assets amiss: ${amiss.join('; ')}`);
    console.log(`the title waited ${(title.t - 3.1).toFixed(1)} s for its pack, the level selection ${(levels.t - loading.t - 3.1).toFixed(1)} s; level 1 played`);
  }, { route: hold });
}

// Storage entries the game did not write are set aside, never fatal; scripts that are not
// scripts are refused as the runner refuses them, and the game being played plays on.
async function oddInputCase() {
  const odd = ['hotdog-kitchen:/data/sub/x.json', 'hotdog-kitchen:/data/', 'hotdog-kitchen:/data/..'];
  const storage = Object.fromEntries(odd.map((k) => [k, '{"VedioAd1": 1}']));
  await withPage('', async (page) => {
    await page.evaluate(() => window.hotdog.firstFrame);
    const errors = await page.evaluate(() => window.hotdog.errors);
    for (const key of odd) {
      if (!errors.some((e) => e.includes('set aside') && e.includes(`"${key}"`))) throw new Error(`nothing said of ${key}: ${JSON.stringify(errors)}`);
      if (await page.evaluate((k) => localStorage.getItem(k), key) === null) throw new Error(`${key} was lost`);
    }
    const refusals = [
      ['a number', () => window.hotdog.runScenario(42), 'not number'],
      ['nothing', () => window.hotdog.runScenario(), 'not undefined'],
      ['a NUL byte', () => window.hotdog.runScenario('wait 1\ntap 1\u00002\n'), 'line 2'],
      ['a malformed line', () => window.hotdog.runScenario('jump 1 2\n'), 'line 1'],
    ];
    for (const [what, call, says] of refusals) {
      const before = await page.evaluate(() => window.hotdog.sessionClock());
      const r = await page.evaluate(call);
      if (r.status !== 2 || r.trace !== '' || !r.errors.some((e) => e.includes(says)))
        throw new Error(`${what}: status ${r.status}, ${JSON.stringify(r.errors)}`);
      await page.waitForFunction((t) => window.hotdog.sessionClock() > t + 0.2, before, { timeout: 10000 });
    }
    console.log('odd storage entries set aside and kept; refused scripts left the game playing');
  }, { storage });
}

// Waits for the service worker to control the page, with the build's files cached.
async function offlineCopy(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
    return caches.keys();
  });
}

// The page as an installable app: the browser reads its manifest with no complaint, the
// icons are there at their sizes, and the service worker takes the page over; then,
// with no network at all, a reload plays level 1's first station.
async function installCase() {
  await withBrowser(async (browser, url) => {
    const { page, problems } = await openPage(browser, url, '?trace&fixed-step');
    const cdp = await page.context().newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    if (manifest.errors.length) throw new Error(`the manifest: ${JSON.stringify(manifest.errors)}`);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    const icons = await page.evaluate(async (list) => Promise.all(list.map(async (icon) => {
      const bmp = await createImageBitmap(await (await fetch(icon.src)).blob());
      return `${bmp.width}x${bmp.height}` === icon.sizes;
    })), JSON.parse(manifest.data).icons);
    if (icons.includes(false)) throw new Error('an icon is not the size the manifest gives');
    const keys = await offlineCopy(page);
    const build = await page.evaluate(() => window.hotdog.build);
    if (JSON.stringify(keys) !== JSON.stringify(['hotdog-kitchen-' + build])) throw new Error(`caches: ${keys}`);
    console.log(`manifest read with no errors (installability: ${JSON.stringify(installabilityErrors)}); build ${build} kept offline`);

    await page.context().setOffline(true);
    await page.reload();
    await page.evaluate(() => window.hotdog.ready);
    const screen = await touchScreen(page);
    await playToLevelOne(page, screen);
    await until(page, 'the first station\'s hint', (evs) => evs.find((e) => e.ev === 'label' && e.text === 'Add Flour'));
    if (problems.length) throw new Error('errors in the page: ' + problems.join('; '));
    console.log('with the network off, the reloaded page played level 1\'s first station');
  });
}

// Sealing the same folder again is the same build. A new build served where the old one
// was: the next visit finds the new service worker, which keeps the new build whole (what
// it shares with the old taken from the old's cache) and drops the old; the visit after
// runs the new build.
async function updateCase() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hdk-web-'));
  fs.cpSync(env('HDK_WEB'), dir, { recursive: true });
  await withBrowser(async (browser, url, server) => {
    const { page, problems } = await openPage(browser, url, '');
    await offlineCopy(page);
    const old = await page.evaluate(() => window.hotdog.build);
    const seal = () => /build (\w+)/.exec(execFileSync('/usr/bin/python3', [path.join(__dirname, '../../tools/web_package.py'), dir,
                                                      '--sw', path.join(__dirname, '../../platform/web/sw.js')], { encoding: 'utf8' }))[1];
    if (seal() !== old) throw new Error(`the same files sealed again as a new build, not ${old}`);
    fs.appendFileSync(path.join(dir, 'page.css'), '/* the next build */\n');
    const next = seal();
    const asked = new Set();
    server.on('request', (req) => asked.add(decodeURIComponent(new URL(req.url, url).pathname.slice(1))));
    await page.reload();  // the new worker installs and takes over (the page may start again)
    const end = Date.now() + 30000;
    for (let keys; JSON.stringify(keys) !== JSON.stringify(['hotdog-kitchen-' + next]);) {
      if (Date.now() > end) throw new Error(`the new build was not kept: caches ${keys}`);
      await page.waitForTimeout(100);
      keys = await page.evaluate(() => caches.keys()).catch(() => null);  // null while it starts again
    }
    await page.reload();
    await page.waitForFunction((v) => window.hotdog.build === v, next, { timeout: 30000 });
    await page.evaluate(() => Promise.all([window.hotdog.ready, window.hotdog.firstFrame]));
    const css = await page.evaluate(async () => (await fetch('page.css')).text());
    if (await page.evaluate(() => window.hotdog.build) !== next || !css.endsWith('/* the next build */\n'))
      throw new Error('the new build did not replace the old one');
    const keys = await page.evaluate(() => caches.keys());
    if (JSON.stringify(keys) !== JSON.stringify(['hotdog-kitchen-' + next])) throw new Error(`caches: ${keys}`);
    // What the two builds share came from the old one's cache: only the changed file was sent again.
    const shared = ['hotdog.wasm', 'hotdog.js', ...JSON.parse(fs.readFileSync(path.join(dir, 'packs.json'))).map((p) => p.file)]
      .filter((f) => asked.has(f));
    if (!asked.has('page.css') || shared.length) throw new Error(`the new build fetched ${[...asked].sort().join(', ')}`);
    if (problems.length) throw new Error('errors in the page: ' + problems.join('; '));
    console.log(`build ${old} replaced by ${next}, its cache dropped`);
  }, dir);
}

// A phone (3 device pixels per CSS pixel): held upright it shows the turn hint, the game
// standing still behind it; turned, the game, drawn at the phone's density; the corner button makes it full screen; and the
// touches play to level 1's first station.
async function phoneCase() {
  const upright = { width: 390, height: 844 }, turned = { width: 844, height: 390 };
  await withPage('?trace&fixed-step', async (page) => {
    const shown = (selector) => page.$eval(selector, (e) => getComputedStyle(e).display !== 'none' &&
                                                            getComputedStyle(e).visibility !== 'hidden');
    if (!await shown('#turn') || await shown('#stage')) throw new Error('held upright, the page shows no turn hint');
    await page.screenshot({ path: path.join(out, 'phone-upright.png') });
    // Under the hint the game stands still and silent: 5 s on, it is still on the loading screen.
    const engine = (evs) => evs.filter((e) => e.ev === 'engine').map((e) => e.what).join(', ');
    const still = await until(page, '5 s under the turn hint', (evs, t) => t > 5 && evs);
    if (engine(still) !== 'pause' || !still.some((e) => e.ev === 'music-pause') || still.some((e) => e.name === 'MainScreen'))
      throw new Error(`under the turn hint the game went on: engine ${engine(still)}; ` +
                      still.slice(-6).map((e) => JSON.stringify(e)).join(' '));
    await page.setViewportSize(turned);
    if (await shown('#turn') || !await shown('#stage')) throw new Error('turned, the page still shows the hint');
    await until(page, 'the game to go on once turned', (evs) => engine(evs) === 'pause, resume');
    const buffer = () => {
      const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
      const b = { w: c.width, h: c.height, cssW: r.width, cssH: r.height };
      return Math.abs(b.w - b.cssW * 3) <= 2 && Math.abs(b.h - b.cssH * 3) <= 2 ? b : null;
    };
    // The page sizes the buffer on its resize event.
    const b = await (await page.waitForFunction(buffer, null, { timeout: 5000 }).catch(async () => {
      const c = await page.$eval('#canvas', (e) => `${e.width}x${e.height} for ${e.getBoundingClientRect().width} CSS pixels`);
      throw new Error(`the drawing buffer is ${c} wide at 3 device pixels each`);
    })).jsonValue();
    console.log(`drawing buffer ${b.w}x${b.h} for a ${b.cssW.toFixed(1)}x${b.cssH.toFixed(1)} canvas at 3 device pixels per CSS pixel`);
    await page.screenshot({ path: path.join(out, 'phone-turned.png') });
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
    await page.waitForSelector('#fullscreen', { state: 'hidden', timeout: 5000 });  // no need for it now
    const screen = await touchScreen(page);
    await playToLevelOne(page, screen, 'phone-fullscreen-title.png');
    const hint = await until(page, 'the first station\'s hint', (evs) => evs.find((e) => e.ev === 'label' && e.text === 'Add Flour'));
    await until(page, 'the station to settle', (evs, t) => t > hint.t + 1.5);
    await page.screenshot({ path: path.join(out, 'phone-station.png') });
  }, { viewport: upright, deviceScaleFactor: 3, isMobile: true });
}

const [what, name, dir] = process.argv.slice(2);
const rest = process.argv.slice(4);
const cases = { scenario: () => scenario(name, dir), 'scenario-lost': () => scenarioLost(name, [dir, ...rest]),
                'in-a-row': () => scenariosInARow([name, dir, ...rest]), touch: touchCase,
                video: () => videoCase(name === 'fails'), lifecycle: lifecycleCase, context: contextCase, tabs: tabsCase,
                settings: settingsCase, loading: loadingCase, late: lateCase, odd: oddInputCase, install: installCase, update: updateCase,
                phone: phoneCase };
if (!cases[what]) {
  console.error('usage: node page_test.js scenario NAME [DIR] | scenario-lost NAME LINE:SECONDS... | in-a-row NAME... |\n' +
                '       touch | video [fails] | lifecycle | context | tabs | settings | loading | late | odd | install | update | phone');
  process.exit(2);
}
cases[what]().catch((e) => {
  console.error(`FAILED: ${e.stack || e}`);
  process.exit(1);
});
