// A frame of another origin with one link that covers it and targets the window (target=_top),
// to the page's `to=` parameter: followed only when the player clicks it.
const link = document.createElement('a');
link.id = 'top-link';
link.href = new URLSearchParams(location.search).get('to');
link.target = '_top';
link.textContent = 'Open in the window';
link.style.cssText = 'position:fixed;inset:0;display:block;background:#301050;color:#fff;font-size:30px';
document.body.appendChild(link);
