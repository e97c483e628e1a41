#!/usr/bin/python3
"""Loopback servers for the online tests.

  test_servers.py http REPLIES LOG   HTTP server; answers from the JSON file REPLIES, read
                                     afresh for every request: {"/path": {"status": 200,
                                     "body": "...", "body_file": "...", "stall": false,
                                     "headers": {"Name": "value"}, "trickle": seconds}};
                                     a path that is not listed gets 404; "trickle" sends the
                                     body one byte at a time with that pause between bytes. Every request is
                                     appended to LOG as one JSON line: method, path, the
                                     header lines as sent, the body in base64.
  test_servers.py ftp HOME USER PASSWORD LOG
                                     FTP server (pyftpdlib) with one account whose home is
                                     HOME; every command but the password goes to LOG.

Each prints "PORT <n>" on its first line once it listens on 127.0.0.1.
"""
import base64
import json
import sys
import threading
import time


def http_server(replies_path, log_path):
    from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

    lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            entry = {
                "request": self.requestline,
                "method": self.command,
                "path": self.path,
                "headers": [f"{k}: {v}" for k, v in self.headers.items()],
                "body": base64.b64encode(body).decode(),
            }
            with lock:
                with open(log_path, "a") as log:
                    log.write(json.dumps(entry) + "\n")
            with open(replies_path) as f:
                replies = json.load(f)
            reply = replies.get(self.path)
            if reply is None:
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if reply.get("stall"):
                time.sleep(3600)
                return
            if "body_file" in reply:
                with open(reply["body_file"], "rb") as f:
                    data = f.read()
            elif "body_base64" in reply:
                data = base64.b64decode(reply["body_base64"])
            else:
                data = reply.get("body", "").encode("cp1250")
            self.send_response(reply.get("status", 200))
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(data)))
            for name, value in reply.get("headers", {}).items():
                self.send_header(name, value)
            self.end_headers()
            pause = reply.get("trickle")
            if not pause:
                self.wfile.write(data)
                return
            try:
                for i in range(len(data)):
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
                    time.sleep(pause)
            except OSError:
                pass  # the client gave up

        do_GET = handle_any
        do_POST = handle_any

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


def ftp_server(home, user, password, log_path):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, home, perm="elradfmwMT")

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            with open(log_path, "a") as log:
                log.write(("PASS ****" if cmd == "PASS" else line) + "\n")
            return super().pre_process_command(line, cmd, arg)

    Handler.authorizer = authorizer
    Handler.passive_ports = None
    Handler.auth_failed_timeout = 0.1
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT", server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    if sys.argv[1] == "http":
        http_server(sys.argv[2], sys.argv[3])
    else:
        ftp_server(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
