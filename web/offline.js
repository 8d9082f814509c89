// The page works offline: its service worker (service-worker.js) keeps every
// file of the page, the engine too, and answers from that copy first.
export const offlineReady = 'serviceWorker' in navigator
  ? navigator.serviceWorker.register(new URL('./service-worker.js', import.meta.url),
                                     { scope: './', type: 'classic' })
    .then(() => navigator.serviceWorker.ready)
    .then(() => { document.documentElement.dataset.offline = 'ready'; })
    .catch((error) => {
      document.documentElement.dataset.offline = 'failed';
      console.warn(`The page cannot be kept for offline use: ${error.message}`);
    })
  : Promise.resolve();
