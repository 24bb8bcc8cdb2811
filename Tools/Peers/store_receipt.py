#!/usr/bin/env python3
"""Checks a store receipt as the payment platform does: the text
"transaction=..&product=..&quantity=..&date=..&signature=<Base64 DER>", the
signature ECDSA P-256 with SHA-256 over everything before "&signature=",
checked with the store's public key.

  store_receipt.py PUBLIC_KEY.pem RECEIPT_FILE   exit 0 and the members as
                                                 JSON when it holds, else 1
"""
import base64
import binascii
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peerlib  # noqa: E402


MEMBERS = ("transaction", "product", "quantity", "date")


class ReceiptError(Exception):
    pass


def check(receipt, public_key):
    """The receipt's members when its signature holds; ReceiptError else."""
    signed, marker, signature = receipt.rpartition("&signature=")
    if not marker:
        raise ReceiptError("the receipt has no signature")
    pairs = [piece.split("=", 1) for piece in signed.split("&")]
    if [p[0] for p in pairs] != list(MEMBERS) or any(len(p) != 2 for p in pairs):
        raise ReceiptError("the receipt's members are not %s" % ", ".join(MEMBERS))
    try:
        der = base64.b64decode(signature.encode("ascii"), validate=True)
    except (binascii.Error, UnicodeEncodeError):
        raise ReceiptError("the signature is not Base64")
    peerlib.site_packages()
    from cryptography.exceptions import InvalidSignature
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.asymmetric import ec
    try:
        public_key.verify(der, signed.encode("utf-8"), ec.ECDSA(hashes.SHA256()))
    except InvalidSignature:
        raise ReceiptError("the signature does not hold")
    return dict(pairs)


class PublicKey:
    """A public key in PEM, parsed by the cryptography package at its first
    use: loading the package was a third of the payment peer's start, and
    most runs check no receipt."""

    def __init__(self, pem):
        self._pem = pem
        self._key = None

    def verify(self, *args):
        if self._key is None:
            peerlib.site_packages()
            from cryptography.hazmat.primitives import serialization
            try:
                self._key = serialization.load_pem_public_key(self._pem)
            except ValueError as e:
                raise ReceiptError("the store's public key cannot be read: %s" % e)
        return self._key.verify(*args)


def load_public_key(path):
    """The key of a PEM file; a file that holds no public key is refused at
    once (ValueError)."""
    with open(path, "rb") as f:
        pem = f.read()
    if b"-----BEGIN PUBLIC KEY-----" not in pem:
        raise ValueError("%s holds no public key" % path)
    return PublicKey(pem)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        receipt = f.read().strip()
    try:
        print(json.dumps(check(receipt, load_public_key(argv[0])), sort_keys=True))
    except ReceiptError as e:
        print("store receipt: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
