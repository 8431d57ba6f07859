// Offline use on the hosted site, which is served over https and has the
// worker script. The desktop program (its own scheme) and the loopback test
// server have none, so they do not ask for it.
function register() {
  navigator.serviceWorker.register('/sw.js').catch(() => {});
}

if (typeof window !== 'undefined' && window.location.protocol === 'https:'
  && typeof navigator !== 'undefined' && 'serviceWorker' in navigator) {
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register, { once: true });
}
