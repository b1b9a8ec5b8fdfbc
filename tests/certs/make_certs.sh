#!/usr/bin/env bash
# make_certs.sh OUTDIR
#
# Writes the certificates the TLS tests run against, using only the openssl CLI:
#   ca.pem, ca.key                 a test authority (trust it only through a test setting)
#   valid.pem, valid.key           CN and SAN 127.0.0.1 / localhost, signed by the test authority
#   selfsigned.pem, selfsigned.key CN and SAN 127.0.0.1 / localhost, signed by itself
#   wrongname.pem, wrongname.key   SAN other.invalid only, signed by the test authority
#   expired.pem, expired.key       127.0.0.1 / localhost, signed by the test authority,
#                                  valid only for a day in 2001
#
# Keys are P-256 so that a full run takes well under a second. Running it again is a no-op
# while every file is present and the authority and valid leaf are still good for a day;
# otherwise the whole set is made again from scratch, so it never mixes two authorities.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out="$1"
mkdir -p "$out"
cd "$out"

files=(ca.pem ca.key valid.pem valid.key selfsigned.pem selfsigned.key
       wrongname.pem wrongname.key expired.pem expired.key)
complete=1
for f in "${files[@]}"; do [ -s "$f" ] || complete=0; done
if [ "$complete" = 1 ] \
   && openssl x509 -checkend 86400 -noout -in ca.pem >/dev/null 2>&1 \
   && openssl verify -CAfile ca.pem valid.pem >/dev/null 2>&1; then
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

newkey() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

# Extensions for every leaf; the SAN line is chosen per certificate.
leaf_ext() {
  cat > "$work/$1.ext" <<EXT
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = $2
EXT
}

# Test authority.
newkey "$work/ca.key"
openssl req -x509 -new -key "$work/ca.key" -sha256 -days 3650 -subj "/CN=Tarquell Test CA" \
  -addext "basicConstraints = critical, CA:TRUE" \
  -addext "keyUsage = critical, keyCertSign, cRLSign" \
  -out "$work/ca.pem" 2>/dev/null

local_san="IP:127.0.0.1, DNS:localhost"

# Valid leaf and wrong-name leaf, signed by the authority.
for name in valid wrongname; do
  newkey "$work/$name.key"
  if [ "$name" = valid ]; then cn=127.0.0.1; san="$local_san"; else cn=other.invalid; san="DNS:other.invalid"; fi
  leaf_ext "$name" "$san"
  openssl req -new -key "$work/$name.key" -subj "/CN=$cn" -out "$work/$name.csr" 2>/dev/null
  openssl x509 -req -in "$work/$name.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
    -set_serial "0x$(openssl rand -hex 8)" -days 825 -sha256 \
    -extfile "$work/$name.ext" -out "$work/$name.pem" 2>/dev/null
done

# Self-signed leaf with the right names but no trusted issuer.
newkey "$work/selfsigned.key"
openssl req -x509 -new -key "$work/selfsigned.key" -sha256 -days 825 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName = $local_san" -out "$work/selfsigned.pem" 2>/dev/null

# Expired leaf: `openssl x509 -req` cannot back-date, so a throw-away `openssl ca` does it.
newkey "$work/expired.key"
leaf_ext expired "$local_san"
openssl req -new -key "$work/expired.key" -subj "/CN=127.0.0.1" -out "$work/expired.csr" 2>/dev/null
mkdir -p "$work/db"
: > "$work/db/index.txt"
openssl rand -hex 8 > "$work/db/serial"
cat > "$work/ca.cnf" <<CNF
[ ca ]
default_ca = test_ca
[ test_ca ]
dir = $work/db
database = \$dir/index.txt
serial = \$dir/serial
new_certs_dir = \$dir
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
[ any ]
commonName = supplied
CNF
openssl ca -batch -notext -config "$work/ca.cnf" -cert "$work/ca.pem" -keyfile "$work/ca.key" \
  -startdate 20010101000000Z -enddate 20010102000000Z -extfile "$work/expired.ext" \
  -in "$work/expired.csr" -out "$work/expired.pem" 2>/dev/null

for f in "${files[@]}"; do cp "$work/$f" "$f"; done
chmod 600 ./*.key
