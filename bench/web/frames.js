// Frames a second and main-thread work per frame of the page in headless Chromium
// (SwiftShader), on the idle title and on level 1's first station, at each device pixel
// ratio of DPRS ("1 2"), each over SECONDS_EACH (5) seconds; beside them, from the same run,
// the native figures of bench_screens when its path is given, and the ratio. Several builds
// are measured one after the other in the one run, so that they can be compared.
//   node bench/web/frames.js [--native BENCH_SCREENS] WEB_DIR...   (NODE_PATH as for bench/web/load.js)
//
// Main-thread work is CPU time, as bench_screens's "cpu ms" is (CLOCK_THREAD_CPUTIME_ID
// around the game's frame: update, drawing and the GL driver's share on that thread, no
// wait for the GPU): "cpu" is the page's main thread's CPU time (Chromium's ThreadTime,
// Performance.getMetrics) over all it does, "wall" its tasks' wall time (TaskDuration),
// which grows with the machine's load where CPU time does not. Then, over a second stretch
// with Chromium's trace on (which adds its own cost to every task it records), the thread
// time of the tasks on the page's main thread, split into
//   callback  the requestAnimationFrame callback (the game's frame in WebAssembly, and the
//             WebGL calls it makes, GL flushes included)
//   commit    the rest of the browser's frame on that thread: style, layout, paint and the
//             commit of the layers (the canvas's new picture among them) to the compositor
//   flush     of all that, the GL command buffer's flushes to the GPU process
//   other     every other task (the compositor's answers, timers, input, garbage collection)
'use strict';
const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { serve } = require(path.join(__dirname, '../../tools/web_serve.js'));

const args = process.argv.slice(2);
const native = args[0] === '--native' ? args.splice(0, 2)[1] : null;
const dirs = args;
const seconds = Number(process.env.SECONDS_EACH || 5);
const ratios = (process.env.DPRS || '1 2').split(/\s+/).filter(Boolean).map(Number);
if (!dirs.length || dirs.some((d) => d.startsWith('--')) || native === undefined) {
  console.error('usage: node bench/web/frames.js [--native BENCH_SCREENS] WEB_DIR...');
  process.exit(2);
}
const chromiumPath = () => (process.env.PATH || '').split(':').map((d) => path.join(d, 'chromium')).find(fs.existsSync);
const CATEGORIES = ['disabled-by-default-devtools.timeline', 'devtools.timeline', 'cc', 'gpu'];

// The split of a trace's main-thread CPU time, in ms per frame.
function split(buffer, frames) {
  const events = JSON.parse(buffer.toString()).traceEvents;
  const mains = events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain');
  const count = (m) => events.filter((e) => e.pid === m.pid && e.tid === m.tid).length;
  const main = mains.sort((a, b) => count(b) - count(a))[0];
  const spans = events.filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === 'X' && e.dur !== undefined)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const sum = { total: 0, frame: 0, callback: 0, flush: 0 };
  let end = -Infinity, flushEnd = -Infinity;  // of the latest top-level task, of the latest flush counted
  for (const e of spans) {
    const cpu = (e.tdur === undefined ? e.dur : e.tdur) / 1000;
    if (e.ts >= end) { sum.total += cpu; end = e.ts + e.dur; }
    if (e.name === 'ProxyMain::BeginMainFrame') sum.frame += cpu;
    else if (e.name === 'FireAnimationFrame') sum.callback += cpu;
    else if (e.name === 'CommandBufferProxyImpl::Flush' && e.ts >= flushEnd) { sum.flush += cpu; flushEnd = e.ts + e.dur; }
  }
  const per = (ms) => ms / frames;
  return { total: per(sum.total), callback: per(sum.callback), commit: per(sum.frame - sum.callback),
           flush: per(sum.flush), other: per(sum.total - sum.frame) };
}

