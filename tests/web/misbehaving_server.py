"""A static web server that misbehaves as some real ones do, by the folder a file is asked from:

  stall/    sends half of zuno-vesk-12.data, then nothing more (a stalled upload or proxy)
  as-png/   serves zuno-vesk-12.js as image/png
  nosniff/  serves zuno-vesk-12.js as text/plain, with X-Content-Type-Options: nosniff
  gzip/     sends zuno-vesk-12.data gzip-compressed without Content-Encoding (a .gz renamed)

Anything else is served as it is. Usage: misbehaving_server.py PORT FOLDER; its first line names
the port, as python3 -m http.server's does.
"""
import gzip
import http.server
import os
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def folder_and_name(self):
        parts = self.path.split("?")[0].strip("/").split("/")
        return (parts[0], parts[-1]) if len(parts) >= 2 else ("", parts[-1])

    def guess_type(self, path):
        folder, name = self.folder_and_name()
        if name.endswith(".js") and folder == "as-png":
            return "image/png"
        if name.endswith(".js") and folder == "nosniff":
            return "text/plain"
        return super().guess_type(path)

    def end_headers(self):
        if self.folder_and_name()[0] == "nosniff":
            self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def send_bytes(self, body, length):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        folder, name = self.folder_and_name()
        path = self.translate_path(self.path)
        if name == "zuno-vesk-12.data" and folder in ("stall", "gzip") and os.path.isfile(path):
            with open(path, "rb") as f:
                data = f.read()
            if folder == "gzip":
                packed = gzip.compress(data, mtime=0)
                self.send_bytes(packed, len(packed))
                return
            self.send_bytes(data[: len(data) // 2], len(data))
            time.sleep(120)  # the rest never comes; the page gives up first
            return
        super().do_GET()

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    os.chdir(sys.argv[2])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
    server.daemon_threads = True
    print("Serving HTTP on 127.0.0.1 port %d" % server.server_address[1], flush=True)
    server.serve_forever()
