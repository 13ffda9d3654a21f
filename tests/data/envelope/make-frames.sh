#!/usr/bin/env bash
# Writes frames.txt: reference session strings and message frames for fixed keys, IVs, enveloped-key
# bytes, option bytes and plain text, computed with the openssl command line alone (enc, dgst -sha1,
# base64), independently of the envelope code. Encryption is deterministic under a given session,
# so these frames are exact. Run from anywhere; needs openssl 3 with the legacy provider (SEED).
set -euo pipefail
cd "$(dirname "$0")"

PROVIDERS="-provider legacy -provider default"
# Fixed inputs (also in tst_kovrin_envelope.cpp).
ENV_HEX=3009020100040448454c4f # stands for the enveloped-key DER
PLAIN_HEX=$(printf 'work=1001|date=20240501|worker=17' | xxd -p -c 256)
EXTRA_HEX=$(printf 'extra-block:42' | xxd -p -c 256)
OPT_FULL_HEX=0101$(printf '%036d' 0)$EXTRA_HEX   # byte 0 = 1 (extra), byte 1 = 1 (device), tail from 20
OPT_DEV_HEX=0001$(printf '%036d' 0)$EXTRA_HEX    # device only
OPT_SHORT_HEX=0100aabbcc                          # byte 0 = 1 but shorter than 20 bytes
DEVICE_HEX=$(printf 'iPhone    org.example.homecare' | xxd -p -c 256)

key_of() { case $1 in 32) echo 000102030405060708090a0b0c0d0e0f1011121314151617 ;; *) echo 000102030405060708090a0b0c0d0e0f ;; esac; }
iv_of() { case $1 in 32) echo a0a1a2a3a4a5a6a7 ;; *) echo a0a1a2a3a4a5a6a7a8a9aaabacadaeaf ;; esac; }
cipher_of() { case $1 in 32) echo des-ede3-cbc ;; 48) echo seed-cbc ;; 64) echo aria-128-cbc ;; esac; }

unhex() { xxd -r -p; }
tohex() { xxd -p -c 100000 | tr -d '\n'; }
hex_of_text() { printf '%s' "$1" | tohex; }

# enc CODE HEX -> cipher text hex (CBC, PKCS#7 padding)
enc() { printf '%s' "$2" | unhex | openssl enc $PROVIDERS -"$(cipher_of "$1")" -K "$(key_of "$1")" -iv "$(iv_of "$1")" | tohex; }
# frame TYPE CODE PAYLOADHEX -> frame text
frame() {
    local body digest b64
    body=$(printf '%02x%02x' "$1" "$2")$3
    digest=$(printf '%s' "$body" | unhex | openssl dgst -sha1 -binary | tohex)
    b64=$(printf '%s%s' "$body" "$digest" | unhex | openssl base64 -A)
    printf '%09d%s' "${#b64}" "$b64"
}
# field TAGHEX VALUEHEX -> field hex
field() { printf '%s%s%s' "$1" "$(hex_of_text "$(printf '%09d' $((${#2} / 2)))")" "$2"; }

: > frames.txt
for code in 32 48 64; do
    key=$(key_of $code)
    iv=$(iv_of $code)
    ct=$(enc $code "$PLAIN_HEX")
    keyiv=$(field 00040000 "$key$iv")
    env=$(field 01000100 "$ENV_HEX")
    ctf=$(field 02000200 "$ct")
    extraf=$(field 04000400 "$(enc $code "$EXTRA_HEX")")
    emptyextraf=$(field 04000400 "$(enc $code "")")
    devf=$(field 08000800 "$(enc $code "$DEVICE_HEX")")

    s=$(frame 2 $code "$ENV_HEX$key$iv")
    echo "$code-t2 session $s" >> frames.txt
    echo "$code-t2 message $(frame 2 $code "$ct")" >> frames.txt

    s=$(frame 3 $code "$ENV_HEX$key$iv")
    echo "$code-t3 session $s" >> frames.txt
    inner=$(frame 3 $code "$ct")
    echo "$code-t3 message $(frame 3 $code "$(hex_of_text "$s$inner")")" >> frames.txt

    echo "$code-c100 session $(frame 100 $code "020101040100$env$keyiv")" >> frames.txt
    echo "$code-c100 message $(frame 100 $code "020103000300$env$ctf")" >> frames.txt

    echo "$code-c100noenv session $(frame 100 $code "020100040000$keyiv")" >> frames.txt
    echo "$code-c100noenv message $(frame 100 $code "020102000200$ctf")" >> frames.txt

    opt=$(field 00020000 "$OPT_FULL_HEX")
    echo "$code-c100opt session $(frame 100 $code "020101060100$env$opt$keyiv")" >> frames.txt
    echo "$code-c100opt message $(frame 100 $code "0201""0f000f00$env$ctf$extraf$devf")" >> frames.txt

    opt=$(field 00020000 "$OPT_DEV_HEX")
    echo "$code-c100dev session $(frame 100 $code "020101060100$env$opt$keyiv")" >> frames.txt
    echo "$code-c100dev message $(frame 100 $code "0201""0b000b00$env$ctf$devf")" >> frames.txt

    opt=$(field 00020000 "$OPT_SHORT_HEX")
    echo "$code-c100short session $(frame 100 $code "020101060100$env$opt$keyiv")" >> frames.txt
    echo "$code-c100short message $(frame 100 $code "0201""07000700$env$ctf$emptyextraf")" >> frames.txt
done
echo "wrote $(wc -l < frames.txt) frames to $(pwd)/frames.txt"
