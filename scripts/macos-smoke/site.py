#!/usr/bin/env python3
"""The smoke run's stand-in site over https: serves arcade.html at /arcade (and a sandboxed page at
/sandboxed) and appends every JSON
report the page posts to /report as one line to the report file. Stops on SIGTERM.

    site.py PORT CERT KEY REPORT_FILE
"""
import http.server
import json
import ssl
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent


class Site(http.server.BaseHTTPRequestHandler):
    report_file = ""

    # path -> (page, extra headers). The sandboxed page is the site's own address with an opaque
    # origin, the way a site isolates user uploads.
    pages = {
        "/arcade": ("arcade.html", {}),
        "/sandboxed": ("sandboxed.html", {"Content-Security-Policy": "sandbox allow-scripts"}),
    }

    def do_GET(self):
        page = self.pages.get(self.path.split("?")[0])
        if page is None:
            self.send_error(404)
            return
        body = (HERE / page[0]).read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(body)))
        for name, value in page[1].items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        if self.path != "/report":
            self.send_error(404)
            return
        length = int(self.headers.get("Content-Length", "0"))
        try:
            report = json.loads(self.rfile.read(length))
        except ValueError:
            self.send_error(400)
            return
        with open(self.report_file, "a", encoding="utf-8") as out:
            out.write(json.dumps(report) + "\n")
        self.send_response(204)
        self.end_headers()

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        sys.stderr.write("site: " + format % args + "\n")


def main():
    port, cert, key, report = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    Site.report_file = report
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(port)), Site)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
