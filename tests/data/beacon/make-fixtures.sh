#!/usr/bin/env bash
# Regenerates ciphertexts.json with the openssl command line, independently of the app's code:
# the test UUID (and one other UUID) encrypted as one AES-128-CBC block without padding under the
# test key and the base IV XORed byte by byte with each IV number 0-63.
set -euo pipefail
cd "$(dirname "$0")"
KEY=bDCowGY7h7ZBLpFq
BASE_IV=YMypVHd9TBuEEB1v
UUID=8B783FC8-942E-425C-A010-14A4C0E6C498
OTHER_UUID=0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0

hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
iv_for() { # base IV with every byte XORed with $1
  local out="" b
  for b in $(printf '%s' "$BASE_IV" | od -An -tu1); do out+=$(printf '%02x' $((b ^ $1))); done
  printf '%s' "$out"
}
encrypt() { # $1 UUID text, $2 IV number
  printf '%s' "${1//-/}" | xxd -r -p |
    openssl enc -aes-128-cbc -nopad -K "$(hex "$KEY")" -iv "$(iv_for "$2")" | od -An -tx1 | tr -d ' \n'
}

{
  printf '{\n  "key": "%s",\n  "baseIv": "%s",\n  "uuid": "%s",\n' "$KEY" "$BASE_IV" "$UUID"
  printf '  "otherUuidAtIv0": "%s",\n  "byIvNumber": [\n' "$(encrypt "$OTHER_UUID" 0)"
  for n in $(seq 0 63); do
    sep=","; [ "$n" -eq 63 ] && sep=""
    printf '    "%s"%s\n' "$(encrypt "$UUID" "$n")" "$sep"
  done
  printf '  ]\n}\n'
} > ciphertexts.json
