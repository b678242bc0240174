#!/usr/bin/env bash
# Generates throw-away CAs and server certificates for the fake back end (never committed).
#   ca.pem / server.pem / server.key            : trusted through the settings file
#   rogue-ca.pem / rogue-server.pem / rogue-server.key : a CA nobody trusts, for negative tests
set -euo pipefail
out=${1:?usage: gen-test-certs.sh <output folder>}
mkdir -p "$out"
cd "$out"

make_pair() {
  local prefix=$1 cn=$2
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=$cn" \
    -keyout "${prefix}ca.key" -out "${prefix}ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
    -keyout "${prefix}server.key" -out "${prefix}server.csr" 2>/dev/null
  cat > "${prefix}server.ext" <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1
EXT
  openssl x509 -req -in "${prefix}server.csr" -CA "${prefix}ca.pem" -CAkey "${prefix}ca.key" \
    -CAcreateserial -days 3650 -sha256 -extfile "${prefix}server.ext" -out "${prefix}server.pem" 2>/dev/null
  rm -f "${prefix}server.csr" "${prefix}server.ext" "${prefix}ca.srl"
}

make_pair "" "Quorvex test CA"
make_pair "rogue-" "Untrusted test CA"
