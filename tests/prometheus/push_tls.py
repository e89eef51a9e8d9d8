#!/usr/bin/env python3
"""push_tls.py STATE OSINFO-X64 OSINFO-X86: osinfo --push https:// --credentials FILE under Wine,
in the session STATE, against Debian's Pushgateway with TLS and basic authentication
(--web.config.file), whose certificate, for localhost, a CA of the test's own signed: the prefix
trusts that CA as Windows keeps a machine's trusted roots, in HKLM's Root certificate store. The
64-bit osinfo, the prefix presented as Windows 10 22H2: pushed with the right credentials, the
gateway holds the machine's zorvik_windows_info; with a wrong password, and with none, it exits 1
naming 401; with credentials and an http:// address it sends nothing, not even a connection; a
gateway whose certificate no trusted root signed is refused, and so is a credentials file that
others may read (Wine gives a file of mode 644 an entry that lets Everyone read it). Then the
32-bit osinfo, presented as Windows XP SP3, pushes over https:// too, by Wine's WinHTTP. Every
server listens on 127.0.0.1, on a free port, and is stopped whatever the outcome; the prefix is
put back as it was."""
import base64
import hashlib
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.request
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "matrix"))

from fleet import free_port, parse_labels, stop, verdict  # noqa: E402
from presented import (CURRENT_VERSION, PRODUCT_OPTIONS, SESSION, WINDOWS, Machine,  # noqa: E402
                       both_views, captured, main_of, present, read_values, started, winpath,
                       write_values)
from push import Server  # noqa: E402

ROOT_STORE = "HKLM\\SOFTWARE\\Microsoft\\SystemCertificates\\Root\\Certificates"
USER, PASSWORD = "site-north", "correct horse"


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def authority(folder, name):
    """A CA of its own: (its certificate's PEM path, its DER bytes)."""
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
            f"/CN=Zorvik test CA {name}", "-keyout", f"{name}-ca.key", "-out", f"{name}-ca.pem",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
            "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    openssl("x509", "-in", f"{name}-ca.pem", "-outform", "DER", "-out", f"{name}-ca.der",
            cwd=folder)
    return (os.path.join(folder, f"{name}-ca.pem"),
            open(os.path.join(folder, f"{name}-ca.der"), "rb").read())


def server_certificate(folder, ca):
    """A certificate for localhost that the CA ca signed: (certificate, key)."""
    with open(os.path.join(folder, f"{ca}-ext.cnf"), "w") as f:
        f.write("subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n"
                "basicConstraints=CA:FALSE\n")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
            f"{ca}-server.key", "-out", f"{ca}-server.csr", cwd=folder)
    openssl("x509", "-req", "-in", f"{ca}-server.csr", "-CA", f"{ca}-ca.pem", "-CAkey",
            f"{ca}-ca.key", "-CAcreateserial", "-days", "2", "-extfile", f"{ca}-ext.cnf",
            "-out", f"{ca}-server.pem", cwd=folder)
    return os.path.join(folder, f"{ca}-server.pem"), os.path.join(folder, f"{ca}-server.key")


def gateway(folder, name, certificate, key, servers):
    """A Pushgateway with TLS and basic authentication: its port."""
    # The Pushgateway takes bcrypt's hashes, which Python's crypt makes with glibc's libxcrypt.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        import crypt
        hashed = crypt.crypt(PASSWORD, crypt.mksalt(crypt.METHOD_BLOWFISH))
    config = os.path.join(folder, f"{name}-web.yml")
    with open(config, "w") as f:
        f.write(f"tls_server_config:\n  cert_file: {certificate}\n  key_file: {key}\n"
                f"basic_auth_users:\n  {USER}: '{hashed}'\n")
    port = free_port()
    log = os.path.join(folder, f"{name}-gateway.log")
    process = subprocess.Popen(["prometheus-pushgateway", f"--web.listen-address=127.0.0.1:{port}",
                                f"--web.config.file={config}", "--persistence.file="],
                               stdout=open(log, "w"), stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL)
    servers.append(process)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return port
        except OSError:
            time.sleep(0.2)
    raise RuntimeError(f"the Pushgateway did not start: {open(log).read()}")


def held(port, ca_pem):
    """The gateway's metrics, read over TLS with the credentials."""
    context = ssl.create_default_context(cafile=ca_pem)
    request = urllib.request.Request(f"https://localhost:{port}/metrics")
    request.add_header("Authorization", "Basic " + base64.b64encode(
        f"{USER}:{PASSWORD}".encode()).decode())
    with urllib.request.urlopen(request, context=context, timeout=10) as response:
        return response.read().decode()


def trusted_root(der):
    """The Root store's values of a CA, as Windows keeps them: under the certificate's SHA-1
    thumbprint, a Blob of its serialized element, property 32 (the encoded certificate)."""
    thumbprint = hashlib.sha1(der).hexdigest().upper()
    blob = (32).to_bytes(4, "little") + (1).to_bytes(4, "little") + \
        len(der).to_bytes(4, "little") + der
    return {(f"{ROOT_STORE}\\{thumbprint}", "Blob", view): ("REG_BINARY", blob)
            for view in ("/reg:64", "/reg:32")}


def pushed(state, osinfo, *args):
    """osinfo's status and what it said, run with those arguments (again where Wine says that it
    started nothing)."""
    result = started([SESSION, "run", state, osinfo, *args], timeout=90)
    return result.returncode, (result.stdout + result.stderr).decode("latin-1").strip()


