#!/usr/bin/env python3
"""The application's own pages (kestrel://localhost) are the application's alone: a page of the
site in the main window can neither send the window there (by any of the ways a page navigates),
nor put one of them in a frame, nor read one. Each route is tried from the site's lobby; the
lobby must still be there afterwards, unchanged, and must not have got hold of the page."""

import json
import time
import unittest

from harness import MAIN_TITLE, E2ETestCase

NOTICE = "kestrel://localhost/notice.html?why=crashed"

# Ways a page sends its own window somewhere, each as a page script (the target is {URL}).
NAVIGATIONS = {
    "location.href": "location.href = {URL};",
    "location.replace": "location.replace({URL});",
    "form": """const form = document.createElement('form');
               form.method = 'get'; form.action = {URL};
               document.body.appendChild(form); form.submit();""",
    "meta refresh": """const meta = document.createElement('meta');
                       meta.httpEquiv = 'refresh'; meta.content = '0;url=' + {URL};
                       document.head.appendChild(meta);""",
    "window.open in the same window": "window.open({URL}, '_self');",
    "link click": """const a = document.createElement('a');
                     a.href = {URL}; document.body.appendChild(a); a.click();""",
}

# Ways a page takes something from an address into its own document; each resolves to what the
# page got.
READS = {
    "frame": r"""
        const frame = document.createElement('iframe');
        frame.src = {URL};
        const loaded = new Promise((r) => { frame.onload = () => r('load'); });
        document.body.appendChild(frame);
        const event = await Promise.race([loaded, new Promise((r) => setTimeout(() => r('none'), 3000))]);
        frame.remove();
        // An application page in the frame would have loaded (and been of another origin: its
        // document is closed to the page either way, so the load is what tells).
        return event === 'load' ? 'an application page' : 'nothing';""",
    "fetch": r"""
        try {
          const response = await fetch({URL});
          return 'read: ' + (await response.text()).slice(0, 40);
        } catch (e) { return 'refused'; }""",
    "image": r"""
        return await new Promise((r) => {
          const image = new Image();
          image.onload = () => r('read: ' + image.naturalWidth + 'x' + image.naturalHeight);
          image.onerror = () => r('refused');
          image.src = 'kestrel://localhost/logo.png';
          setTimeout(() => r('no answer'), 3000);
        });""",
}


class OwnPagesTest(E2ETestCase):
    def start_lobby(self) -> dict:
        client = self.launch_client()
        self.x.wait_window(MAIN_TITLE, viewable=True, timeout=30, client=client)
        self.client = client
        return self.site.wait_page("/arcade", timeout=25)

    def test_a_site_page_cannot_send_the_window_to_an_application_page(self) -> None:
        lobby = self.start_lobby()
        for route, script in NAVIGATIONS.items():
            with self.subTest(route=route):
                after = self.site.last_seq()
                source = script.replace("{URL}", json.dumps(NOTICE))
                self.site.run_js(f"setTimeout(() => {{ {source} }}, 50); return true", lobby)
                time.sleep(2)
                # Still the same document: it answers, at the same address, and nothing loaded.
                self.assertEqual(self.site.run_js("return location.href", lobby, timeout=10), lobby["href"])
                self.assertEqual(self.site.reports("page-load", lambda r: r["seq"] > after), [])
        self.client.check_running()

    def test_a_site_page_cannot_frame_or_read_an_application_page(self) -> None:
        lobby = self.start_lobby()
        expected = {"frame": "nothing", "fetch": "refused", "image": "refused"}
        for route, script in READS.items():
            with self.subTest(route=route):
                got = self.site.run_js(script.replace("{URL}", json.dumps(NOTICE)), lobby, timeout=15)
                self.assertEqual(got, expected[route])
        self.client.check_running()


if __name__ == "__main__":
    unittest.main()
