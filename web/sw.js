// The offline copy of one build of the game: every file of the build is cached when the worker is installed,
// and served from that cache first. The cache's name carries the build's version (made from the files'
// contents), so a new build installs a cache of its own beside the old one.
//
// A page never mixes two builds: the game's files are asked for under "?v=" and their build's version, and
// only that build's cache answers them. A page of an older build that is still loading when a newer worker
// takes over gets its files from its own build's cache, which is kept until no page is loading from it;
// once that cache is gone, the worker answers the old build's files with "410 Gone" (never with the newer
// build's files from the network), and the page reloads as the newer build's page.
'use strict';
const VERSION = '@TOVRIN_VERSION@';
const FILES = @TOVRIN_FILES@;
const CACHE = 'tovrin-' + VERSION;
// How long a page has to say which build it is loading before its answer is taken as "none", in ms.
const ASK_MS = 1000;

self.addEventListener('install', (event) => {
  // Every file or none: a build whose files cannot all be fetched is not installed.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
  // Not waited for: the pages' requests wait while the worker activates, and an answer can take a while.
  letGo();
});

// A page that has all its files tells so: the caches no page loads from any more can go.
self.addEventListener('message', (event) => {
  if (event.data === 'tovrin-loaded') event.waitUntil(letGo());
});

// Removes the caches of other builds that no open page is still loading its files from.
async function letGo() {
  const others = (await caches.keys()).filter((n) => n.startsWith('tovrin-') && n !== CACHE);
  if (!others.length) return;
  const pages = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  const inUse = new Set(await Promise.all(pages.map(loadingFrom)));
  await Promise.all(others.filter((n) => !inUse.has(n)).map((n) => caches.delete(n)));
}

// The cache a page still loads its files from ('' when it has them all, or when it does not answer in time).
function loadingFrom(page) {
  return new Promise((answer) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = (e) => answer(typeof e.data === 'string' ? e.data : '');
    setTimeout(() => answer(''), ASK_MS);
    page.postMessage('tovrin-loading?', [channel.port2]);
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length) + url.search;
  if (name === '') name = 'index.html';
  // A file of one build: from that build's cache only.
  const built = /^tovrin\.(js|wasm|data)\?v=([0-9a-f]*)$/.exec(name);
  if (built) {
    const version = built[2];
    event.respondWith(caches.match(name, { cacheName: 'tovrin-' + version }).then((hit) => {
      if (hit) return hit;
      if (version === VERSION) return fetch(request);
      return new Response('This file belongs to a build that is no longer here.',
        { status: 410, statusText: 'Gone', headers: { 'Content-Type': 'text/plain' } });
    }));
    return;
  }
  if (!FILES.includes(name)) return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(name).then((hit) => hit || fetch(request))));
});
