#!/usr/bin/env python3
"""Recovery: when the engine's page process dies, the window loads its page again instead of
staying blank, and the client keeps running."""

import os
import signal
import unittest

from harness import MAIN_TITLE, E2ETestCase


class RecoveryTest(E2ETestCase):
    def test_page_process_killed_reloads_the_page(self) -> None:
        client = self.launch_client()
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=20, client=client)
        first = self.site.wait_page("/arcade")
        page_processes = [p for p in client.session_processes() if p.name.startswith("WebKitWebProces")]
        self.assertTrue(page_processes, "the client runs a page process")
        for process in page_processes:
            os.kill(process.pid, signal.SIGKILL)
        reloaded = self.site.wait_page("/arcade", after=first["seq"], timeout=20)
        self.assertTrue(reloaded["data"]["snapshot"]["bridge"], "the reloaded page has the page bridge again")
        self.assertTrue(client.running(), client.stderr())
        self.assertTrue(main.viewable())
        main.close()
        self.assertEqual(client.wait(15), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
