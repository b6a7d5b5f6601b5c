// The page's service worker: it keeps every file of one build (self.HDK_BUILD, written in
// front of this file by tools/web_package.py) in a cache named after the build, and answers
// the page from it, so that after one visit the game loads and plays with no network. A new
// build is a new worker (its list differs): it fetches the whole new build, takes over,
// and drops the old build.
'use strict';
const build = self.HDK_BUILD;
const cacheName = 'hotdog-kitchen-' + build.version;
const scope = new URL(self.registration.scope);

// The path of a request within the page's folder ('' for the folder itself), or null.
function pageFile(url) {
  const u = new URL(url);
  if (u.origin !== scope.origin || !u.pathname.startsWith(scope.pathname)) return null;
  return u.pathname.substring(scope.pathname.length);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Each file checked against the build's hash: a file of another build is refused.
    await Promise.all(Object.entries(build.files).map(async ([name, f]) => {
      const response = await fetch(new Request(name, { cache: 'no-cache', integrity: 'sha256-' + f.sha256 }));
      if (!response.ok) throw new Error(`${name}: ${response.status}`);
      await cache.put(name, response);
    }));
    // The list the page reads is this worker's own.
    await cache.put('files.json', new Response(JSON.stringify(build), { headers: { 'Content-Type': 'application/json' } }));
    // Kept whole, the new build takes over at once: a page still loading the old one starts
    // again on it (page.js), one already playing has all it needs in memory.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('hotdog-kitchen-') && name !== cacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  let name = pageFile(event.request.url);
  if (name === null) return;
  if (name === '') name = 'index.html';
  if (!build.files[name] && name !== 'files.json') return;
  // Left to the network: the browser's own fetches (the tab's icon, the manifest) may hold
  // a response open, and an open response keeps the old worker from giving way to a new
  // build; the page itself never waits on them.
  if (name.startsWith('icons/') || name === 'manifest.webmanifest') return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    return (await cache.match(name)) || fetch(event.request);
  })());
});
