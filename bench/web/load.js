// How fast the page comes up on a slow link: headless Chromium throttled to 9 Mbit/s down
// and 40 ms latency, each load from an empty cache, the median of RUNS (5) loads; then the
// bytes of a cold load (until the title, and in all once every pack is there) and of a warm
// reload after a whole visit (with and without the service worker).
//   node bench/web/load.js WEB_DIR [MODE]
// MODE: "bundled" (tools/web_serve.js: precompressed files, validators; the default) or
// "static" (gzip on the fly, as static hosts send). NODE_PATH must find playwright-core
// (build-web/tests/web/node/node_modules); Chromium comes from PATH.
'use strict';
const { chromium } = require('playwright-core');
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { serve } = require(path.join(__dirname, '../../tools/web_serve.js'));

const [dir, mode = 'bundled'] = process.argv.slice(2);
const runs = Number(process.env.RUNS || 5);
if (!dir) { console.error('usage: node bench/web/load.js WEB_DIR [bundled|static]'); process.exit(2); }

// What a plain static host does: every file with gzip on the fly where it pays, no .gz.
function staticHost(root) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404).end(); return; }
      const squeeze = !/\.(png|mp3)$/.test(file) && /gzip/.test(req.headers['accept-encoding'] || '');
      const type = { '.js': 'text/javascript', '.wasm': 'application/wasm', '.html': 'text/html' }[path.extname(file)];
      res.writeHead(200, { ...(type ? { 'Content-Type': type } : {}), ...(squeeze ? { 'Content-Encoding': 'gzip' } : {}) });
      res.end(squeeze ? zlib.gzipSync(body, { level: 6 }) : body);
    });
  });
  return new Promise((r) => server.listen(0, '127.0.0.1', () => r({ server, url: `http://127.0.0.1:${server.address().port}/` })));
}

const chromiumPath = () => (process.env.PATH || '').split(':').map((d) => path.join(d, 'chromium')).find(fs.existsSync);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  const { server, url } = mode === 'static' ? await staticHost(path.resolve(dir)) : await serve(dir);
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] });
  const first = [], title = [], cold = [], whole = [];
  let warm = null, warmNoWorker = null;
  try {
    for (let i = 0; i < runs; ++i) {
      for (const serviceWorkers of i === 0 ? ['allow', 'block'] : ['allow']) {
        const context = await browser.newContext({ viewport: { width: 1136, height: 640 }, serviceWorkers });
        const page = await context.newPage();
        const cdp = await context.newCDPSession(page);
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions',
                       { offline: false, latency: 40, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8 });
        let bytes = 0, inFlight = 0;
        cdp.on('Network.requestWillBeSent', () => { ++inFlight; });
        cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; --inFlight; });
        cdp.on('Network.loadingFailed', () => { --inFlight; });
        // The throttled link tells of a download's end a little after the page has it all.
        const settled = async () => { while (inFlight > 0) await page.waitForTimeout(50); };
        await page.goto(url + 'index.html?trace');
        const ff = await page.evaluate(() => window.hotdog.firstFrame);
        await page.waitForFunction(() => window.hotdog.sessionTrace().includes('"MainScreen"'), null, { polling: 20, timeout: 120000 });
        const t = await page.evaluate(() => performance.now());
        const atTitle = bytes;
        await page.evaluate(() => window.hotdog.assets);
        await settled();
        if (serviceWorkers === 'allow') { first.push(ff); title.push(t); cold.push(atTitle); whole.push(bytes); }
        if (i === 0) {
          if (serviceWorkers === 'allow') await page.evaluate(() => navigator.serviceWorker.ready);
          bytes = 0;
          await page.reload();
          await page.evaluate(() => Promise.all([window.hotdog.firstFrame, window.hotdog.assets]));
          await settled();
          if (serviceWorkers === 'allow') warm = bytes; else warmNoWorker = bytes;
        }
        await context.close();
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  const ms = (xs) => `${median(xs).toFixed(0)} ms (${xs.map((x) => x.toFixed(0)).join(' ')})`;
  console.log(`${dir} (${mode}), 9 Mbit/s and 40 ms, median of ${runs} cold loads:`);
  console.log(`  first frame  ${ms(first)}`);
  console.log(`  title        ${ms(title)}`);
  console.log(`  bytes cold   ${median(cold)} until the title, ${median(whole)} in all; warm reload ${warm} (service worker), ${warmNoWorker} (HTTP cache only)`);
}
main().catch((e) => { console.error(e); process.exit(1); });
