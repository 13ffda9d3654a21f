#!/usr/bin/env bash
# Makes throw-away test keys of our own (RSA-2048, openssl command line); none belongs to a real
# party. Two uses:
#
#   scripts/make-test-pki.sh DIR
#       The development PKI of this checkout, into DIR (the build folder's "pki", made by CMake the
#       first time a build needs it; scripts/run.sh copies its CA into the app's data folder):
#         ca.der                   the development CA (self-signed, CA:TRUE, keyCertSign)
#         server.der, server.key.pem
#                                  the stand-in's certificate (issued by the CA, keyEncipherment,
#                                  CN localhost) and key: the session set-up and device registration
#       The CA's private key is thrown away once the server certificate is signed, so nobody can
#       issue another certificate under this CA. DIR already holding the three files: nothing is
#       done. An incomplete DIR is made afresh.
#
#   scripts/make-test-pki.sh --test-fixtures
#       Rewrites the fixed fixtures of tests/data/pki/ (envelope known-answer tests, fuzzers,
#       benchmarks, certificate cases). Their keys are in the repository, so no app or stand-in
#       configuration trusts their CA outside those tests. Re-running it replaces all of them (the
#       committed fixtures then change too).
#
# Fixture files (DER certificates, PEM private keys):
#   ca.der, ca.key.pem                    CA: self-signed, basicConstraints CA:TRUE, keyCertSign
#   ca-expired.der                        a CA of the same profile whose validity ended in 2001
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

usage() {
  echo "usage: scripts/make-test-pki.sh DIR | --test-fixtures" >&2
  exit 2
}
[ $# -eq 1 ] || usage
mode=$1
case "$mode" in
  --test-fixtures) ;;
  -*) usage ;;
esac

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

# sign_dated NAME ISSUER EXTENSIONS NOT-BEFORE NOT-AFTER: signs $work/NAME.csr with ISSUER's key for
# a fixed validity window (openssl x509 -req only offers -days from now); ISSUER = NAME: self-signed.
sign_dated() {
  local name=$1 issuer=$2 ext=$3 db="$work/db-$1" selfsign=()
  mkdir -p "$db"
  : >"$db/index.txt"
  openssl rand -hex 8 >"$db/serial"
  [ "$issuer" = "$name" ] && selfsign=(-selfsign)
  cat >"$db/ca.cnf" <<CNF
[ca]
default_ca = tca
[tca]
database = $db/index.txt
new_certs_dir = $db
serial = $db/serial
$([ "$issuer" = "$name" ] || echo "certificate = $work/$issuer.pem")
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
  openssl ca -batch "${selfsign[@]}" -config "$db/ca.cnf" -extfile "$work/ext.cnf" -extensions "$ext" \
      -startdate "$4" -enddate "$5" -in "$work/$name.csr" -out "$work/$name.pem" -notext 2>/dev/null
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
    sign_dated "$name" "$issuer" "$ext" "$6" "$7"
  else
    openssl x509 -req -in "$work/$name.csr" -CA "$work/$issuer.pem" -CAkey "$work/$issuer.key.pem" \
        -set_serial "0x$(openssl rand -hex 8)" -days 10950 -sha256 \
        -extfile "$work/ext.cnf" -extensions "$ext" -out "$work/$name.pem" 2>/dev/null
  fi
}

# self_signed_dated NAME SUBJECT NOT-BEFORE NOT-AFTER: a CA whose validity window is fixed.
self_signed_dated() {
  rsa_key "$work/$1.key.pem"
  openssl req -new -key "$work/$1.key.pem" -subj "$2" -out "$work/$1.csr"
  sign_dated "$1" "$1" ca_ext "$3" "$4"
}

if [ "$mode" != --test-fixtures ]; then
  # The development PKI of this checkout.
  dir=$mode
  if [ -s "$dir/ca.der" ] && [ -s "$dir/server.der" ] && [ -s "$dir/server.key.pem" ]; then
    exit 0
  fi
  self_signed ca "/C=KR/O=HomeCare Development/CN=HomeCare Development Root CA (this checkout)"
  issue server "/C=KR/O=HomeCare Development/CN=localhost" ca server_ext
  openssl verify -CAfile "$work/ca.pem" "$work/server.pem" >/dev/null
  # Made beside DIR and moved into place at once, so a build running at the same time never sees
  # half of it; the CA's key stays in $work and goes with it.
  parent=$(dirname "$dir")
  mkdir -p "$parent"
  fresh=$(mktemp -d "$parent/.pki.XXXXXX")
  openssl x509 -in "$work/ca.pem" -outform DER -out "$fresh/ca.der"
  openssl x509 -in "$work/server.pem" -outform DER -out "$fresh/server.der"
  install -m 600 "$work/server.key.pem" "$fresh/server.key.pem"
  chmod 755 "$fresh"
  rm -rf "$dir"
  if ! mv -T "$fresh" "$dir" 2>/dev/null; then
    rm -rf "$fresh" # another run made it meanwhile
    [ -s "$dir/server.key.pem" ] || { echo "make-test-pki.sh: cannot write $dir" >&2; exit 1; }
  fi
  echo "development PKI written to $dir"
  exit 0
fi

cd "$(dirname "$0")/.."
out=tests/data/pki
mkdir -p "$out"

self_signed ca "/C=KR/O=HomeCare Development/CN=HomeCare Development Root CA"
self_signed other-ca "/C=KR/O=Unrelated Test Authority/CN=Unrelated Test CA"
self_signed impostor-ca "/C=KR/O=HomeCare Development/CN=HomeCare Development Root CA"
self_signed_dated ca-expired "/C=KR/O=HomeCare Development/CN=HomeCare Expired Test CA" \
    20000101000000Z 20010101000000Z

issue server "/C=KR/O=HomeCare Development/CN=localhost" ca server_ext
issue server-expired "/C=KR/O=HomeCare Development/CN=expired.localhost" ca server_ext rsa \
    20000101000000Z 20010101000000Z
issue server-sigonly "/C=KR/O=HomeCare Development/CN=sigonly.localhost" ca sigonly_ext
issue server-ec "/C=KR/O=HomeCare Development/CN=ec.localhost" ca server_ext ec
issue server-otherca "/C=KR/O=Unrelated Test Authority/CN=localhost" other-ca server_ext
issue server-impostor "/C=KR/O=HomeCare Development/CN=localhost" impostor-ca server_ext
issue intermediate-ca "/C=KR/O=HomeCare Development/CN=HomeCare Development Issuing CA" ca sub_ca_ext
issue server-intermediate "/C=KR/O=HomeCare Development/CN=issued.localhost" intermediate-ca server_ext

for name in ca ca-expired other-ca impostor-ca server server-expired server-sigonly server-ec \
    server-otherca server-impostor intermediate-ca server-intermediate; do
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
echo "test fixtures written to $out"
