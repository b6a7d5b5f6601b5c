// Serves a folder on the loopback address only (the browser page: tools/web.sh, and the
// page's tests). `node tools/web_serve.js DIR [PORT]` prints the address.
//
// Each file goes with a validator (its ETag, from its size and time), so that a browser
// that has it already gets a 304 and nothing else; where the build left a gzipped copy
// beside it (NAME.gz, tools/web_package.py) and the browser takes gzip, that copy is sent.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
                '.json': 'application/json', '.webmanifest': 'application/manifest+json' };

// Resolves with {server, url}.
function serve(dir, port = 0) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root + path.sep)) { res.writeHead(403).end(); return; }
    const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '') && fs.existsSync(file + '.gz');
    const sent = gzip ? file + '.gz' : file;
    fs.stat(sent, (err, st) => {
      if (err || !st.isFile()) { res.writeHead(404).end(); return; }
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                        'Cache-Control': 'no-cache', 'Vary': 'Accept-Encoding',
                        'ETag': `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}${gzip ? '-gz' : ''}"` };
      if (req.headers['if-none-match'] === headers.ETag) { res.writeHead(304, headers).end(); return; }
      if (gzip) headers['Content-Encoding'] = 'gzip';
      headers['Content-Length'] = st.size;
      res.writeHead(200, headers);
      if (req.method === 'HEAD') { res.end(); return; }
      fs.createReadStream(sent).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(port, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

module.exports = { serve };

if (require.main === module) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) { console.error('usage: node tools/web_serve.js DIR [PORT]'); process.exit(2); }
  serve(dir, Number(port || 0)).then(({ url }) => console.log(`Hot Dog Kitchen: ${url}  (Ctrl+C stops)`),
    (e) => { console.error(`web_serve: ${e.message}`); process.exit(1); });
}