// bench_screens's cpu ms of the title and of level 1's first station.
function nativeFigures() {
  if (!native) return null;
  const out = execFileSync(native, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'],
                                     env: { ...process.env, LIBGL_ALWAYS_SOFTWARE: '1', mesa_glthread: 'false' } });
  const cpu = (name) => Number(out.split('\n').find((l) => l.startsWith(name + ' ')).slice(name.length).trim().split(/\s+/)[0]);
  return { title: cpu('MainScreen'), station: cpu('JScreen1 (level 1)') };
}

// One page at `dpr`: the title once its entrance has played out, then level 1's first station.
async function visit(browser, url, dpr, row) {
  const context = await browser.newContext({ viewport: { width: 1136, height: 640 }, deviceScaleFactor: dpr, hasTouch: true });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(url + 'index.html?trace');
  await page.evaluate(() => window.hotdog.firstFrame);
  const seen = (what) => page.waitForFunction((w) => window.hotdog.sessionTrace().includes(w), what, { timeout: 120000 });
  const metrics = async () => {
    const m = (await cdp.send('Performance.getMetrics')).metrics;
    return { cpu: m.find((x) => x.name === 'ThreadTime').value, wall: m.find((x) => x.name === 'TaskDuration').value };
  };
  const frames = () => page.evaluate((s) => new Promise((resolve) => {
    let n = 0;
    const end = performance.now() + s * 1000;
    const step = () => { ++n; if (performance.now() < end) requestAnimationFrame(step); else resolve(n); };
    requestAnimationFrame(step);
  }), seconds);
  const measure = async (where) => {
    const t0 = await metrics();
    const untraced = await frames();
    const t1 = await metrics();
    const per = (s) => s * 1000 / untraced;
    await browser.startTracing(page, { categories: CATEGORIES });
    const traced = await frames();
    row({ where, dpr, fps: untraced / seconds, cpu: per(t1.cpu - t0.cpu), wall: per(t1.wall - t0.wall),
          traced: split(await browser.stopTracing(), traced),
          width: await page.evaluate(() => document.getElementById('canvas').width) });
  };
  await seen('"MainScreen"');
  await page.waitForTimeout(12000);  // the title's entrance played out
  await measure('title');
  const tap = (x, y) => page.touchscreen.tap(x, 640 - y);  // the canvas fills the window: design points
  await tap(514, 213);
  await seen('"LevelScreen"');
  await page.waitForSelector('#overlay', { state: 'hidden', timeout: 20000 });
  await page.waitForTimeout(5000);
  await tap(582, 382);
  await seen('"Add Flour"');
  await page.waitForTimeout(2000);
  await measure('station');
  await context.close();
}

async function main() {
  const nat = nativeFigures();
  const browser = await chromium.launch({ executablePath: chromiumPath(),
                                          args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] });
  const f = (x) => x.toFixed(2).padStart(6);
  console.log('main thread, ms per frame; cpu: its CPU time, wall: its tasks\' wall time' +
              (nat ? '; native: bench_screens cpu ms, same run; ratio: cpu / native' : ''));
  console.log(`${''.padEnd(43 + (nat ? 13 : 0))} | traced, thread time`);
  console.log(`where    dpr canvas  frames/s    cpu   wall${nat ? ' native ratio' : ''} |  total callback commit  flush  other`);
  try {
    for (const dir of dirs) {
      const { server, url } = await serve(dir);
      console.log(`-- ${dir}`);
      try {
        for (const dpr of ratios) {
          await visit(browser, url, dpr, (r) => {
            const n = nat && nat[r.where], s = r.traced;
            console.log(`${r.where.padEnd(8)} ${String(r.dpr).padStart(3)} ${String(r.width).padStart(6)} ` +
                        `${r.fps.toFixed(1).padStart(9)} ${f(r.cpu)} ${f(r.wall)}` +
                        (n ? ` ${f(n)} ${(r.cpu / n).toFixed(1).padStart(5)}` : '') +
                        ` | ${f(s.total)}   ${f(s.callback)} ${f(s.commit)} ${f(s.flush)} ${f(s.other)}`);
          });
        }
      } finally {
        server.close();
      }
    }
  } finally {
    await browser.close();
  }
}
main().catch((e) => { console.error(e); process.exit(1); });
