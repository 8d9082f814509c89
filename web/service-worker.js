// The page's service worker: at installation it keeps every file of the page
// in a cache named after the build of those files, and answers the page's
// requests from it first, so that the page opens and converts offline. Older
// caches of the page are dropped once this one is active.
const cacheName = 'pelmaro-@PAGE_CACHE_VERSION@';
const pageFiles = [@PAGE_FILE_LIST@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(pageFiles.map((file) => new URL(file, self.registration.scope))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith('pelmaro-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin)
    return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
