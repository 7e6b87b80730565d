// Elements carrying `data-kestrel-drag-region` move the window when pressed and toggle
// maximisation on a double click.
//   "deep"          the element and its whole subtree (clickable descendants excepted)
//   "" or "true"    the element itself only
//   "false"         not a drag region, and ends any "deep" region above it
(function () {
  "use strict";
  const ATTRIBUTE = "data-kestrel-drag-region";
  const CLICKABLE_TAGS = new Set(["A", "BUTTON", "INPUT", "SELECT", "TEXTAREA", "LABEL", "SUMMARY"]);
  const INTERACTIVE_ROLES = new Set([
    "button", "checkbox", "combobox", "gridcell", "link", "listbox", "menuitem",
    "menuitemcheckbox", "menuitemradio", "option", "radio", "searchbox", "slider",
    "spinbutton", "switch", "tab", "textbox", "treeitem",
  ]);

  function isClickable(el) {
    if (CLICKABLE_TAGS.has(el.tagName)) return true;
    const editable = el.getAttribute("contenteditable");
    if (editable !== null && editable !== "false") return true;
    const tabindex = el.getAttribute("tabindex");
    if (tabindex !== null && tabindex !== "-1") return true;
    const role = el.getAttribute("role");
    return role !== null && INTERACTIVE_ROLES.has(role.trim().toLowerCase());
  }

  function isDragRegion(target) {
    for (let el = target; el && el.nodeType === 1; el = el.parentElement) {
      const value = el.getAttribute(ATTRIBUTE);
      if (value !== null) {
        if (value === "false") return false;
        if (value === "deep") return true;
        if (value === "" || value === "true") {
          if (el === target) return true;
          continue; // marks only itself; a "deep" ancestor may still cover the target
        }
      } else if (isClickable(el)) {
        return false;
      }
    }
    return false;
  }

  function windowArgs() {
    const metadata = window.__KESTREL_INTERNALS__.metadata;
    return { label: metadata && metadata.currentWindow ? metadata.currentWindow.label : undefined };
  }

  function call(command) {
    window.__KESTREL_INTERNALS__.invoke(command, windowArgs()).catch(() => {});
  }

  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !isDragRegion(event.target)) return;
    if (event.detail === 1) {
      call("plugin:window|start_dragging");
    } else if (event.detail === 2) {
      call("plugin:window|internal_toggle_maximize");
    }
  });
})();
