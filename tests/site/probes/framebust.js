// A frame of another origin that takes the window by itself, without the player: the address to
// go to is the page's `to=` parameter.
const to = new URLSearchParams(location.search).get('to');
setTimeout(() => {
  playnook.report('framebust-tried', { to });
  top.location = to;
}, 1500);
