// The offline copy of one build of the game: every file of the build is cached when the worker is installed,
// and served from that cache first. The cache's name carries the build's version (made from the files'
// contents), so a new build installs a cache of its own beside the old one; once it takes over, the old
// caches are removed. A page that finds itself under a worker of another build than its own reloads before
// it loads the game's files. (A worker that takes over while a page is loading them can still hand that page
// files of the new build.)
'use strict';
const VERSION = '@TOVRIN_VERSION@';
const FILES = @TOVRIN_FILES@;
const CACHE = 'tovrin-' + VERSION;

self.addEventListener('install', (event) => {
  // Every file or none: a build whose files cannot all be fetched is not installed.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) =>
    Promise.all(names.filter((n) => n.startsWith('tovrin-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  let name = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  if (name === '') name = 'index.html';
  // The page asks which build this worker serves before it loads the game's files.
  if (name === 'build-version') {
    event.respondWith(new Response(VERSION, { headers: { 'Content-Type': 'text/plain', 'Cache-Control': 'no-store' } }));
    return;
  }
  if (!FILES.includes(name)) return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(name).then((hit) => hit || fetch(request))));
});
