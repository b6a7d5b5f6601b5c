// Frames a second and main-thread work per frame of the page in headless Chromium
// (SwiftShader), on the idle title and on level 1's first station, each over SECONDS (5):
// the frames counted by requestAnimationFrame, the main thread's busy time from
// Chromium's own counters (Performance.getMetrics: TaskDuration).
//   node bench/web/frames.js WEB_DIR      (NODE_PATH as for bench/web/load.js)
'use strict';
const { chromium } = require('playwright-core');
const fs = require('fs');
const path = require('path');
const { serve } = require(path.join(__dirname, '../../tools/web_serve.js'));

const dir = process.argv[2];
const seconds = Number(process.env.SECONDS_EACH || 5);
if (!dir) { console.error('usage: node bench/web/frames.js WEB_DIR'); process.exit(2); }
const chromiumPath = () => (process.env.PATH || '').split(':').map((d) => path.join(d, 'chromium')).find(fs.existsSync);

async function main() {
  const { server, url } = await serve(dir);
  const browser = await chromium.launch({ executablePath: chromiumPath(),
                                          args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] });
  try {
    const context = await browser.newContext({ viewport: { width: 1136, height: 640 }, hasTouch: true });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    await page.goto(url + 'index.html?trace');
    await page.evaluate(() => window.hotdog.firstFrame);
    const seen = (what) => page.waitForFunction((w) => window.hotdog.sessionTrace().includes(w), what, { timeout: 120000 });
    const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const measure = async (where) => {
      const t0 = await busy();
      const frames = await page.evaluate((s) => new Promise((resolve) => {
        let n = 0;
        const end = performance.now() + s * 1000;
        const step = () => { ++n; if (performance.now() < end) requestAnimationFrame(step); else resolve(n); };
        requestAnimationFrame(step);
      }), seconds);
      const ms = (await busy() - t0) * 1000;
      console.log(`${where.padEnd(8)} ${(frames / seconds).toFixed(1)} frames/s, main thread ${(ms / frames).toFixed(2)} ms per frame`);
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
  } finally {
    await browser.close();
    server.close();
  }
}
main().catch((e) => { console.error(e); process.exit(1); });
