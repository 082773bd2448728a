// The site without a network: this worker keeps every file of the site in a cache of its own
// build, filled when it installs (on the first visit), and answers from it first. A new build
// has a new cache name (the hash of its files), so it is a new worker, which fills its own
// cache and drops the old ones.
'use strict';

const cacheName = 'korvath-@KORVATH_SITE_HASH@';
const files = [@KORVATH_SITE_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Past the HTTP cache, which may still hold the files of the build before.
    await cache.addAll(files.map((f) => new Request(f, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('korvath-') && name !== cacheName) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // The folder's address is its index page; the settings in a page's query are the page's.
  const key = url.pathname.endsWith('/') ? new URL('index.html', url) : url;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    return (await cache.match(key.href, { ignoreSearch: true })) || fetch(request);
  })());
});
