#!/usr/bin/env python3
# A time-stamp server of RFC 3161 for the signing test, answering with
# `openssl ts -reply` and its own throw-away authority: the server that a
# vendor's pipeline names with pndsign --timestamp, on this machine.
#
#   timestamp-server.py DIRECTORY   (prints the port it listens on, then serves)
#
# DIRECTORY receives tsa.pem (the authority's certificate, which verifies the
# time stamps) and the server's scratch files.
import http.server
import os
import subprocess
import sys

directory = sys.argv[1]
os.makedirs(directory, exist_ok=True)
key, cert, config = (os.path.join(directory, name) for name in ("tsa.key", "tsa.pem", "ts.cnf"))
with open(config, "w") as out:
    out.write("[tsa]\ndefault_tsa = tsa_config\n[tsa_config]\n"
              f"serial = {directory}/serial\ndigests = sha256\ndefault_policy = 1.2.3.4.1\n"
              "signer_digest = sha256\naccuracy = secs:1\ness_cert_id_alg = sha256\n"
              "[ext]\nbasicConstraints = critical,CA:FALSE\n"
              "extendedKeyUsage = critical,timeStamping\nkeyUsage = critical,digitalSignature\n")
with open(os.path.join(directory, "serial"), "w") as out:
    out.write("01\n")
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                "-subj", "/CN=Test Time Stamps", "-keyout", key, "-out", cert,
                "-config", config, "-extensions", "ext"],
               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = os.path.join(directory, "query.tsq")
        reply = os.path.join(directory, "reply.tsr")
        with open(query, "wb") as out:
            out.write(self.rfile.read(int(self.headers.get("Content-Length", 0))))
        done = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", query,
                               "-inkey", key, "-signer", cert, "-out", reply],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            self.send_response(500)
            self.end_headers()
            return
        body = open(reply, "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
