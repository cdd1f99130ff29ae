"""A local https server for the version check's tests. The first path segment picks the
answer: /v/<version>/..., /status/<code>/..., /big/..., /stall/..., /drip/..., /nodl/<host>/...
It prints its port on the first line of its output and serves until killed."""
import http.server
import ssl
import sys
import time

ANSWER = """<?xml version="1.0" encoding="UTF-8"?>
<info><bool>true</bool><version>{v}</version><message>one, two</message>
<dlurl>{dl}</dlurl><binurl>https://127.0.0.1/setup.bin</binurl></info>"""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, code, body):
        data = body.encode()
        self.send_response(code)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        parts = self.path.split("/")
        kind = parts[1] if len(parts) > 1 else ""
        port = self.server.server_address[1]
        if kind == "v":
            self.send_body(200, ANSWER.format(v=parts[2], dl="https://127.0.0.1:%d/page" % port))
        elif kind == "nodl":
            self.send_body(200, ANSWER.format(v="6.3.00", dl="https://%s/page" % parts[2]))
        elif kind == "status":
            self.send_body(int(parts[2]), "<error/>")
        elif kind == "big":
            # A well-formed answer padded past 64 KiB, sent without a length.
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(ANSWER.format(v="6.3.00", dl="x").replace("<info>", "<info>" + " " * 70000).encode())
        elif kind == "drip":
            # A byte now and then: never silent long enough for a transfer timeout.
            self.send_response(200)
            self.send_header("Content-Length", "500")
            self.end_headers()
            for _ in range(500):
                self.wfile.write(b" ")
                self.wfile.flush()
                time.sleep(0.3)
        elif kind == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "500")
            self.end_headers()
            self.wfile.write(b"<info>")
            self.wfile.flush()
            time.sleep(60)
        else:
            self.send_body(404, "<error/>")


def main():
    cert, key = sys.argv[1], sys.argv[2]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
