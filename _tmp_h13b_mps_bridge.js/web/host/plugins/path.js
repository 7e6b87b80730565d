// Path constants of this platform, read synchronously by the path API.
(function () {
  "use strict";
  window.__KESTREL_INTERNALS__.plugins.path = { sep: "/", delimiter: ":" };
})();
