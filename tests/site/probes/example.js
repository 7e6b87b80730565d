// Example probe: reports what the page bridge left in this document.
// Run it as /probe.html?script=example, or on /arcade with the knob arcade_probe=example.
playnook.report('probe', {
  name: 'example',
  bridge: window.__playnookBridgeLoaded === true,
  rootClasses: Array.from(document.documentElement.classList),
  hostApi: typeof window.__KESTREL__,
});