def main(state, osinfo64, osinfo32):
    folder = tempfile.mkdtemp(prefix="push-tls-", dir=os.path.dirname(os.path.abspath(state)))
    os.chmod(folder, 0o755)
    servers, failures = [], []
    win10 = Machine("win10-tls", (10, 0, 19045), values={
        **both_views(CURRENT_VERSION, {"CurrentVersion": ("REG_SZ", "10.0"),
                                       "CurrentBuildNumber": ("REG_SZ", "19045"),
                                       "UBR": ("REG_DWORD", "7663"), "CSDVersion": None}),
        (PRODUCT_OPTIONS, "ProductType", "/reg:64"): ("REG_SZ", "WinNT"),
        (WINDOWS, "CSDVersion", "/reg:64"): ("REG_DWORD", "0")}, server=False)
    xp = Machine.wine("winxp")
    ca_pem, ca_der = authority(folder, "trusted")
    _, other_der = authority(folder, "untrusted")
    root = trusted_root(ca_der)
    saved = read_values(state, sorted(set(root) | set(win10.values) | set(xp.values),
                                      key=lambda place: (place[0], place[1] or "", place[2])))
    # The CAs' own keys go with them.
    saved.update({(key, None, view): None
                  for key, _, view in {**root, **trusted_root(other_der)}})
    try:
        good = gateway(folder, "trusted", *server_certificate(folder, "trusted"), servers)
        untrusted = gateway(folder, "untrusted", *server_certificate(folder, "untrusted"), servers)
        files = {}
        for name, text, mode in (("right", f"{USER}:{PASSWORD}\r\n", 0o600),
                                 ("wrong", f"{USER}:not the password\n", 0o600),
                                 ("shared", f"{USER}:{PASSWORD}\n", 0o644)):
            files[name] = os.path.join(folder, f"{name}.txt")
            with open(files[name], "w") as f:
                f.write(text)
            os.chmod(files[name], mode)
        write_values(state, root)
        answers = present(state, win10, osinfo64)
        name = answers["name"]
        url = f"https://localhost:{good}"
        plain = Server(lambda connection: connection.close())
        cases = [
            ("the right credentials", [url, "--credentials", winpath(files["right"])], 0, ""),
            ("a wrong password", [url, "--credentials", winpath(files["wrong"])], 1,
             "401 Unauthorized: it refuses these credentials"),
            ("no credentials", [url], 1, "401 Unauthorized: it asks for credentials"),
            ("credentials over http://",
             [f"http://127.0.0.1:{plain.port}", "--credentials", winpath(files["right"])], 1,
             "credentials are sent over https:// only, never over http://"),
            # Windows names the untrusted root; Wine's WinHTTP gives a secure channel error.
            ("a certificate that no trusted root signed",
             [f"https://localhost:{untrusted}", "--credentials", winpath(files["right"])], 1,
             "not trusted"),
            ("a credentials file that others may read",
             [url, "--credentials", winpath(files["shared"])], 1,
             "may read or change it"),
        ]
        for what, args, status, said in cases:
            got, text = pushed(state, osinfo64, "--push", *args)
            ok = got == status and said in text
            print(f"  {'ok' if ok else 'FAILED'}: {what}: status {got}: {text[:300]}")
            if not ok:
                failures.append(f"{what}: status {got}, not {status}, saying {text!r}, not "
                                f"{said!r}")
        # The same gateway, its CA trusted too: the refusal was the certificate's.
        write_values(state, trusted_root(other_der))
        got, text = pushed(state, osinfo64, "--push", f"https://localhost:{untrusted}",
                           "--credentials", winpath(files["right"]))
        print(f"  {'ok' if got == 0 else 'FAILED'}: that gateway, its CA trusted: status {got}")
        if got != 0:
            failures.append(f"the untrusted gateway, its CA trusted: status {got}: {text}")
        write_values(state, {place: None for place in trusted_root(other_der)})
        if plain.connections != 0:
            failures.append(f"credentials over http://: {plain.connections} connections made")
        plain.close()
        metrics = held(good, ca_pem)
        machines = [parse_labels(line)[1] for line in metrics.split("\n")
                    if line.startswith("zorvik_windows_info{")]
        if not any(labels.get("name") == name and labels.get("job") == "zorvik_osinfo"
                   for labels in machines):
            failures.append(f"the gateway holds no zorvik_windows_info of {name!r}: {machines}")
        else:
            print(f"  the gateway holds {name}'s zorvik_windows_info, pushed over TLS")
        # Windows XP SP3's WinHTTP, as Wine gives it, over the same TLS.
        present(state, xp, osinfo32)
        got, text = pushed(state, osinfo32, "--push", url, "--credentials",
                           winpath(files["right"]))
        print(f"  {'ok' if got == 0 else 'FAILED'}: Windows XP SP3, 32-bit: status {got}: "
              f"{text[:300]}")
        if got != 0:
            failures.append(f"Windows XP SP3 over https://: status {got}: {text}")
    finally:
        stop(servers)
        write_values(state, saved)
        captured([SESSION, "restart", state])
        shutil.rmtree(folder, ignore_errors=True)
    return verdict(failures)


if __name__ == "__main__":
    sys.exit(main_of(lambda: main(*sys.argv[1:])))
