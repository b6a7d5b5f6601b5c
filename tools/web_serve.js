// Serves a folder on the loopback address only (the browser page: tools/web.sh, and the
// page's tests). `node tools/web_serve.js DIR [PORT]` prints the address.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png' };

// Resolves with {server, url}.
function serve(dir, port = 0) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root + path.sep)) { res.writeHead(403).end(); return; }
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404).end(); return; }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                           'Cache-Control': 'no-cache' });
      res.end(body);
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
