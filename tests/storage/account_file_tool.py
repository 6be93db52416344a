#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Independent reader and writer of Pravon account files with a password (security types 2 and 4).

Written from the file format's description alone, to cross-check the program. SHA-512 comes from hashlib,
AES-256-CBC from the openssl command (no padding, zero IV), so only Python and openssl are needed.

  account_file_tool.py write FILE PASSWORD TYPE ACCOUNTS.json   writes a file with a fixed salt
  account_file_tool.py read FILE PASSWORD                       prints the accounts as JSON (exit 2: wrong)
"""
import base64
import hashlib
import json
import os
import struct
import subprocess
import sys

KEYS = ["Name", "Server", "Pop3Port", "SSLType", "AuthType", "Login", "Password",
        "Interval", "MailProg", "SoundFile", "Color", "Active"]
SECRET_KEYS = {"Login", "Password"}


def aes(data, key, decrypt):
    key = (key[:32] + b"\0" * 32)[:32]
    args = ["openssl", "enc", "-aes-256-cbc", "-nopad", "-K", key.hex(), "-iv", "00" * 16]
    if decrypt:
        args.append("-d")
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout


def encrypt_string(plain, key):
    if not plain:
        return ""
    padded = plain + b"\0" * (-len(plain) % 16)
    return base64.b64encode(struct.pack("<q", len(plain)) + aes(padded, key, False)).decode("ascii")


def decrypt_string(text, key):
    if not text:
        return b""
    raw = base64.b64decode(text)
    length = struct.unpack("<q", raw[:8])[0]
    body = raw[8:]
    if len(body) % 16 or length > len(body) or length < 0:
        raise ValueError("damaged value")
    return aes(body, key, True)[:length]


def derive_key(password, salt, count, length):
    digest = hashlib.sha512(password + salt[:8]).digest()
    for _ in range(count - 1):
        digest = hashlib.sha512(digest).digest()
    out = b""
    while len(out) < length:
        out += digest[:length - len(out)]
    return out


def derive_mask(seed, length):
    digest = hashlib.sha512(seed + b"\0\0\0\0").digest()
    out = b""
    while len(out) < length:
        out += digest[:length - len(out)]
    return out


def check_value(password_key, check_salt):
    return derive_mask(derive_key(password_key, check_salt, 1000, 100), 16)


def parse_ini(path):
    sections = {}
    current = None
    with open(path, "rb") as handle:
        for line in handle.read().decode("utf-8").splitlines():
            line = line.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1].lower(), {})
            elif "=" in line and current is not None:
                key, value = line.split("=", 1)
                current.setdefault(key.strip().lower(), value.strip())
    return sections


def write(path, password, file_type, accounts):
    # Salts from the salt alphabet, with Windows-1252 special bytes (0xE4, 0xA7, 0x80) among them.
    salt = b"Qw\xe4rt7!Zu\xa7io9P\x80as-Df"
    check_salt = b"Xy?!87654321hGfEdCbA"
    master = bytes((i * 37 + 11) % 256 for i in range(100))
    password_key = derive_key(password, salt, 50000, 100)
    lines = ["[Security]", "Version=300", "Type=%d" % file_type,
             "EncryptedMaster=" + encrypt_string(master, password_key),
             "Salt=" + base64.b64encode(salt).decode("ascii"),
             "Checksum=" + encrypt_string(check_salt + check_value(password_key, check_salt), password_key),
             "[Base]", "NumAccounts=%d" % len(accounts)]
    for number, account in enumerate(accounts, 1):
        lines.append("[Account_%d]" % number)
        for key in KEYS:
            if key in account:
                value = str(account[key])
                if key in SECRET_KEYS:
                    value = encrypt_string(value.encode("utf-8"), master)
                lines.append("%s=%s" % (key, value))
    with open(path, "wb") as handle:
        handle.write(("\r\n".join(lines) + "\r\n").encode("utf-8"))


def read(path, password):
    sections = parse_ini(path)
    security = sections["security"]
    salt = base64.b64decode(security["salt"])
    password_key = derive_key(password, salt, 50000, 100)
    check = decrypt_string(security["checksum"], password_key)
    if len(check) != 36 or check[20:] != check_value(password_key, check[:20]):
        sys.exit(2)
    master = decrypt_string(security["encryptedmaster"], password_key)
    result = {"Version": int(security["version"]), "Type": int(security["type"]),
              "SaltLength": len(salt), "Accounts": []}
    for number in range(1, int(sections["base"]["numaccounts"]) + 1):
        section = sections.get("account_%d" % number)
        if section is None:
            break
        account = {}
        for key in KEYS:
            if key.lower() in section:
                value = section[key.lower()]
                if key in SECRET_KEYS:
                    value = decrypt_string(value, master).decode("utf-8")
                account[key] = value
        result["Accounts"].append(account)
    print(json.dumps(result, ensure_ascii=False))


def main():
    command = sys.argv[1]
    if command == "write":
        with open(sys.argv[5], encoding="utf-8") as handle:
            accounts = json.load(handle)
        write(sys.argv[2], os.fsencode(sys.argv[3]), int(sys.argv[4]), accounts)
    elif command == "read":
        read(sys.argv[2], os.fsencode(sys.argv[3]))
    else:
        sys.exit("unknown command")


if __name__ == "__main__":
    main()
