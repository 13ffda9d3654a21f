#!/usr/bin/env bash
# Generates the development-only test PKI (RSA-2048, openssl command line) and writes it to
#   tests/data/pki/   fixtures for the envelope tests, fuzzers and benchmarks
#   resources/pki/    the app's default CA and the local stand-in's server certificate and key
# Every key made here is a throw-away key of our own; none belongs to a real party.
# Re-running it replaces all of them (the committed fixtures then change too).
#
# Files (DER certificates, PEM private keys):
#   ca.der, ca.key.pem                    CA: self-signed, basicConstraints CA:TRUE, keyCertSign
#   server.der, server.key.pem            server certificate issued by the CA (keyEncipherment)
#   server-expired.der, .key.pem          the same profile, validity ended in 2001
#   server-sigonly.der, .key.pem          key usage digitalSignature only
#   server-ec.der, .key.pem               an EC (P-256) key issued by the CA
#   other-ca.der, other-ca.key.pem        an unrelated CA with a different name
#   server-otherca.der, .key.pem          server certificate issued by the other CA
#   impostor-ca.der                       a CA with the same name as ca.der but another key
#   server-impostor.der, .key.pem         server certificate issued by the impostor CA
#   intermediate-ca.der, .key.pem         an intermediate CA issued by the CA (not self-signed)
#   server-intermediate.der, .key.pem     server certificate issued by the intermediate CA
set -euo pipefail
cd "$(dirname "$0")/.."

out=tests/data/pki
res=resources/pki
mkdir -p "$out" "$res"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/ext.cnf" <<'CNF'
[ca_ext]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[sub_ca_ext]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always

[server_ext]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always

[sigonly_ext]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
CNF

rsa_key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null; }

# self_signed NAME SUBJECT
self_signed() {
  rsa_key "$work/$1.key.pem"
  openssl req -new -x509 -key "$work/$1.key.pem" -subj "$2" -days 10950 -sha256 \
      -set_serial "0x$(openssl rand -hex 8)" -config "$work/ext.cnf" -extensions ca_ext \
      -out "$work/$1.pem"
}

# issue NAME SUBJECT ISSUER EXTENSIONS [KEYTYPE] [not-before not-after]
issue() {
  local name=$1 subject=$2 issuer=$3 ext=$4 keytype=${5:-rsa}
  if [ "$keytype" = ec ]; then
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/$name.key.pem"
  else
    rsa_key "$work/$name.key.pem"
  fi
  openssl req -new -key "$work/$name.key.pem" -subj "$subject" -out "$work/$name.csr"
  if [ $# -ge 7 ]; then
    # A fixed validity window (openssl x509 -req only offers -days from now).
    mkdir -p "$work/db-$name"
    : >"$work/db-$name/index.txt"
    cat >"$work/db-$name/ca.cnf" <<CNF
[ca]
default_ca = tca
[tca]
database = $work/db-$name/index.txt
new_certs_dir = $work/db-$name
serial = $work/db-$name/serial
certificate = $work/$issuer.pem
private_key = $work/$issuer.key.pem
default_md = sha256
policy = pol
copy_extensions = none
unique_subject = no
[pol]
commonName = supplied
organizationName = optional
countryName = optional
CNF
    openssl rand -hex 8 >"$work/db-$name/serial"
    openssl ca -batch -config "$work/db-$name/ca.cnf" -extfile "$work/ext.cnf" -extensions "$ext" \
        -startdate "$6" -enddate "$7" -in "$work/$name.csr" -out "$work/$name.pem" -notext 2>/dev/null
  else
    openssl x509 -req -in "$work/$name.csr" -CA "$work/$issuer.pem" -CAkey "$work/$issuer.key.pem" \
        -set_serial "0x$(openssl rand -hex 8)" -days 10950 -sha256 \
        -extfile "$work/ext.cnf" -extensions "$ext" -out "$work/$name.pem" 2>/dev/null
  fi
}

self_signed ca "/C=KR/O=HomeCare Development/CN=HomeCare Development Root CA"
self_signed other-ca "/C=KR/O=Unrelated Test Authority/CN=Unrelated Test CA"
self_signed impostor-ca "/C=KR/O=HomeCare Development/CN=HomeCare Development Root CA"

issue server "/C=KR/O=HomeCare Development/CN=localhost" ca server_ext
issue server-expired "/C=KR/O=HomeCare Development/CN=expired.localhost" ca server_ext rsa \
    20000101000000Z 20010101000000Z
issue server-sigonly "/C=KR/O=HomeCare Development/CN=sigonly.localhost" ca sigonly_ext
issue server-ec "/C=KR/O=HomeCare Development/CN=ec.localhost" ca server_ext ec
issue server-otherca "/C=KR/O=Unrelated Test Authority/CN=localhost" other-ca server_ext
issue server-impostor "/C=KR/O=HomeCare Development/CN=localhost" impostor-ca server_ext
issue intermediate-ca "/C=KR/O=HomeCare Development/CN=HomeCare Development Issuing CA" ca sub_ca_ext
issue server-intermediate "/C=KR/O=HomeCare Development/CN=issued.localhost" intermediate-ca server_ext

for name in ca other-ca impostor-ca server server-expired server-sigonly server-ec server-otherca \
    server-impostor intermediate-ca server-intermediate; do
  openssl x509 -in "$work/$name.pem" -outform DER -out "$out/$name.der"
done
for name in ca other-ca server server-expired server-sigonly server-ec server-otherca server-impostor \
    intermediate-ca server-intermediate; do
  cp "$work/$name.key.pem" "$out/$name.key.pem"
done

# Check the fixtures behave as the tests expect (validity periods are ignored, like the app does).
openssl verify -no_check_time -CAfile "$work/ca.pem" "$work/server.pem" "$work/server-expired.pem" \
    "$work/server-sigonly.pem" "$work/server-ec.pem" >/dev/null
! openssl verify -no_check_time -CAfile "$work/ca.pem" "$work/server-otherca.pem" >/dev/null 2>&1
! openssl verify -no_check_time -CAfile "$work/ca.pem" "$work/server-impostor.pem" >/dev/null 2>&1
! openssl verify -CAfile "$work/ca.pem" "$work/server-expired.pem" >/dev/null 2>&1

cp "$out/ca.der" "$res/ca.der"
cp "$out/server.der" "$res/server.der"
cp "$out/server.key.pem" "$res/server.key.pem"
echo "test PKI written to $out and $res"
